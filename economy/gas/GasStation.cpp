/*
 * Turns a car standing at a pump into a timed fill of its tank. Trigger events only maintain a
 * list of colliders; the trigger's frame step combines that list with the car's speed and passes
 * on changes of the answer. The station starts a coroutine on a yes and stops it on a no, and both
 * work on the same tank reference.
 */
#include "economy/gas/GasStation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "ui/GUIGroup.h"

namespace drivetown {

// ---- GasStation

void GasStation::OnCarInPlace(bool inPlace) {
    // A repeated report must not get through, or it would restart the fill under way.
    if (inPlace == carInPlace_) return;
    carInPlace_ = inPlace;
    dt::GameObject* car = PlayerCar::Car();
    currentCarGasoline = inPlace && car ? car->GetComponent<Gasoline>() : nullptr;
    StopRoutine(refuelling_);
    if (inPlace) {
        // The finite test is needed for NaN, which would pass the comparison with zero.
        if (!std::isfinite(refuelSpeed) || refuelSpeed <= 0.0f) {
            dt::Log::Warning("GasStation [" + gameObject()->name() + "]: a refuel speed of " +
                             std::to_string(refuelSpeed) + " fills nothing; using 1");
            refuelSpeed = 1.0f;
        }
        refuelling_ = StartRoutine(Refuel());
    }
    onRefuellingStateChanged.Invoke(carInPlace_);
}

dt::Routine GasStation::Refuel() {
    co_await dt::NextFrame();
    for (;;) {
        // Read again on each pass, because the tank may have gone during the wait; the loop then
        // ends with no announcement.
        Gasoline* tank = currentCarGasoline.get();
        if (!tank || tank->gasoline >= 1.0f) break;
        // At refuelSpeed 1 a step adds 0.3, so a tank at 0.5 goes to 0.8 and then stops at 1.
        tank->Refuel(refuelSpeed * REFUEL_UPDATE_TIME);
        // The fill that tops the tank up ends it: a running engine burns a
        // little before the next look, so the tank would never read full again.
        if (tank->gasoline >= 1.0f) break;
        co_await dt::WaitSeconds(REFUEL_UPDATE_TIME);
    }
    if (const Gasoline* tank = currentCarGasoline.get(); tank && tank->gasoline >= FULL_ENOUGH)
        GlobalEvents::OnRefuelCarInGasStation();
}

void GasStation::OnDisable() {
    StopRoutine(refuelling_);
    currentCarGasoline = nullptr;
    carInPlace_ = false;
}

// ---- PumpTrigger

void PumpTrigger::OnCreate() {
    if (dt::Collider* volume = gameObject()->GetComponent<dt::Collider>()) volume->SetTrigger(true);
}

void PumpTrigger::OnDisable() {
    // No frame step runs while disabled, so the departure has to be reported here.
    inside_.clear();
    Report(false);
}

void PumpTrigger::OnTriggerEnter(dt::Collider& other) {
    inside_.emplace_back(&other);
}

void PumpTrigger::OnTriggerExit(dt::Collider& other) {
    const auto at = std::find_if(inside_.begin(), inside_.end(),
                                 [&other](const dt::Ref<dt::Collider>& c) { return c.get() == &other; });
    // Removes one entry per exit, so a car with several colliders counts as inside until the last
    // has left.
    if (at != inside_.end()) inside_.erase(at);
}

bool PumpTrigger::PlayersCarInside() const {
    const dt::GameObject* car = PlayerCar::Car();
    if (!car) return false;
    for (const dt::Ref<dt::Collider>& ref : inside_) {
        const dt::Collider* collider = ref.get();
        if (!collider) continue;
        const dt::Rigidbody* body = collider->attachedRigidbody();
        // Colliders on child objects count as the car through the rigidbody they are attached to.
        if ((body ? body->gameObject() : collider->gameObject()) == car) return true;
    }
    return false;
}

void PumpTrigger::OnFrame() {
    std::erase_if(inside_, [](const dt::Ref<dt::Collider>& c) { return !c; });
    const dt::VehicleController* car = PlayerCar::Controller();
    const bool standing = car && std::abs(car->speed()) < STOP_SPEED;
    Report(PlayerCar::InCar() && standing && PlayersCarInside());
}

void PumpTrigger::Report(bool inPlace) {
    if (inPlace == inPlace_) return;
    inPlace_ = inPlace;
    onCarInPlace.Invoke(inPlace);
}

// ---- GasStationPaymentDialog

void GasStationPaymentDialog::SetVisible(bool visible) {
    if (GUIGroup* panel = gameObject()->GetComponent<GUIGroup>()) panel->SetVisible(visible);
}

}  // namespace drivetown
