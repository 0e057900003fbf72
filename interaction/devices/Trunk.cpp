/*
 * Moves cargo between the world and the trunk slots by reparenting it, with each slot's item
 * reference as the record of what lies there. PutNext picks a slot and leaves the work to Put;
 * GetCargo checks the slot and leaves it to Get.
 */
#include "interaction/devices/Trunk.h"

#include "platform/physics/Collider.h"

namespace drivetown {

// Does not test whether the slot is taken: item is simply overwritten, so callers check Empty()
// first, as PutNext does.
TrunkItem* TrunkItem::Put(dt::GameObject* object) {
    if (object == nullptr) return nullptr;
    dt::Transform* slot = transform();
    object->transform()->SetPositionAndRotation(slot->position(), slot->rotation());
    object->transform()->SetParent(slot, true);
    item = object;
    for (dt::Collider* collider : object->GetComponentsInChildren<dt::Collider>(true))
        collider->SetEnabled(false);
    return this;
}

dt::GameObject* TrunkItem::Get(dt::Transform* target) {
    dt::GameObject* cargo = item.get();
    if (cargo == nullptr) return nullptr;
    if (target != nullptr) {
        cargo->transform()->SetPositionAndRotation(target->position(), target->rotation());
        cargo->transform()->SetParent(target, true);
    }
    // cargo was read before this reset, which is why it can still be returned afterwards.
    item.Reset();
    return cargo;
}

std::vector<TrunkItem*> TrunkController::Items() const {
    return gameObject()->GetComponentsInChildren<TrunkItem>(false);
}

std::vector<TrunkItem*> TrunkController::AllItems() const {
    return gameObject()->GetComponentsInChildren<TrunkItem>(true);
}

TrunkItem* TrunkController::PutNext(dt::GameObject* object) {
    if (object == nullptr) return nullptr;
    for (TrunkItem* slot : Items())
        if (slot->Empty()) return slot->Put(object);
    return nullptr;
}

dt::GameObject* TrunkController::GetCargo(TrunkItem* slot, dt::Transform* target) {
    if (slot == nullptr || !slot->isActiveAndEnabled() || slot->Empty()) return nullptr;
    return slot->Get(target);
}

}  // namespace drivetown
