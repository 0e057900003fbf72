/*
 * Retypes the text of its object in an endless routine that each enabling starts.
 */
#include "ui/DotAnimationText.h"

#include <algorithm>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace drivetown {

void DotAnimationText::OnEnable() {
    StartRoutine(Animate());
}

dt::Routine DotAnimationText::Animate() {
    for (;;) {
        // The bound is inclusive, so dots = 3 gives four texts, of 0 to 3 full stops.
        for (int count = 0; count <= std::max(dots, 0); ++count) {
            if (auto* text = gameObject()->GetComponent<dt::Text>())
                text->SetText(std::string(static_cast<std::size_t>(count), '.'));
            co_await dt::WaitSeconds(updateTime);
        }
    }
}

}  // namespace drivetown
