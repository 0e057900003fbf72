#pragma once
// TimerText: shows the game time since it was enabled on the dt::Text of its
// object, in whole seconds: "59", then from 61 s on as minutes and seconds
// ("1:01"). The text changes only when the whole second does.
#include "platform/engine/Component.h"

namespace drivetown {

class TimerText : public dt::Component {
public:
    float timer = 0.0f;
    int displayedSecond = -1;

    void OnEnable() override;
    void OnFrame() override;
};

}  // namespace drivetown
