#pragma once
// CarServiceEntrance: the trigger inside the garage. When the player's current
// car, driven by the player, enters it, the service opens; a service already
// open ignores further colliders of the car.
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
};

}  // namespace drivetown
