#pragma once
// InteractiveCarPart: a door, hood, trunk, window or fuel cap of a car. An
// interaction inverts IsOpened at its start and animates the local pose (the
// opened pose is absolute, the closed one is captured on creation) relative to
// the car body; linked parts are operated together with it. When an
// interaction finishes, every depended control's visibility is set to
// IsOpened.
//
// Links: each part is interacted at most once per Interact() call. A part
// reached a second time through linkParts (a cycle, or two paths to it) is
// skipped with a warning in the log instead of being operated again.
#include <vector>

#include "interaction/objects/InteractiveObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class InteractiveCarPart : public DependableInteractiveObject {
public:
    bool moveOnInteract = false;
    dt::Vec3 targetLocalPosition{0.0f};
    bool rotateOnInteract = false;
    // Euler degrees, an absolute local orientation of the opened pose.
    dt::Vec3 targetLocalRotation{0.0f};
    std::vector<dt::Ref<InteractiveCarPart>> linkParts;
    // The closed pose, captured on creation.
    dt::Quat initialRotation = dt::IdentityQuat();
    dt::Vec3 initialPosition{0.0f};

    bool IsOpened() const { return opened_; }

    void Interact() override;
    // Back to the closed pose at once, without events or sounds.
    void Reset();
    void AttachDependedThumb(DependedInteractiveThumb* thumb) override;

    void OnCreate() override;

protected:
    void StartInteraction() override;
    dt::Routine InteractionProcess() override;
    void FinishInteraction() override;

private:
    void InteractLinked(std::vector<const InteractiveCarPart*>& visited);

    bool opened_ = false;
};

}  // namespace drivetown
