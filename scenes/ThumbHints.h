#pragma once
// ThumbHints: on the walking player. The car's touch controls are nearly
// transparent; when the player's scan starts showing some (the player came
// within reach of a car), they light up for a while (the interactive canvas's
// highlight), so a player walking up to a car sees where to touch it. The
// overlays' "Hints" switch keeps them shown.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "vehicle/player/PlayerBehaviour.h"

namespace drivetown {

class ThumbHints : public dt::Component {
public:
    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;

private:
    dt::Ref<PlayerBehaviour> scan_;  // the player's own scan, found on creation
    bool thumbsWereShown_ = false;
};

}  // namespace drivetown
