#pragma once
// DotAnimationText: a "waiting" animation on the dt::Text of its object. While
// enabled it shows "", ".", "..", ... up to `dots` full stops, one every
// `updateTime` seconds of game time, and starts over after the longest.
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace drivetown {

class DotAnimationText : public dt::Component {
public:
    int dots = 3;             // longest text; below 0 counts as 0
    float updateTime = 1.0f;  // seconds of game time per text

    void OnEnable() override;

private:
    dt::Routine Animate();
};

}  // namespace drivetown
