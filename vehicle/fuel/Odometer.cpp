/*
 * Adds up the kilometres driven with the player inside and stores them per carId. OnEnable loads
 * the stored total into PassedDistance, OnFrame adds to it, and OnDisable writes it back. Between
 * those two calls TotalPassedDistance still returns the stored figure, not the running one.
 */
#include "vehicle/fuel/Odometer.h"

#include <cmath>

#include "core/prefs/HashedKey.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

namespace {

constexpr float kSecondsPerHour = 3600.0f;

std::string Key(const std::string& carId) {
    return HashedKey(carId + "_passed_distance");
}

}  // namespace

float Odometer::TotalPassedDistance() const {
    const float stored = dt::Prefs::GetFloat(Key(carId), 0.0f);
    if (std::isfinite(stored) && stored >= 0.0f) return stored;
    dt::Log::Warning("Odometer: the stored distance of \"" + carId +
                     "\" was not a distance; starting from 0 km");
    return 0.0f;
}

void Odometer::SetTotalPassedDistance(float kilometres) const {
    dt::Prefs::SetFloat(Key(carId), kilometres);
}

void Odometer::OnCreate() {
    if (!car) car = gameObject()->GetComponent<dt::VehicleController>();
    if (!enterExit) enterExit = gameObject()->GetComponent<EnterExitCar>();
}

void Odometer::OnEnable() {
    PassedDistance = TotalPassedDistance();
}

void Odometer::OnDisable() {
    SetTotalPassedDistance(PassedDistance);
}

void Odometer::OnFrame() {
    const EnterExitCar* seat = enterExit.get();
    const dt::VehicleController* controller = car.get();
    if (!seat || !seat->isPlayerIn || !controller) return;
    const float speed = controller->speed();
    // Standing still or a negative speed adds nothing, so the total never falls.
    if (!std::isfinite(speed) || speed <= 0.0f) return;
    // Speed is taken as km/h: at 90 a frame of 0.02 s adds 90 * 0.02 / 3600 = 0.0005 km.
    PassedDistance += speed * dt::Time::deltaTime() / kSecondsPerHour;
}

}  // namespace drivetown
