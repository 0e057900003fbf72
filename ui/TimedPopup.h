#pragma once
// TimedPopup: a panel that, while enabled, fades in over fadeInTime, stays
// durationSeconds, fades out over fadeOutTime and then hides (OnPopupHide:
// the base deactivates its object). The opacity is the dt::CanvasGroup on the
// same object (added when missing). Everything runs on real time, one frame at
// a time, so a popup shown while the game is paused still comes and goes.
//
// InfiniteTimedPopup: instead of hiding, notifies onPopupRestart and runs
// again from the fade-in, for as long as it is enabled.
//
// Restart() runs the popup from the fade-in again (a second message shown
// while the first is up gets its whole time).
//
// Limits: main thread only.
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Routine.h"
#include "platform/ui/CanvasGroup.h"

namespace drivetown {

class TimedPopup : public dt::Component {
public:
    float durationSeconds = 60.0f;
    float fadeInTime = 1.0f;
    float fadeOutTime = 1.0f;
    float timer = 0.0f;

    dt::CanvasGroup* group();
    // From the fade-in again; nothing while not enabled on an active object.
    void Restart();

    virtual void OnPopupShow() {}
    virtual void OnPopupHide();

    void OnEnable() override;

private:
    dt::Routine Run();
    dt::RoutineHandle run_;
};

class InfiniteTimedPopup : public TimedPopup {
public:
    dt::Notification<> onPopupRestart;

    void OnPopupHide() override { onPopupRestart.Invoke(); }
};

}  // namespace drivetown
