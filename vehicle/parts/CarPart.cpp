/*
 * Follows the interactive part on the same object and keeps opened_ as the last finished state,
 * telling listeners after each update.
 */
#include "vehicle/parts/CarPart.h"

#include "platform/engine/GameObject.h"

namespace drivetown {

void CarPart::OnCreate() {
    interactive = gameObject()->GetComponent<InteractiveCarPart>();
}

void CarPart::OnEnable() {
    InteractiveCarPart* part = interactive.get();
    if (part == nullptr) return;
    // Remembered apart from the public reference, so OnDisable removes the listener from the
    // object that holds it even if interactive was replaced meanwhile.
    subscribed_ = part;
    listener_ = part->onInteractionStateChanged.AddListener(
        [this](bool isOnInteraction) { OnInteractionStateChanged(isOnInteraction); });
}

void CarPart::OnDisable() {
    if (InteractiveCarPart* part = subscribed_.get())
        part->onInteractionStateChanged.RemoveListener(listener_);
    subscribed_.Reset();
}

void CarPart::ResetClosed() {
    if (InteractiveCarPart* part = interactive.get()) part->Reset();
    if (!opened_) return;
    // Lowered before the call, so a listener that asks IsOpened already gets false.
    opened_ = false;
    onOpenStateChanged.Invoke(this, false);
}

void CarPart::OnInteractionStateChanged(bool isOnInteraction) {
    // Only a finished interaction counts: the part is open once it has opened.
    if (isOnInteraction) return;
    const InteractiveCarPart* part = interactive.get();
    if (part == nullptr) return;
    opened_ = part->IsOpened();
    onOpenStateChanged.Invoke(this, opened_);
}

}  // namespace drivetown
