/*
 * Ties a thumb in the world to its element on the screen canvas. Creation registers the thumb with
 * its attached object and removes the sphere collider it finds, keeping the radius for a trigger
 * added after start. Show obtains an element and runs the hooks that set it up; Hide runs the
 * destroy hook and gives the element back to the canvas. Visibility is a separate flag that
 * outlasts the element's hiding.
 */
#include "interaction/touch/InteractiveThumb.h"

#include "interaction/touch/InteractiveCanvas.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/ui/RectTransform.h"

namespace drivetown {

namespace {
// A sphere collider on the object that is not on its way out.
dt::SphereCollider* LiveSphere(dt::GameObject* object) {
    for (dt::SphereCollider* s : object->GetComponents<dt::SphereCollider>())
        if (!s->isDestroying()) return s;
    return nullptr;
}
}  // namespace

void InteractiveThumb::OnCreate() {
    visible_ = true;
    selfTransform = transform();
    if (InteractiveObject* attached = attachedObject.get()) attached->AttachThumb(this);
    if (dt::SphereCollider* sphere = LiveSphere(gameObject())) {
        colliderRadius = sphere->radius();
        dt::GameObject::Destroy(sphere);
    } else {
        colliderRadius = 0.1f;
    }
}

void InteractiveThumb::OnStart() {
    if (isDestroying() || gameObject()->isDestroying()) return;  // destroyed before its first frame
    StartRoutine(AddTriggerSphere());
}

dt::Routine InteractiveThumb::AddTriggerSphere() {
    co_await dt::NextFixedStep();
    // The sphere destroyed in OnCreate does not count, even if still listed; a live one means a
    // collider was added since, and a second is not wanted.
    if (LiveSphere(gameObject())) co_return;
    auto* sphere = gameObject()->AddComponent<dt::SphereCollider>();
    sphere->SetTrigger(true);
    sphere->SetRadius(colliderRadius);
}

void InteractiveThumb::Show() {
    InteractiveCanvas* found = dt::GameObject::FindFirst<InteractiveCanvas>();
    // A repeated Show stops here, so the hooks run once per showing.
    if (!found || found->IsThumbShown(this)) return;
    canvas = found;
    dt::RectTransform* element = found->ShowInteractive(this, thumbTemplate);
    if (!element) return;
    // Set before the hooks because SetVisible, which CarPartThumb calls from OnThumbCreated, acts
    // through thumbObject.
    thumbObject = element->gameObject();
    element->SetLocalScale(dt::Vec3(scale, scale, 0.0f));
    // Later shows return the kept element, which matches builtElement_ and skips the one-time
    // setup.
    if (builtElement_ != element->gameObject()) {
        builtElement_ = element->gameObject();
        OnThumbBuilt(element->gameObject());
    }
    // Must precede SetAlpha: button thumbs store their button here, and SetAlpha writes through
    // it.
    OnThumbCreated(element->gameObject());
    if (!ignoreCanvasAlpha) SetAlpha(found->interactiveUIAlpha);
    // The canvas has just activated the element; this deactivates it again when visible_ is false.
    OnVisibleStateChanged(visible_);
}

void InteractiveThumb::Hide() {
    InteractiveCanvas* shownOn = canvas.get();
    if (!shownOn || !shownOn->IsThumbShown(this)) return;
    // The element's state (a toggle's value) is read while it still exists.
    OnThumbDestroyed();
    shownOn->HideInteractive(this);
    // From here SetVisible(true) only records the flag and cannot reactivate an element the canvas
    // has hidden.
    thumbObject.Reset();
}

void InteractiveThumb::OnThumbBuilt(dt::GameObject*) {}

void InteractiveThumb::SetVisible(bool visible) {
    visible_ = visible;
    OnVisibleStateChanged(visible);
}

void InteractiveThumb::OnInteract() {
    if (InteractiveObject* attached = attachedObject.get()) attached->Interact();
}

void InteractiveThumb::OnVisibleStateChanged(bool visible) {
    if (dt::GameObject* element = thumbObject.get()) element->SetActive(visible);
}

void InteractiveThumb::SetAlpha(float) {}

void DependedInteractiveThumb::OnCreate() {
    InteractiveThumb::OnCreate();
    if (DependableInteractiveObject* depended = dependedObject.get()) depended->AttachDependedThumb(this);
}

}  // namespace drivetown
