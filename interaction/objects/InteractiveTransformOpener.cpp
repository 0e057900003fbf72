/*
 * Turns trigger events into interactions with a list of transforms, filtered by layer. An
 * interaction flips the opened state, so each entry's state is tested first.
 */
#include "interaction/objects/InteractiveTransformOpener.h"

#include "platform/engine/GameObject.h"

namespace drivetown {

bool InteractiveTransformOpener::Matches(const dt::Collider& other) const {
    const int layer = other.gameObject()->layer();
    // The range test comes first because shifting by a negative count or by 32 is undefined. With
    // mask 5 (bits 0 and 2), layer 2 matches and layer 1 does not.
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

void InteractiveTransformOpener::OnTriggerEnter(dt::Collider& other) {
    ColliderTrigger::OnTriggerEnter(other);
    if (!Matches(other)) return;
    for (const dt::Ref<InteractiveTransform>& entry : transforms)
        if (InteractiveTransform* t = entry.get(); t && !t->IsOpened()) t->Interact();
}

void InteractiveTransformOpener::OnTriggerExit(dt::Collider& other) {
    ColliderTrigger::OnTriggerExit(other);
    if (!Matches(other)) return;
    for (const dt::Ref<InteractiveTransform>& entry : transforms)
        if (InteractiveTransform* t = entry.get(); t && t->IsOpened()) t->Interact();
}

}  // namespace drivetown
