#pragma once
// Hittable: what a strike can hit. A weapon's strike calls Hit on the first
// component of its target's object that implements this (a shop window
// breaks, a pedestrian falls); `hitter` is the object carrying the weapon.
namespace dt {
class GameObject;
}

namespace drivetown {

class Weapon;

class Hittable {
public:
    virtual ~Hittable() = default;
    virtual void Hit(Weapon* weapon, dt::GameObject* hitter) = 0;
};

}  // namespace drivetown
