#include "races/RaceWaypoint.h"

#include "platform/physics/Collider.h"
#include "races/RaceCar.h"

namespace drivetown {

void RaceWaypoint::OnCreate() {
    if (auto* collider = gameObject()->GetComponent<dt::Collider>()) collider->SetTrigger(true);
}

void RaceWaypoint::OnTriggerEnter(dt::Collider& other) {
    const RaceCar* car = other.gameObject()->GetComponentInParent<RaceCar>(true);
    if (car && car->isPlayerCar) onWaypointReached.Invoke();
}

void RaceWaypoint::ShowArrow(bool shown) {
    if (dt::GameObject* o = arrow.get()) o->SetActive(shown);
}

void RaceWaypoint::ShowFinish(bool shown) {
    if (dt::GameObject* o = finish.get()) o->SetActive(shown);
}

bool RaceWaypoint::ArrowShown() const {
    return arrow.get() && arrow->activeSelf();
}

bool RaceWaypoint::FinishShown() const {
    return finish.get() && finish->activeSelf();
}

}  // namespace drivetown
