#include "scenes/ThumbHints.h"

#include "interaction/touch/InteractiveCanvas.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

void ThumbHints::OnCreate() {
    scan_ = gameObject()->GetComponent<PlayerBehaviour>();
}

void ThumbHints::OnEnable() {
    // The scan shows nothing yet; a car already beside the player on getting
    // out counts as new, so its controls light up again.
    thumbsWereShown_ = false;
}

void ThumbHints::OnFrame() {
    const PlayerBehaviour* scan = scan_.get();
    const bool thumbsShown = scan && !scan->interactiveThumbs.empty();
    if (thumbsShown && !thumbsWereShown_) {
        // A highlight already running ignores the request.
        if (InteractiveCanvas* canvas = dt::GameObject::FindFirst<InteractiveCanvas>())
            canvas->HighlightInteractiveElements();
    }
    thumbsWereShown_ = thumbsShown;
}

}  // namespace drivetown
