#pragma once
// GameView: the game's state as the scenario runner reads it: whether the
// player drives, the current car with its parts and get-out point, and the
// walking player. The one file of the runner that knows where the game keeps
// them; everything else the runner reads it finds in the scene by type or by
// name. It only reads.
#include "core/controller/GameController.h"
#include "platform/engine/Ref.h"

class CarBehaviour;
namespace dt {
class GameObject;
class Transform;
class VehicleController;
}  // namespace dt

namespace scenario {

class GameView {
public:
    // Looks the game's state up in the loaded scenes; false when there is none.
    bool Find();
    bool InCar() const;
    // The current car's vehicle, its parts and where the player stands beside it; null without one.
    dt::VehicleController* Car() const;
    CarBehaviour* CarParts() const;
    dt::Transform* GetOutPoint() const;
    // The walking player (inactive while driving), or null.
    dt::GameObject* Walker() const;

private:
    dt::Ref<GameController> controller_;
};

}  // namespace scenario
