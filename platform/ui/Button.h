#pragma once
// Button: a pressable interface element. Press() is what a pointer click on
// the button calls; scene builders wire the reaction into onClick.
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"

namespace dt {

class Button : public Component {
public:
    // Invokes onClick, only while interactable and enabled on an active object.
    void Press();

    bool interactable = true;
    Notification<> onClick;
};

}  // namespace dt
