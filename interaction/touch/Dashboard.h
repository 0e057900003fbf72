#pragma once
// Dashboard: the needle gauges inside a car model. After all frame updates,
// while the car can be controlled, it turns the rpm and speed needles about
// their local z axis between minAngle and maxAngle by the share of the
// maximum, and writes the whole numbers to the texts when they change.
#include <climits>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Text.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

class Dashboard : public dt::Component {
public:
    struct Controller {
        dt::Ref<dt::Transform> transform;  // the needle
        float minAngle = 0.0f;             // degrees
        float maxAngle = 100.0f;           // degrees
        dt::Ref<dt::Text> text;            // optional
    };

    Controller rpm;
    Controller speed;
    // Found among the parents on creation.
    dt::Ref<dt::VehicleController> car;
    int lastRpm = INT_MIN;
    int lastSpeed = INT_MIN;

    void OnCreate() override;
    void OnLateFrame() override;
};

}  // namespace drivetown
