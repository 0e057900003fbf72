#pragma once
// ObjectEvents: tells scene-bound listeners when the component (with its
// object) is switched on and off.
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"

namespace drivetown {

class ObjectEvents : public dt::Component {
public:
    dt::Notification<> onEnabled;
    dt::Notification<> onDisabled;

    void OnEnable() override { onEnabled.Invoke(); }
    void OnDisable() override { onDisabled.Invoke(); }
};

}  // namespace drivetown
