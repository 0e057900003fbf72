#pragma once
// HazardToggle: keeps the in-car overlay's hazard toggle showing the current
// car's hazard lights. While its object is shown (the player drives) it
// follows the car's indicator changes, from the overlay, the car's own
// hazard switch or the keys, and sets the toggle without notifying, so
// showing the state never changes the car.
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Toggle.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

class HazardToggle : public dt::Component {
public:
    dt::Ref<dt::Toggle> toggle;  // the one on this object, found when enabled if not set

    void OnEnable() override;
    void OnDisable() override;

private:
    void Show(dt::IndicatorState state);

    dt::Ref<dt::VehicleController> car_;
    dt::Notification<dt::IndicatorState>::ListenerId listener_ = 0;
};

}  // namespace drivetown
