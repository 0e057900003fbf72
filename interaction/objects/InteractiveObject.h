#pragma once
// InteractiveObject: something in the world the player makes act by touching
// it (a door, the radio, a barrier). Every interaction is one routine of a
// fixed shape: StartInteraction, onInteract, InteractionProcess (awaited),
// FinishInteraction. The first three run at once inside Interact(); the
// process continues on later frames. Interact() does not check for a running
// interaction: each call starts an independent routine.
//
// Disabling the component stops its routines: an interrupted interaction
// never reports its finish.
//
// DependableInteractiveObject adds the controls whose visibility follows the
// object's state.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace drivetown {

class InteractiveThumb;
class DependedInteractiveThumb;

class InteractiveObject : public dt::Component {
public:
    InteractiveObject();
    ~InteractiveObject() override;

    // Seconds an interaction takes.
    float time = 1.0f;
    // At the start of every interaction (scene-bound and run-time listeners).
    dt::Notification<> onInteract;
    // true when an interaction starts, false when it finishes.
    dt::Notification<bool> onInteractionStateChanged;
    // The controls that operate this object; no duplicates.
    std::vector<dt::Ref<InteractiveThumb>> attachedThumbs;

    // Starts one interaction and returns at once.
    virtual void Interact();
    // Starts the interaction routine exactly as the base Interact() does; for
    // callers that must not reach an override (the wiper's next sweep).
    void DoInteraction();
    // Whether the object can be interacted with now.
    virtual bool IsAvailable() const { return true; }

    void AttachThumb(InteractiveThumb* thumb);
    void DetachThumb(InteractiveThumb* thumb);

protected:
    virtual void StartInteraction();
    // The body of the interaction; the base waits one frame.
    virtual dt::Routine InteractionProcess();
    virtual void FinishInteraction();

private:
    dt::Routine InteractionRoutine();
};

class DependableInteractiveObject : public InteractiveObject {
public:
    DependableInteractiveObject();
    ~DependableInteractiveObject() override;

    // Controls whose visibility depends on this object's state; no duplicates.
    std::vector<dt::Ref<DependedInteractiveThumb>> dependedObjects;

    virtual void AttachDependedThumb(DependedInteractiveThumb* thumb);
    virtual void DetachDependedThumb(DependedInteractiveThumb* thumb);
};

}  // namespace drivetown
