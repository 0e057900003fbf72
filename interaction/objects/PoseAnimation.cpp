/*
 * Describes a move between a closed and an opened pose, then plays it on a transform frame by
 * frame. BetweenPoses settles the direction once; the routine interpolates position, rotation or
 * both as the description asks. The transform is looked up again at each step, so one that is gone
 * is skipped while the timer runs on.
 */
#include "interaction/objects/PoseAnimation.h"

#include <algorithm>

#include "platform/engine/Time.h"

namespace drivetown {

PoseAnimation BetweenPoses(bool opening, bool move, bool rotate, const dt::Vec3& initialPosition,
                           const dt::Quat& initialRotation, const dt::Vec3& targetPosition,
                           const dt::Vec3& targetEuler, float duration) {
    const dt::Quat openedRotation = dt::QuatFromEuler(targetEuler);
    PoseAnimation a;
    a.move = move;
    a.rotate = rotate;
    a.startPosition = opening ? initialPosition : targetPosition;
    a.targetPosition = opening ? targetPosition : initialPosition;
    a.startRotation = opening ? initialRotation : openedRotation;
    a.targetRotation = opening ? openedRotation : initialRotation;
    a.duration = duration;
    return a;
}

dt::Routine AnimateLocalPose(dt::Ref<dt::Transform> transform, PoseAnimation a) {
    // NaN and negative durations count as 0: one step straight to the target.
    const float duration = a.duration > 0.0f ? a.duration : 0.0f;
    co_await dt::NextFrame();
    float timer = 0.0f;
    while (timer <= duration) {
        timer += dt::Time::deltaTime();
        // With duration 1 and frames of 0.4 s, t is 0.4, 0.8 and then 1 (1.2 clamped).
        const float t = duration > 0.0f ? std::clamp(timer / duration, 0.0f, 1.0f) : 1.0f;
        if (dt::Transform* tr = transform.get()) {
            // Blending two unit quaternions linearly gives one shorter than unit length, hence the
            // normalize.
            if (a.rotate)
                tr->SetLocalRotation(glm::normalize(glm::lerp(a.startRotation, a.targetRotation, t)));
            if (a.move) tr->SetLocalPosition(a.startPosition + (a.targetPosition - a.startPosition) * t);
        }
        co_await dt::NextFrame();
    }
    co_await dt::NextFrame();
}

}  // namespace drivetown
