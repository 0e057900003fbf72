#pragma once
// CarServiceEntrance: the trigger inside the garage. When the player's current
// car, driven by the player, enters it, the service opens; a service already
// open ignores further colliders of the car. A serviced car that leaves it
// (driven off with the menu still open) closes the service as Leave does.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "service/CarService.h"

namespace dt {
class Collider;
}

namespace drivetown {

class CarServiceEntrance : public dt::Component {
public:
    dt::Ref<CarService> service;

    void OnTriggerEnter(dt::Collider& other) override;
    void OnTriggerExit(dt::Collider& other) override;

private:
    static bool OfCurrentCar(const dt::Collider& other);
};

}  // namespace drivetown
