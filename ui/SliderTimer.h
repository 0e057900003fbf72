#pragma once
// SliderTimer: a countdown shown on a slider (among its object's descendants)
// and a text. While enabled, the timer counts game time; the slider shows the
// elapsed fraction (or what is left, with `inverse`) and the text the elapsed
// time (or what is left, with `inverseTimer`) as "mm:ss", touched only when
// the whole second changes. When the time is up it notifies onFinished and
// deactivates its object.
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace drivetown {

class SliderTimer : public dt::Component {
public:
    float seconds = 10.0f;
    bool inverse = false;
    bool inverseTimer = false;
    dt::Ref<dt::Text> timerText;
    dt::Notification<> onStarted;  // for scene data; the timer does not send it
    dt::Notification<> onFinished;
    dt::Ref<dt::Slider> slider;
    float timer = 0.0f;
    int shownSeconds = -1;

    // Runs for `duration` seconds from now (activates the object).
    void StartTimer(float duration);
    // Runs for the stored duration.
    void StartTimer();
    // Resets and deactivates the object.
    void StopTimer();

    void OnEnable() override;
    void OnFrame() override;
};

}  // namespace drivetown
