#include "service/CarServiceEntrance.h"

#include "core/player/PlayerCar.h"
#include "platform/physics/Collider.h"

namespace drivetown {

void CarServiceEntrance::OnTriggerEnter(dt::Collider& other) {
    CarService* s = service.get();
    if (!s || s->IsOpen() || !PlayerCar::InCar()) return;
    const dt::GameObject* car = PlayerCar::Car();
    if (!other.transform()->IsChildOf(car->transform())) return;
    s->EnterService();
}

}  // namespace drivetown
