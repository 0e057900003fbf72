#include "platform/ui/Button.h"

namespace dt {

void Button::Press() {
    if (interactable && isActiveAndEnabled()) onClick.Invoke();
}

}  // namespace dt
