#pragma once
// A jointed figure built in code: hips, spine, head, two arms of two parts and
// two legs of two parts, each a child object whose local rotation a clip sets.
// Poses hold a rotation per joint (relative to the figure's rest, where every
// joint is straight) and the hips' offset from their rest place.
#include <array>
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace dt {

enum class Joint : std::uint8_t {
    Hips,
    Spine,
    Head,
    UpperArmLeft,
    ForearmLeft,
    UpperArmRight,
    ForearmRight,
    ThighLeft,
    ShinLeft,
    ThighRight,
    ShinRight,
};
inline constexpr int kJointCount = 11;

struct Pose {
    std::array<Quat, kJointCount> rotations;
    Vec3 hipsOffset{0.0f};

    Pose() { rotations.fill(IdentityQuat()); }
    Quat& operator[](Joint j) { return rotations[static_cast<std::size_t>(j)]; }
    const Quat& operator[](Joint j) const { return rotations[static_cast<std::size_t>(j)]; }
    // `weight` 0 gives `a`, 1 gives `b`; rotations by the shorter arc.
    static Pose Blend(const Pose& a, const Pose& b, float weight);
};

// Sits on the figure's root object; its joints are children made by Build.
class JointedFigure final : public Component {
public:
    // Makes the joints under this component's object for a figure `height` tall
    // standing on its object's origin. Again: nothing (the joints exist).
    void Build(float height = 1.8f);
    bool built() const { return joints_[0].get() != nullptr; }
    // Null before Build or once that joint's object is gone.
    Transform* joint(Joint j) const { return joints_[static_cast<std::size_t>(j)].get(); }
    // Sets every joint's local rotation and the hips' place; missing joints are skipped.
    void Apply(const Pose& pose);
    float height() const { return height_; }

private:
    std::array<Ref<Transform>, kJointCount> joints_;
    std::array<Vec3, kJointCount> rest_{};
    float height_ = 1.8f;
};

}  // namespace dt
