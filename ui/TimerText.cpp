/*
 * Adds up game time per frame and rewrites the text when the truncated second differs from the one
 * last handled.
 */
#include "ui/TimerText.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

void TimerText::OnEnable() {
    timer = 0.0f;
    // Matches no real second, so 0 is shown on the first frame.
    displayedSecond = -1;
}

void TimerText::OnFrame() {
    timer += dt::Time::deltaTime();
    const int seconds = static_cast<int>(timer);
    if (seconds == displayedSecond) return;
    displayedSecond = seconds;
    auto* text = gameObject()->GetComponent<dt::Text>();
    if (!text) return;
    // 60 still reads "60"; 75 reads "1:15".
    text->SetText(seconds > 60 ? dt::FormatText("{0}:{1:00}", seconds / 60, seconds % 60)
                               : dt::FormatText("{0}", seconds));
}

}  // namespace drivetown
