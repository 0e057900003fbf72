#pragma once
// StealingWheelsMission: take the wheels of a parked car. The first wheel
// touched sets the car's alarm off and starts the timer; each wheel lies flat
// in the trunk. The parked car is there while the job is offered or runs, and
// gone while it is locked.
#include "missions/robbery/AlarmSystem.h"
#include "missions/robbery/ObjectTransportationMission.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class StealingWheelsMission : public ObjectTransportationMission {
public:
    dt::Ref<dt::GameObject> car;
    // Found when enabled, among the mission's children.
    dt::Ref<AlarmSystem> alarm;

    void OnEnable() override;
    void OnMissionReset() override;
    void OnMissionDisable() override;
    void OnObjectCaptured(TransportableObject* obj) override;
    void OnObjectPlacedInTrunk(TransportableObject* obj) override;
};

}  // namespace drivetown
