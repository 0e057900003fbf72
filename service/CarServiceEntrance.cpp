/*
 * Turns trigger contacts of the current car into EnterService and ExitService calls, with IsOpen
 * tested before either.
 */
#include "service/CarServiceEntrance.h"

#include "core/player/PlayerCar.h"
#include "platform/physics/Collider.h"

namespace drivetown {

bool CarServiceEntrance::OfCurrentCar(const dt::Collider& other) {
    const dt::GameObject* car = PlayerCar::Car();
    return car && other.transform()->IsChildOf(car->transform());
}

void CarServiceEntrance::OnTriggerEnter(dt::Collider& other) {
    CarService* s = service.get();
    if (!s || s->IsOpen() || !PlayerCar::InCar() || !OfCurrentCar(other)) return;
    s->EnterService();
}

// Unlike entry, leaving does not ask InCar, so a car nobody drives still closes the service.
void CarServiceEntrance::OnTriggerExit(dt::Collider& other) {
    CarService* s = service.get();
    if (s && s->IsOpen() && OfCurrentCar(other)) s->ExitService();
}

}  // namespace drivetown
