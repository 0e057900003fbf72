#pragma once
// TrailerConnection: a car's tow hitch. Connect snaps a trailer to the hitch
// (as a child of the anchor's parent, at the anchor's local pose), joins its
// joint to the car's body (linear motions and the twist about Z locked, the
// swing about X and Y limited) and enables it. Disconnect frees the joint,
// parks the trailer under a new parent (the scene root without one) and
// slides it half a metre back over MOVE_TRAILER_TIME, so it leaves the hitch.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Transform.h"
#include "platform/physics/ConfigurableJoint.h"
#include "vehicle/trailer/Trailer.h"

namespace drivetown {

class TrailerConnection : public dt::Component {
public:
    static constexpr float MOVE_TRAILER_TIME = 0.3f;
    // How far the uncoupled trailer slides back, metres.
    static constexpr float kSlideBack = 0.5f;
    // The swing the joint allows about X (pitch) and Y (yaw), degrees.
    static constexpr float kPitchLimit = 25.0f;
    static constexpr float kYawLimit = 80.0f;

    // The coupling point; this component's own transform when unset.
    dt::Ref<dt::Transform> anchor;
    dt::Ref<Trailer> trailer;
    dt::Ref<dt::ConfigurableJoint> trailerJoint;

    bool IsTrailerConnected() const { return trailer.get() != nullptr; }
    // Does nothing while a trailer hangs on the hitch.
    void Connect(Trailer* newTrailer);
    // Does nothing without a trailer.
    void Disconnect(dt::Transform* newParent = nullptr);
    // Ends a running uncoupling slide where it is (a job that parks the
    // trailer somewhere else right after uncoupling it).
    void StopSlide() { StopRoutine(slide_); }

    void OnCreate() override;

private:
    dt::Routine Slide(dt::Ref<dt::Transform> moved);

    dt::RoutineHandle slide_;
};

}  // namespace drivetown
