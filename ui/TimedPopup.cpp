#include "ui/TimedPopup.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace drivetown {

namespace {
float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

dt::CanvasGroup* TimedPopup::group() {
    return gameObject()->GetOrAddComponent<dt::CanvasGroup>();
}

void TimedPopup::OnPopupHide() {
    gameObject()->SetActive(false);
}

void TimedPopup::OnEnable() {
    run_ = StartRoutine(Run());
}

void TimedPopup::Restart() {
    if (!isActiveAndEnabled()) return;
    StopRoutine(run_);
    run_ = StartRoutine(Run());
}

dt::Routine TimedPopup::Run() {
    // Real time throughout: a message shown while the game is paused (time
    // scale 0, no physics steps) must still appear and go.
    // Runs again after OnPopupHide for as long as that leaves the popup enabled.
    while (isActiveAndEnabled()) {
        group()->alpha = 0.0f;
        timer = 0.0f;
        OnPopupShow();
        co_await dt::NextFrame();

        while (timer <= fadeInTime) {
            timer += dt::Time::unscaledDeltaTime();
            group()->alpha = Clamp01(timer / fadeInTime);
            co_await dt::NextFrame();
        }
        co_await dt::WaitRealSeconds(durationSeconds);
        timer = fadeOutTime;
        while (timer >= 0.0f) {
            timer -= dt::Time::unscaledDeltaTime();
            group()->alpha = Clamp01(timer / fadeOutTime);
            co_await dt::NextFrame();
        }
        OnPopupHide();
    }
}

}  // namespace drivetown
