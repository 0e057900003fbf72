#pragma once
// CarStateHolder: on every car made from the catalogue, the catalogue entry it
// was made from. Catalogue entries live for the whole process, so the pointer
// does not dangle; null on a car not made through the catalogue.
#include "platform/engine/Component.h"

namespace drivetown {

class CarState;

class CarStateHolder : public dt::Component {
public:
    CarState* state = nullptr;
};

}  // namespace drivetown
