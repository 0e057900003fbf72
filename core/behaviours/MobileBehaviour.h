#pragma once
// MobileBehaviour: base of components that react to the phone's application
// events. The pause and focus calls (OnApplicationPause, OnApplicationFocus)
// come from dt::Component; this adds OnBackPressed, called from the frame call
// when the device's back key (Escape on a desktop) was released in this frame.
// All three are empty here. A derived class that has its own frame call must
// call MobileBehaviour::OnFrame() from it.
#include "platform/engine/Component.h"
#include "platform/input/Input.h"

namespace drivetown {

class MobileBehaviour : public dt::Component {
public:
    void OnFrame() override {
        if (dt::Input::BackKeyReleased()) OnBackPressed();
    }
    virtual void OnBackPressed() {}
};

}  // namespace drivetown
