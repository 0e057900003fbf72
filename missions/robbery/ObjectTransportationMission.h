#pragma once
// ObjectTransportationMission: pick things up by touch, lay each in a free
// slot of the current car's open trunk, and drive them to `endTrigger`; the
// reward is rewardPerObject for every object in the trunk at the finish. At
// every end the objects in the trunk go back to their places.
//
// TransportableObject: one thing to carry (its `model` travels into the
// trunk; the object's first child when unset). Touching it hands it to the
// mission among its parents. TransportableObjectsGroup: the objects behind
// one display glass; BreakableGlassGroup: that glass.
//
// Mended: the trunk checked open and the trunk filled are the same one, the
// current car's at the moment of the touch (the car may have changed since
// the start).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "interaction/devices/Trunk.h"
#include "interaction/objects/InteractiveObject.h"
#include "interaction/touch/InteractiveThumb.h"
#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "vehicle/weapons/Breakable.h"

namespace drivetown {

class ObjectTransportationMission;

class TransportableObject : public InteractiveObject {
public:
    dt::Ref<dt::GameObject> model;
    // The ObjectTransportationMission among its parents (held by its base:
    // the mission holds its objects too).
    dt::Ref<TimedMission> mission;

    // The touch control among its children (inactive ones included), or none.
    InteractiveThumb* Thumb() const;
    // Puts the model back under this object where it was, its colliders as they were.
    void RestoreModel(dt::GameObject* cargo);

    void OnCreate() override;
    bool IsAvailable() const override { return true; }
    void Interact() override;

private:
    dt::Vec3 modelPosition_{0.0f};
    dt::Quat modelRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<dt::Ref<dt::Component>> modelColliders_;  // enabled at creation
};

class TransportableObjectsGroup : public dt::Component {
public:
    std::vector<dt::Ref<TransportableObject>> objects;
};

class BreakableGlassGroup : public Breakable {
public:
    dt::Ref<TransportableObjectsGroup> group;
};

class ObjectTransportationMission : public TimedMission {
public:
    std::int32_t rewardPerObject = 500;
    dt::Ref<dt::GameObject> endTrigger;
    bool applyTargetsAtStart = true;
    std::string titleTextId;
    std::string messageTrunkClosedId;
    std::string messageTrunkFullId;
    std::string objectTargetTextId;
    std::string destinationTargetTextId;
    std::string rewardFormatId;
    std::vector<dt::Ref<TransportableObject>> objects;
    // Trunk slot and the object whose model lies in it, in the order laid in.
    std::vector<std::pair<dt::Ref<TrunkItem>, dt::Ref<TransportableObject>>> objectsInTrunk;

    int CapturedObjects() const { return static_cast<int>(objectsInTrunk.size()); }

    void OnEnable() override;
    void OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger) override;
    void OnMissionStart() override;
    void OnMissionEnd(bool success) override;
    void OnReward() override;
    void OnMissionReset() override {}
    void OnMissionDisable() override {}

    virtual void OnObjectCaptured(TransportableObject* obj);
    virtual void OnObjectPlacedInTrunk(TransportableObject* obj);
};

}  // namespace drivetown
