/*
 * Builds a tree of joint objects once, then poses it by writing local transforms. Build records
 * each joint and its rest place; Apply uses both, so before Build it does nothing. Blend mixes two
 * poses without touching any object.
 */
#include "platform/animation/Figure.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace dt {

Pose Pose::Blend(const Pose& a, const Pose& b, float weight) {
    // A weight that is not finite counts as 1 and gives b; others are clamped, so 1.2 also gives
    // b.
    const float w = std::clamp(std::isfinite(weight) ? weight : 1.0f, 0.0f, 1.0f);
    Pose out;
    for (std::size_t i = 0; i < a.rotations.size(); ++i)
        out.rotations[i] = glm::slerp(a.rotations[i], b.rotations[i], w);
    out.hipsOffset = a.hipsOffset + (b.hipsOffset - a.hipsOffset) * w;
    return out;
}

void JointedFigure::Build(float height) {
    // built() looks at the hips alone, so losing another joint does not cause a rebuild.
    if (built()) return;
    height_ = std::isfinite(height) && height > 0.1f ? height : 1.8f;
    const float h = height_;
    struct Part {
        Joint joint;
        Joint parent;  // itself for the hips, whose parent is the figure's object
        const char* name;
        Vec3 place;  // from the parent joint, as fractions of the height
    };
    // Parents must come before their children, because the loop below finds each parent through
    // joints_, filled by earlier rows. Places add up along the chain: at height 1.8 the hips are
    // 0.954 up and a shin starts at (0.53 - 0.02 - 0.25) * 1.8 = 0.468.
    static constexpr Part kParts[kJointCount] = {
        {Joint::Hips, Joint::Hips, "Hips", {0.0f, 0.53f, 0.0f}},
        {Joint::Spine, Joint::Hips, "Spine", {0.0f, 0.06f, 0.0f}},
        {Joint::Head, Joint::Spine, "Head", {0.0f, 0.30f, 0.0f}},
        {Joint::UpperArmLeft, Joint::Spine, "UpperArm.L", {-0.11f, 0.26f, 0.0f}},
        {Joint::ForearmLeft, Joint::UpperArmLeft, "Forearm.L", {0.0f, -0.17f, 0.0f}},
        {Joint::UpperArmRight, Joint::Spine, "UpperArm.R", {0.11f, 0.26f, 0.0f}},
        {Joint::ForearmRight, Joint::UpperArmRight, "Forearm.R", {0.0f, -0.17f, 0.0f}},
        {Joint::ThighLeft, Joint::Hips, "Thigh.L", {-0.06f, -0.02f, 0.0f}},
        {Joint::ShinLeft, Joint::ThighLeft, "Shin.L", {0.0f, -0.25f, 0.0f}},
        {Joint::ThighRight, Joint::Hips, "Thigh.R", {0.06f, -0.02f, 0.0f}},
        {Joint::ShinRight, Joint::ThighRight, "Shin.R", {0.0f, -0.25f, 0.0f}},
    };
    for (const Part& part : kParts) {
        Transform* parent = part.joint == Joint::Hips ? transform() : joint(part.parent);
        GameObject* g = GameObject::Create(part.name, parent);
        g->transform()->SetLocalPosition(part.place * h);
        const auto i = static_cast<std::size_t>(part.joint);
        joints_[i] = g->transform();
        rest_[i] = part.place * h;
    }
}

void JointedFigure::Apply(const Pose& pose) {
    for (std::size_t i = 0; i < joints_.size(); ++i) {
        Transform* t = joints_[i].get();
        if (!t) continue;
        t->SetLocalRotation(pose.rotations[i]);
        // Only the hips move; the other joints just turn. The offset is added to the rest place,
        // not the present one, so repeated calls do not pile up.
        if (i == static_cast<std::size_t>(Joint::Hips)) t->SetLocalPosition(rest_[i] + pose.hipsOffset);
    }
}

}  // namespace dt
