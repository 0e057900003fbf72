/*
 * Moves a trailer onto the hitch, holds it there by its joint, and lets it go again with a short
 * slide. Connect places the trailer first, then sets up the joint, then enables it, because the
 * trailer looks for its car among its parents when enabled. Disconnect undoes this and leaves
 * Slide running on the hitch; both stop this hitch's earlier slide first, so it cannot pull away a
 * trailer just hung on.
 */
#include "vehicle/trailer/TrailerConnection.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/trailer/Trailer.h"

namespace drivetown {

void TrailerConnection::OnCreate() {
    if (!anchor) anchor = transform();
}

void TrailerConnection::Connect(Trailer* newTrailer) {
    if (!newTrailer || IsTrailerConnected()) return;
    dt::Transform* point = anchor ? anchor.get() : transform();
    StopRoutine(slide_);
    trailer = newTrailer;

    dt::Transform* moved = newTrailer->transform();
    moved->SetParent(point->parent(), false);
    // The trailer now shares the anchor's parent, so copying the local pose puts it exactly on the
    // anchor.
    moved->SetLocalPosition(point->localPosition());
    moved->SetLocalRotation(point->localRotation());

    trailerJoint = newTrailer->joint;
    dt::Rigidbody* carBody = point->gameObject()->GetComponentInParent<dt::Rigidbody>();
    if (dt::ConfigurableJoint* j = trailerJoint.get()) {
        if (!carBody) dt::Log::Warning("Trailer hitch [" + gameObject()->name() + "]: no car body above it");
        j->SetConnectedBody(carBody);
        // The connected anchor is in the car body's space, or in world space when the joint has no
        // body.
        j->SetConnectedAnchor(carBody ? carBody->transform()->InverseTransformPoint(point->position())
                                      : point->position());
        j->SetXMotion(dt::JointMotion::Locked);
        j->SetYMotion(dt::JointMotion::Locked);
        j->SetZMotion(dt::JointMotion::Locked);
        j->SetAngularZMotion(dt::JointMotion::Locked);
        j->SetAngularXMotion(dt::JointMotion::Limited);
        j->SetAngularYMotion(dt::JointMotion::Limited);
        j->SetAngularLimit(0, {-kPitchLimit, kPitchLimit});
        j->SetAngularLimit(1, {-kYawLimit, kYawLimit});
    }
    newTrailer->SetEnabled(true);
    newTrailer->OnConnected(this);
}

void TrailerConnection::Disconnect(dt::Transform* newParent) {
    Trailer* hanging = trailer.get();
    if (!hanging) return;
    StopRoutine(slide_);
    dt::Transform* moved = hanging->transform();
    moved->SetParent(newParent, true);
    slide_ = StartRoutine(Slide(dt::Ref<dt::Transform>(moved)));
    if (dt::ConfigurableJoint* j = trailerJoint.get()) {
        j->SetConnectedBody(nullptr);
        j->SetConnectedAnchor(dt::Vec3(0.0f));
        Trailer::FreeJoint(*j);
    }
    // The hitch still holds its trailer while the listeners run, so a Connect to it from a
    // listener does nothing.
    hanging->OnDisconnected(this);
    hanging->SetEnabled(false);
    trailer.Reset();
    trailerJoint.Reset();
}

dt::Routine TrailerConnection::Slide(dt::Ref<dt::Transform> moved) {
    co_await dt::NextFrame();
    dt::Transform* t = moved.get();
    if (!t) co_return;
    const dt::Vec3 target = t->position() - t->forward() * kSlideBack;
    float left = MOVE_TRAILER_TIME;
    while (left >= 0.0f) {
        t = moved.get();
        if (!t) co_return;
        // The share applies to what is left of the way, which eases the move. At 0.1 s a frame the
        // first shares are 0, 1/3 and 2/3, so of 0.5 m about 0, 0.17 and 0.39 are covered.
        const float share = std::clamp(1.0f - left / MOVE_TRAILER_TIME, 0.0f, 1.0f);
        t->SetPosition(t->position() + (target - t->position()) * share);
        left -= dt::Time::deltaTime();
        co_await dt::NextFrame();
    }
}

}  // namespace drivetown
