/*
 * Runs each interaction as a routine and keeps the lists of controls tied to an object. Derived
 * classes change what happens by overriding the start, process and finish hooks, while
 * InteractionRoutine fixes their order. The lists hold references that can become empty, and
 * attaching or detaching a control also clears those out.
 */
#include "interaction/objects/InteractiveObject.h"

#include <algorithm>

#include "interaction/touch/InteractiveThumb.h"

namespace drivetown {

// Out of line: the thumb classes are complete only here.
InteractiveObject::InteractiveObject() = default;
InteractiveObject::~InteractiveObject() = default;

void InteractiveObject::Interact() {
    DoInteraction();
}

// InteractiveCarPart calls this for each part in its walk over the links; calling Interact() there
// would start a new walk with an empty visited list.
void InteractiveObject::DoInteraction() {
    StartRoutine(InteractionRoutine());
}

dt::Routine InteractiveObject::InteractionRoutine() {
    StartInteraction();
    onInteract.Invoke();
    // The finish waits for the whole awaited process, so an override that animates for longer also
    // delays the closing event.
    co_await InteractionProcess();
    FinishInteraction();
}

void InteractiveObject::StartInteraction() {
    onInteractionStateChanged.Invoke(true);
}

dt::Routine InteractiveObject::InteractionProcess() {
    co_await dt::NextFrame();
}

void InteractiveObject::FinishInteraction() {
    onInteractionStateChanged.Invoke(false);
}

void InteractiveObject::AttachThumb(InteractiveThumb* thumb) {
    if (!thumb) return;
    // Swept before the search so that the list does not pile up empty references as controls come
    // and go.
    std::erase_if(attachedThumbs, [](const dt::Ref<InteractiveThumb>& t) { return !t; });
    if (std::find(attachedThumbs.begin(), attachedThumbs.end(), thumb) == attachedThumbs.end())
        attachedThumbs.emplace_back(thumb);
}

// Passing null removes just the references that have become empty.
void InteractiveObject::DetachThumb(InteractiveThumb* thumb) {
    std::erase_if(attachedThumbs, [thumb](const dt::Ref<InteractiveThumb>& t) { return !t || t == thumb; });
}

DependableInteractiveObject::DependableInteractiveObject() = default;
DependableInteractiveObject::~DependableInteractiveObject() = default;

void DependableInteractiveObject::AttachDependedThumb(DependedInteractiveThumb* thumb) {
    if (!thumb) return;
    std::erase_if(dependedObjects, [](const dt::Ref<DependedInteractiveThumb>& t) { return !t; });
    if (std::find(dependedObjects.begin(), dependedObjects.end(), thumb) == dependedObjects.end())
        dependedObjects.emplace_back(thumb);
}

void DependableInteractiveObject::DetachDependedThumb(DependedInteractiveThumb* thumb) {
    std::erase_if(dependedObjects,
                  [thumb](const dt::Ref<DependedInteractiveThumb>& t) { return !t || t == thumb; });
}

}  // namespace drivetown
