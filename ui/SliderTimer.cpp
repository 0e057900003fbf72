/*
 * Counts game time while its object is active and shows it on a slider and a text. Activation is
 * the start signal, since OnEnable resets the count, and StopTimer() deactivates again.
 */
#include "ui/SliderTimer.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

namespace {
// Keeps the conversion to int below within range.
constexpr float kMaxShownSeconds = 100000000.0f;
}

void SliderTimer::StartTimer(float duration) {
    seconds = duration;
    StartTimer();
}

void SliderTimer::StartTimer() {
    gameObject()->SetActive(true);
}

void SliderTimer::StopTimer() {
    timer = 0.0f;
    gameObject()->SetActive(false);
}

void SliderTimer::OnEnable() {
    timer = 0.0f;
    // No real second is -1, so the first frame writes the text.
    shownSeconds = -1;
    slider = gameObject()->GetComponentInChildren<dt::Slider>();
}

void SliderTimer::OnFrame() {
    timer += dt::Time::deltaTime();
    const float elapsed = timer / seconds;
    if (dt::Slider* s = slider.get()) s->SetValue(inverse ? 1.0f - elapsed : elapsed);

    const float shown = inverseTimer ? seconds - timer : timer;
    const int whole = shown > 0.0f ? static_cast<int>(std::min(shown, kMaxShownSeconds)) : 0;
    if (whole != shownSeconds) {
        shownSeconds = whole;
        // For example, 75 whole seconds read "01:15".
        if (dt::Text* text = timerText.get())
            text->SetText(dt::FormatText("{0:00}:{1:00}", whole / 60, whole % 60));
    }
    if (timer > seconds) {
        // Listeners are called before the timer is reset and the object deactivated.
        onFinished.Invoke();
        StopTimer();
    }
}

}  // namespace drivetown
