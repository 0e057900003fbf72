/*
 * Lets the player load objects into a car trunk and pays for each one delivered. A touched object
 * calls OnObjectCaptured, which checks the trunk, moves the model into a slot and records the pair
 * in objectsInTrunk. That list is the shared state: its size sets the reward, and OnMissionEnd
 * walks it to put each model back before clearing it. Derived missions change what happens after
 * loading by overriding OnObjectPlacedInTrunk.
 */
#include "missions/robbery/ObjectTransportationMission.h"

#include "core/player/PlayerCar.h"
#include "interaction/objects/CarPartType.h"
#include "missions/robbery/RobberyText.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "vehicle/parts/CarBehaviour.h"

namespace drivetown {

// ---- TransportableObject

void TransportableObject::OnCreate() {
    InteractiveObject::OnCreate();
    // This default has to come before the pose and colliders are saved below, or an object with no
    // model set would have nothing to restore.
    if (!model && transform()->childCount() > 0) model = transform()->GetChild(0)->gameObject();
    if (!mission) {
        dt::Transform* parent = transform()->parent();
        mission =
            parent ? parent->gameObject()->GetComponentInParent<ObjectTransportationMission>(true) : nullptr;
    }
    if (dt::GameObject* m = model.get()) {
        modelPosition_ = m->transform()->localPosition();
        modelRotation_ = m->transform()->localRotation();
        // Only colliders enabled now are remembered, so RestoreModel doesn't switch on one that
        // was meant to be off.
        for (dt::Collider* collider : m->GetComponentsInChildren<dt::Collider>(true))
            if (collider->enabled()) modelColliders_.emplace_back(collider);
    }
}

InteractiveThumb* TransportableObject::Thumb() const {
    return gameObject()->GetComponentInChildren<InteractiveThumb>(true);
}

void TransportableObject::RestoreModel(dt::GameObject* cargo) {
    if (!cargo) return;
    // The saved pose is local, so it is applied after the parent is set.
    cargo->transform()->SetParent(transform(), false);
    cargo->transform()->SetLocalPosition(modelPosition_);
    cargo->transform()->SetLocalRotation(modelRotation_);
    for (const dt::Ref<dt::Component>& ref : modelColliders_)
        if (dt::Component* collider = ref.get()) collider->SetEnabled(true);
}

void TransportableObject::Interact() {
    InteractiveObject::Interact();
    // The reference is held as the base type TimedMission, hence the cast; another kind of mission
    // or none ignores the touch.
    if (auto* m = dynamic_cast<ObjectTransportationMission*>(mission.get())) m->OnObjectCaptured(this);
}

// ---- ObjectTransportationMission

void ObjectTransportationMission::OnEnable() {
    // The list is rebuilt on every enable, and clearing it first avoids duplicates.
    objects.clear();
    for (TransportableObject* obj : gameObject()->GetComponentsInChildren<TransportableObject>(true))
        objects.emplace_back(obj);
    TimedMission::OnEnable();
}

void ObjectTransportationMission::OnPlayerInMissionTrigger(MissionTriggerType triggerType, bool inTrigger) {
    if (MissionUI* panel = ui.get())
        robbery::ShowReward(panel->reward.get(), rewardPerObject, rewardFormatId);
    TimedMission::OnPlayerInMissionTrigger(triggerType, inTrigger);
}

void ObjectTransportationMission::OnMissionStart() {
    TimedMission::OnMissionStart();
    if (!applyTargetsAtStart) return;
    for (const dt::Ref<TransportableObject>& ref : objects)
        if (TransportableObject* obj = ref.get())
            ApplyTarget(obj->gameObject(), objectTargetTextId, true, true);
}

void ObjectTransportationMission::OnObjectCaptured(TransportableObject* obj) {
    if (!obj || !Started() || Finished()) return;
    // One car for both questions: the one the player has now.
    dt::GameObject* car = PlayerCar::Car();
    const CarBehaviour* parts = car ? car->GetComponent<CarBehaviour>() : nullptr;
    // No car, a car without CarBehaviour and a closed trunk all give the same popup.
    if (!parts || !parts->IsCarPartOpened(CarPartType::TRUNK)) {
        robbery::Popup(titleTextId, messageTrunkClosedId);
        return;
    }
    CarTrunk = car->GetComponentInChildren<TrunkController>(true);
    TrunkController* trunk = CarTrunk.get();
    if (!trunk) return;
    TrunkItem* slot = trunk->PutNext(obj->model.get());
    // No slot means the trunk is full; the object stays where it is and isn't counted.
    if (!slot) {
        robbery::Popup(titleTextId, messageTrunkFullId);
        return;
    }
    // Tested before the pair is added, so the destination is marked once, with the first object.
    if (objectsInTrunk.empty()) ApplyTarget(endTrigger.get(), destinationTargetTextId, true, true);
    objectsInTrunk.emplace_back(slot, obj);
    OnObjectPlacedInTrunk(obj);
}

void ObjectTransportationMission::OnObjectPlacedInTrunk(TransportableObject* obj) {
    // The model already lies in the trunk, so this hides what remains at the pickup place.
    obj->gameObject()->SetActive(false);
}

void ObjectTransportationMission::OnReward() {
    // Must run before OnMissionEnd empties the list: three objects at 500 pay 1500, but an empty
    // list pays 0.
    const std::int32_t amount = CapturedObjects() * rewardPerObject;
    if (MissionUI* panel = ui.get()) robbery::ShowReward(panel->finalReward.get(), amount, rewardFormatId);
    if (PlayerMoney* account = money.get()) account->AddMoney(amount);
}

void ObjectTransportationMission::OnMissionEnd(bool success) {
    TimedMission::OnMissionEnd(success);
    for (auto& [slotRef, objRef] : objectsInTrunk) {
        TransportableObject* obj = objRef.get();
        TrunkItem* slot = slotRef.get();
        if (!obj) continue;
        dt::GameObject* cargo = slot ? slot->Get(obj->transform()) : nullptr;
        // A slot gone with its car: the model went with it; nothing to put back.
        obj->RestoreModel(cargo);
    }
    objectsInTrunk.clear();
    // Covers every object of the mission, including those whose slot is gone.
    for (const dt::Ref<TransportableObject>& ref : objects)
        if (TransportableObject* obj = ref.get()) obj->gameObject()->SetActive(true);
}

}  // namespace drivetown
