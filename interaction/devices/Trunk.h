#pragma once
// The car's trunk and its cargo slots. A TrunkController on the car owns the
// TrunkItem slots among its children. Cargo put in a slot rides along as a
// child of the slot with its colliders switched off; taking it out moves it
// to a target and leaves its colliders off (the caller decides about them).
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class TrunkItem : public dt::Component {
public:
    // The object lying in the slot, or none.
    dt::Ref<dt::GameObject> item;

    bool Empty() const { return !item; }
    // Lays `object` in the slot (its pose, as its child) and switches off its
    // colliders, inactive ones included. Returns this slot (nullptr for no object).
    TrunkItem* Put(dt::GameObject* object);
    // Moves the cargo to `target` (its pose, as its child), empties the slot and
    // returns the cargo; nullptr for an empty slot.
    dt::GameObject* Get(dt::Transform* target);
};

class TrunkController : public dt::Component {
public:
    // The slots on active objects among the children.
    std::vector<TrunkItem*> Items() const;
    // Every slot among the children, inactive ones included.
    std::vector<TrunkItem*> AllItems() const;
    // The first active empty slot takes `object`; nullptr when all are full
    // (or there is no object).
    TrunkItem* PutNext(dt::GameObject* object);
    // The cargo of `slot`, moved to `target`; nullptr when the slot is missing,
    // not active and enabled, or empty.
    dt::GameObject* GetCargo(TrunkItem* slot, dt::Transform* target);
};

}  // namespace drivetown
