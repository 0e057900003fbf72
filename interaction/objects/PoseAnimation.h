#pragma once
// The local-pose animation shared by InteractiveTransform and
// InteractiveCarPart: from one pose to the other over `duration` seconds of
// game time, starting one frame after it is started. The timer is tested
// before it is advanced, so the last step applied is the one on which it first
// passes the duration (t clamped to 1): the object always ends exactly on the
// target. A duration of 0 or less (or NaN) jumps to the target in one step.
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Transform.h"

namespace drivetown {

struct PoseAnimation {
    bool move = false;
    bool rotate = false;
    dt::Vec3 startPosition{0.0f};
    dt::Vec3 targetPosition{0.0f};
    dt::Quat startRotation = dt::IdentityQuat();
    dt::Quat targetRotation = dt::IdentityQuat();
    float duration = 1.0f;
};

// From the closed pose (initialPosition, initialRotation) to the opened one
// (targetPosition, targetEuler in degrees) when `opening`, else back.
PoseAnimation BetweenPoses(bool opening, bool move, bool rotate, const dt::Vec3& initialPosition,
                           const dt::Quat& initialRotation, const dt::Vec3& targetPosition,
                           const dt::Vec3& targetEuler, float duration);

// Run as the awaited process of the transform's own component, so that it
// stops with it.
dt::Routine AnimateLocalPose(dt::Ref<dt::Transform> transform, PoseAnimation animation);

}  // namespace drivetown
