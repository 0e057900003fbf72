/*
 * Flips an object between two local poses and builds a repeating sweep on that flip. The opened
 * state is changed as an interaction starts, and the animation then heads for the pose that state
 * selects. The wiper chains further interactions from its finish hook.
 */
#include "interaction/objects/InteractiveTransform.h"

#include "interaction/objects/PoseAnimation.h"

namespace drivetown {

void InteractiveTransform::OnCreate() {
    initialRotation = transform()->localRotation();
    initialPosition = transform()->localPosition();
    opened_ = false;
}

void InteractiveTransform::StartInteraction() {
    onInteractionStateChanged.Invoke(true);
    opened_ = !opened_;
}

dt::Routine InteractiveTransform::InteractionProcess() {
    co_await AnimateLocalPose(
        transform(), BetweenPoses(opened_, moveOnInteract, rotateOnInteract, initialPosition, initialRotation,
                                  targetLocalPosition, targetLocalRotation, time));
}

void CarWiper::Interact() {
    // Switching off just clears the flag; a sweep already out still gets its return from
    // FinishInteraction.
    if (active_) {
        active_ = false;
        return;
    }
    DoInteraction();
    active_ = true;
}

void CarWiper::FinishInteraction() {
    onInteractionStateChanged.Invoke(false);
    if (IsOpened())
        DoInteraction();  // the return sweep
    else if (active_)
        StartRoutine(NextSweep());
}

dt::Routine CarWiper::NextSweep() {
    co_await dt::WaitSeconds(cycleDelay);
    DoInteraction();
}

}  // namespace drivetown
