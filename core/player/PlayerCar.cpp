/*
 * Writes the current-car state, looking up the car's components on each write and raising
 * onChanged only once everything is stored.
 */
#include "core/player/PlayerCar.h"

namespace drivetown {

void PlayerCar::Store(dt::GameObject* car) {
    car_ = car;
    controller_ = car ? car->GetComponent<dt::VehicleController>() : nullptr;
    networkView_ = car ? car->GetComponent<dt::NetworkView>() : nullptr;
}

void PlayerCar::SetCar(dt::GameObject* car) {
    // Compared before Store overwrites car_. A destroyed car already reads as null, so writing
    // nullptr after it raises nothing.
    const bool changed = car != car_.get();
    Store(car);
    if (changed) onChanged.Invoke();
}

void PlayerCar::Set(dt::GameObject* car, bool inCar) {
    const bool changed = car != car_.get() || inCar != inCar_;
    Store(car);
    inCar_ = inCar;
    if (changed) onChanged.Invoke();
}

void PlayerCar::ResetForTests() {
    onChanged.RemoveAllListeners();
    player_.Reset();
    Store(nullptr);
    inCar_ = false;
}

}  // namespace drivetown
