/*
 * Turns the collider events of a volume into calls on the mission found among its parents. Enter
 * and exit report presence for START volumes, while stay watches FINISH volumes for a car that has
 * stopped. Each handler runs the base class's part first and then ignores colliders outside the
 * mask.
 */
#include "missions/MissionTrigger.h"

#include <cmath>

#include "core/behaviours/Utilities.h"
#include "missions/Mission.h"
#include "platform/engine/GameObject.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

void MissionTrigger::OnCreate() {
    ColliderTrigger::OnCreate();
    mission = gameObject()->GetComponentInParent<Mission>(true);
}

void MissionTrigger::OnTriggerEnter(dt::Collider& other) {
    ColliderTrigger::OnTriggerEnter(other);
    Mission* owner = mission.get();
    if (type == START && owner && Utilities::IsMaskContainsLayer(mask, other.layer()))
        owner->OnPlayerInMissionTrigger(START, true);
}

void MissionTrigger::OnTriggerExit(dt::Collider& other) {
    ColliderTrigger::OnTriggerExit(other);
    Mission* owner = mission.get();
    if (type == START && owner && Utilities::IsMaskContainsLayer(mask, other.layer()))
        owner->OnPlayerInMissionTrigger(START, false);
}

void MissionTrigger::OnTriggerStay(dt::Collider& other) {
    ColliderTrigger::OnTriggerStay(other);
    Mission* owner = mission.get();
    if (type != FINISH || !owner || !Utilities::IsMaskContainsLayer(mask, other.layer())) return;
    // The collider may sit on a child of the car, hence the search through parents. At the default
    // threshold of 0.1, speeds of 0.05 and -0.05 both finish the mission, -30 does not.
    auto* car = other.gameObject()->GetComponentInParent<dt::VehicleController>();
    // The size of the speed: a car backing through fast has not stopped.
    if (car && std::abs(car->speed()) < speedTreshold && !owner->Finished())
        owner->FinishMission(missionSuccess);
}

}  // namespace drivetown
