#pragma once
// Clips: a pose of the jointed figure for each moment. The procedural cycles
// here are made of sines and ramps; a looping clip repeats, another holds its
// last pose.
#include "platform/animation/Figure.h"

namespace dt {

struct AnimationClip {
    const char* name = "";
    float length = 1.0f;  // seconds
    bool loop = true;
    void (*sample)(float time, Pose& out) = nullptr;  // time within [0, length]

    // At any time: wrapped into the loop, or held at the ends.
    Pose Sample(float time) const;
};

namespace clips {
const AnimationClip& Idle();
const AnimationClip& Walk();    // a stride of each leg a second, at 1.4 m/s
const AnimationClip& Run();     // 0.6 s a stride pair, at 4 m/s
const AnimationClip& Fall();    // knocked over backwards, lying still at the end
const AnimationClip& GetUp();   // from lying to standing
const AnimationClip& Strike();  // the right arm swings down from above the head
}  // namespace clips

}  // namespace dt
