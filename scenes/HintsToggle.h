#pragma once
// HintsToggle: the overlays' "Hints" switch. Switching it asks the bus to show
// or hide the touch controls on cars; while its overlay shows, it follows that
// request from anywhere (the other overlay's switch, a tutorial), set without
// notifying, and takes the last request when its overlay shows again, so both
// overlays agree.
//
// Limits: the last request is kept for the scene's switches only; a new scene
// starts with the controls hidden, as its canvas does.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Toggle.h"

namespace drivetown {

class HintsToggle : public dt::Component {
public:
    dt::Ref<dt::Toggle> toggle;  // the one on this object, found on creation if not set

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Show(bool visible);

    static inline bool requested_ = false;
};

}  // namespace drivetown
