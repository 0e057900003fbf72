#pragma once
// InteractiveTransform: a door or barrier in the world that an interaction
// swings or slides between its closed pose (captured on creation) and an
// absolute opened pose, in local space.
//
// CarWiper: an InteractiveTransform that, once switched on by Interact(),
// sweeps out and back, waits cycleDelay seconds and sweeps again until it is
// switched off; switching it off lets the sweep in progress complete and
// return to rest.
#include "interaction/objects/InteractiveObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"

namespace drivetown {

class InteractiveTransform : public InteractiveObject {
public:
    bool rotateOnInteract = false;
    bool moveOnInteract = false;
    dt::Vec3 targetLocalPosition{0.0f};
    // Euler degrees, an absolute local orientation of the opened pose.
    dt::Vec3 targetLocalRotation{0.0f};
    dt::Quat initialRotation = dt::IdentityQuat();
    dt::Vec3 initialPosition{0.0f};

    bool IsOpened() const { return opened_; }

    void OnCreate() override;

protected:
    void StartInteraction() override;
    dt::Routine InteractionProcess() override;

private:
    bool opened_ = false;
};

class CarWiper : public InteractiveTransform {
public:
    // Seconds between two sweeps.
    float cycleDelay = 0.2f;

    bool IsActive() const { return active_; }

    // Switches the wiper on (starting a sweep) or off.
    void Interact() override;

protected:
    void FinishInteraction() override;

private:
    dt::Routine NextSweep();

    bool active_ = false;
};

}  // namespace drivetown
