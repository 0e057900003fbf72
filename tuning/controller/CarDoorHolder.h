#pragma once
// CarDoorHolder: marks a door of a car model whose opening the tuning
// re-targets. It gives the door's part type (from the CarPart on the same
// object) and its touch-operated part (the InteractiveCarPart there); nullptr
// or DOOR_FL when the object lacks them.
#include "interaction/objects/CarPartType.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "vehicle/parts/CarPart.h"

namespace drivetown {

class CarDoorHolder : public dt::Component {
public:
    CarPart* Part() const { return gameObject()->GetComponent<CarPart>(); }
    CarPartType PartType() const {
        const CarPart* part = Part();
        return part ? part->type : CarPartType::DOOR_FL;
    }
    InteractiveCarPart* InteractivePart() const { return gameObject()->GetComponent<InteractiveCarPart>(); }
};

}  // namespace drivetown
