/*
 * Operates a car part and the parts linked to it by flipping an opened flag and animating the
 * local pose to match. The flag turns at the start of an interaction, while the depended controls
 * follow only when the animation has ended. Interact walks the links depth first, with one list of
 * visited parts shared by the whole walk.
 */
#include "interaction/objects/InteractiveCarPart.h"

#include <algorithm>
#include <string>

#include "interaction/objects/PoseAnimation.h"
#include "interaction/touch/InteractiveThumb.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace drivetown {

void InteractiveCarPart::OnCreate() {
    // The part has to stand closed at this moment, since Reset returns to the pose captured here.
    initialRotation = transform()->localRotation();
    initialPosition = transform()->localPosition();
    opened_ = false;
}

void InteractiveCarPart::Interact() {
    std::vector<const InteractiveCarPart*> visited;
    InteractLinked(visited);
}

void InteractiveCarPart::InteractLinked(std::vector<const InteractiveCarPart*>& visited) {
    // Recorded before the links are followed: if A links to B and B back to A, B finds A in the
    // list and skips it, which ends the recursion.
    visited.push_back(this);
    DoInteraction();
    for (const dt::Ref<InteractiveCarPart>& link : linkParts) {
        InteractiveCarPart* part = link.get();
        if (!part) continue;
        if (std::find(visited.begin(), visited.end(), part) != visited.end()) {
            dt::Log::Warning("InteractiveCarPart '" + gameObject()->name() + "': linked part '" +
                             part->gameObject()->name() +
                             "' is reached again through linkParts (a link cycle?); it is operated once");
            continue;
        }
        part->InteractLinked(visited);
    }
}

void InteractiveCarPart::Reset() {
    transform()->SetLocalPosition(initialPosition);
    transform()->SetLocalRotation(initialRotation);
    opened_ = false;
}

void InteractiveCarPart::AttachDependedThumb(DependedInteractiveThumb* thumb) {
    DependableInteractiveObject::AttachDependedThumb(thumb);
    // A control attached while the part is open is shown at once instead of waiting for the next
    // interaction to finish.
    if (thumb) thumb->SetVisible(opened_);
}

void InteractiveCarPart::StartInteraction() {
    // Listeners of this event still read the old IsOpened(). The flip below comes before
    // onInteract, which InteractiveSound relies on to choose its clip.
    onInteractionStateChanged.Invoke(true);
    opened_ = !opened_;
}

dt::Routine InteractiveCarPart::InteractionProcess() {
    co_await AnimateLocalPose(
        transform(), BetweenPoses(opened_, moveOnInteract, rotateOnInteract, initialPosition, initialRotation,
                                  targetLocalPosition, targetLocalRotation, time));
}

void InteractiveCarPart::FinishInteraction() {
    onInteractionStateChanged.Invoke(false);
    // Copied first: a control may detach itself while it is told.
    const std::vector<dt::Ref<DependedInteractiveThumb>> depended = dependedObjects;
    for (const dt::Ref<DependedInteractiveThumb>& thumb : depended)
        if (DependedInteractiveThumb* t = thumb.get()) t->SetVisible(opened_);
}

}  // namespace drivetown
