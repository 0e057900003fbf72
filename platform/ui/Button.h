#pragma once
// Button: a pressable interface element. A click on it (pointer down and up
// over it) calls Press(); scene builders wire the reaction into onClick.
#include "platform/engine/Notification.h"
#include "platform/ui/Selectable.h"

namespace dt {

class Button : public Selectable {
public:
    // Invokes onClick, only while interactable (canvas groups included) and
    // enabled on an active object.
    void Press();
    // Replaces every click listener with this one.
    Notification<>::ListenerId SetClickListener(Notification<>::Callback callback);

    Notification<> onClick;

    void OnPointerClick(const PointerEventData&) override { Press(); }
};

}  // namespace dt
