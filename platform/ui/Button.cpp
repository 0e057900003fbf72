/*
 * Runs the click listeners when the button may be pressed, or swaps them for one.
 */
#include "platform/ui/Button.h"

namespace dt {

void Button::Press() {
    if (IsInteractable() && isActiveAndEnabled()) onClick.Invoke();
}

Notification<>::ListenerId Button::SetClickListener(Notification<>::Callback callback) {
    onClick.RemoveAllListeners();
    return onClick.AddListener(std::move(callback));
}

}  // namespace dt
