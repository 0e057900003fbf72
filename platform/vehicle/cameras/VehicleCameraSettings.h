#pragma once
// VehicleCameraSettings: a car's own chase-camera framing, put on the car's
// root object. The car camera takes distance and height from it when it starts
// following the car; a car without one keeps the camera's defaults.
#include "platform/engine/Component.h"

namespace dt {

class VehicleCameraSettings : public Component {
public:
    float distance = 6.0f;  // metres behind the car
    float height = 1.5f;    // metres above the car's origin
};

}  // namespace dt
