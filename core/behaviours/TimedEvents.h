#pragma once
// Timed scene events. Both wait in game time, so a paused game (time scale 0)
// holds them; disabling the component first drops the pending wait.
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Routine.h"

namespace drivetown {

// When enabled: notifies onStart, waits `duration` seconds, notifies onFinish.
class TimedEvents : public dt::Component {
public:
    float duration = 1.0f;
    dt::Notification<> onStart;
    dt::Notification<> onFinish;

    void OnEnable() override;

private:
    dt::Routine Run();
};

// When enabled: waits `time` seconds, then deactivates its own object.
class TimedObjectDisabler : public dt::Component {
public:
    float time = 1.0f;

    void OnEnable() override;
};

}  // namespace drivetown
