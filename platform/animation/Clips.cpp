#include "platform/animation/Clips.h"

#include <algorithm>
#include <cmath>

namespace dt {

Pose AnimationClip::Sample(float time) const {
    Pose pose;
    if (!sample || !(length > 0.0f)) return pose;
    float t = std::isfinite(time) ? time : 0.0f;
    t = loop ? t - length * std::floor(t / length) : std::clamp(t, 0.0f, length);
    sample(t, pose);
    return pose;
}

namespace {

constexpr float kTwoPi = 6.28318530718f;

// A turn about the joint's own right (+X): positive swings a hanging limb back.
Quat Pitch(float degrees) {
    return glm::angleAxis(glm::radians(degrees), Vec3(1.0f, 0.0f, 0.0f));
}
// About its forward (+Z): positive lifts the left arm out sideways.
Quat Roll(float degrees) {
    return glm::angleAxis(glm::radians(degrees), Vec3(0.0f, 0.0f, 1.0f));
}
float Smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

// A stride: legs opposite, knees bending on the back swing, arms against the legs.
void Stride(float phase, float legSwing, float knee, float armSwing, float elbow, float lean, float bob,
            Pose& p) {
    const float s = std::sin(phase);
    p[Joint::ThighLeft] = Pitch(-legSwing * s);
    p[Joint::ThighRight] = Pitch(legSwing * s);
    p[Joint::ShinLeft] = Pitch(knee * std::max(0.0f, s));
    p[Joint::ShinRight] = Pitch(knee * std::max(0.0f, -s));
    p[Joint::UpperArmLeft] = Pitch(armSwing * s);
    p[Joint::UpperArmRight] = Pitch(-armSwing * s);
    p[Joint::ForearmLeft] = Pitch(-elbow);
    p[Joint::ForearmRight] = Pitch(-elbow);
    p[Joint::Spine] = Pitch(-lean);
    p.hipsOffset = Vec3(0.0f, bob * std::abs(std::cos(phase)) - bob, 0.0f);
}

void IdleAt(float t, Pose& p) {
    p[Joint::Spine] = Pitch(1.5f * std::sin(t * kTwoPi / 3.0f));
    p[Joint::UpperArmLeft] = Roll(4.0f);
    p[Joint::UpperArmRight] = Roll(-4.0f);
}
void WalkAt(float t, Pose& p) {
    Stride(t * kTwoPi / 1.0f, 25.0f, 35.0f, 18.0f, 10.0f, 3.0f, 0.03f, p);
}
void RunAt(float t, Pose& p) {
    Stride(t * kTwoPi / 0.6f, 45.0f, 80.0f, 35.0f, 75.0f, 12.0f, 0.06f, p);
}
// Lying on the back: the hips down at the ground, the body turned a quarter back.
void Lying(float k, Pose& p) {
    p[Joint::Hips] = Pitch(-85.0f * k);
    p.hipsOffset = Vec3(0.0f, -0.8f * k, -0.3f * k);
    p[Joint::UpperArmLeft] = Roll(70.0f * k);
    p[Joint::UpperArmRight] = Roll(-70.0f * k);
    p[Joint::ShinLeft] = Pitch(20.0f * k);
    p[Joint::ShinRight] = Pitch(35.0f * k);
    p[Joint::Head] = Pitch(10.0f * k);
}
void FallAt(float t, Pose& p) {
    Lying(Smooth(t / 0.8f), p);
}
void GetUpAt(float t, Pose& p) {
    // Sit up, draw the knees in, then stand.
    const float sit = Smooth(t / 0.5f);
    const float stand = Smooth((t - 0.5f) / 0.7f);
    Lying(1.0f - stand, p);
    p[Joint::Spine] = Pitch(60.0f * sit * (1.0f - stand));
    p[Joint::ThighLeft] = Pitch(-70.0f * sit * (1.0f - stand));
    p[Joint::ThighRight] = Pitch(-70.0f * sit * (1.0f - stand));
    p[Joint::ShinLeft] = Pitch(110.0f * sit * (1.0f - stand));
    p[Joint::ShinRight] = Pitch(110.0f * sit * (1.0f - stand));
}
void StrikeAt(float t, Pose& p) {
    // Wind up over the head in the first 40 %, swing down through the rest.
    const float up = Smooth(t / 0.2f);
    const float down = Smooth((t - 0.2f) / 0.2f);
    p[Joint::UpperArmRight] = Pitch(-160.0f * up + 190.0f * down);
    p[Joint::ForearmRight] = Pitch(-40.0f * up + 30.0f * down);
    p[Joint::Spine] = glm::angleAxis(glm::radians(-15.0f * up + 35.0f * down), Vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace

namespace clips {
const AnimationClip& Idle() {
    static const AnimationClip clip{"idle", 3.0f, true, &IdleAt};
    return clip;
}
const AnimationClip& Walk() {
    static const AnimationClip clip{"walk", 1.0f, true, &WalkAt};
    return clip;
}
const AnimationClip& Run() {
    static const AnimationClip clip{"run", 0.6f, true, &RunAt};
    return clip;
}
const AnimationClip& Fall() {
    static const AnimationClip clip{"fall", 0.8f, false, &FallAt};
    return clip;
}
const AnimationClip& GetUp() {
    static const AnimationClip clip{"get up", 1.2f, false, &GetUpAt};
    return clip;
}
const AnimationClip& Strike() {
    static const AnimationClip clip{"strike", 0.5f, false, &StrikeAt};
    return clip;
}
}  // namespace clips

}  // namespace dt
