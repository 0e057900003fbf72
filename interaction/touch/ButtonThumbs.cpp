/*
 * Connects on-screen buttons to the objects they operate. A press runs the thumb's OnInteract, and
 * state events from the attached object come back to lock or unlock the button. Derived thumbs add
 * a second subscription that shows or hides the element, or a horn. Subscriptions are made in
 * OnEnable, after the base class has been enabled, and removed in OnDisable before the base is
 * disabled.
 */
#include "interaction/touch/ButtonThumbs.h"

#include "core/events/GlobalEvents.h"
#include "interaction/devices/Horn.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

template <class Base>
void ButtonThumbBehaviour<Base>::OnEnable() {
    Base::OnEnable();
    if (InteractiveObject* attached = this->attachedObject.get()) {
        // Remembers the object subscribed to, so OnDisable removes the listener from that one even
        // if attachedObject has been reassigned since.
        subscribed_ = attached;
        listener_ = attached->onInteractionStateChanged.AddListener(
            [this](bool isOnInteraction) { OnAttachedStateChanged(isOnInteraction); });
    }
}

template <class Base>
void ButtonThumbBehaviour<Base>::OnDisable() {
    if (InteractiveObject* attached = subscribed_.get())
        attached->onInteractionStateChanged.RemoveListener(listener_);
    subscribed_.Reset();
    Base::OnDisable();
}

template <class Base>
void ButtonThumbBehaviour<Base>::OnAttachedStateChanged(bool isOnInteraction) {
    // Between Hide and the next Show this reference is empty, so state changes in that time leave
    // the kept element alone.
    if (InteractiveThumbButton* b = button.get())
        if (dt::Button* pressable = b->button()) pressable->interactable = !isOnInteraction;
}

template <class Base>
void ButtonThumbBehaviour<Base>::OnInteract() {
    Base::OnInteract();
    onClick.Invoke();
}

template <class Base>
void ButtonThumbBehaviour<Base>::OnThumbBuilt(dt::GameObject* element) {
    InteractiveThumbButton* b = element->GetComponentInChildren<InteractiveThumbButton>(true);
    if (!b) return;
    if (dt::Button* pressable = b->button()) {
        builtInteractable_ = pressable->interactable;
        // Held weakly: the element may outlive this thumb by a frame.
        dt::Ref<InteractiveThumb> self(this);
        // Added here because this hook runs once per built element; in OnThumbCreated each show
        // would add another listener and one tap would interact several times.
        pressable->onClick.AddListener([self] {
            if (InteractiveThumb* thumb = self.get()) thumb->OnInteract();
        });
    }
    if (dt::Image* image = b->image.get()) {
        if (!buttonSprite.empty()) image->sprite = buttonSprite;
        // Read before customColor is written, so SetAlpha later scales the alpha the element was
        // built with.
        originButtonAlpha = image->color.a;
        if (useCustomColor) image->color = customColor;
    }
}

template <class Base>
void ButtonThumbBehaviour<Base>::OnThumbCreated(dt::GameObject* element) {
    InteractiveThumbButton* b = element->GetComponentInChildren<InteractiveThumbButton>(true);
    button = b;
    if (dt::Button* pressable = b ? b->button() : nullptr) pressable->interactable = builtInteractable_;
}

template <class Base>
void ButtonThumbBehaviour<Base>::OnThumbDestroyed() {
    button.Reset();
}

// Scales the stored alpha, not the current one, so the repeated calls of a fade do not compound:
// an origin of 0.5 at alpha 0.8 gives 0.4 every time.
template <class Base>
void ButtonThumbBehaviour<Base>::SetAlpha(float alpha) {
    if (InteractiveThumbButton* b = button.get())
        if (dt::Image* image = b->image.get()) image->color.a = originButtonAlpha * alpha;
}

// The member definitions live in this .cpp, so a further Base needs its own instantiation here to
// link.
template class ButtonThumbBehaviour<InteractiveThumb>;
template class ButtonThumbBehaviour<DependedInteractiveThumb>;

void CarPartThumb::OnEnable() {
    ButtonThumb::OnEnable();
    if (DependableInteractiveObject* depended = dependedObject.get()) {
        // This subscribed_ and listener_ are separate from the private pair in the base template,
        // which tracks the attached object.
        subscribed_ = depended;
        listener_ = depended->onInteractionStateChanged.AddListener(
            [this](bool isOnInteraction) { OnDependedStateChanged(isOnInteraction); });
    }
}

void CarPartThumb::OnDisable() {
    if (DependableInteractiveObject* depended = subscribed_.get())
        depended->onInteractionStateChanged.RemoveListener(listener_);
    subscribed_.Reset();
    ButtonThumb::OnDisable();
}

void CarPartThumb::OnDependedStateChanged(bool isOnInteraction) {
    if (isOnInteraction)
        SetVisible(false);  // hidden for the whole animation
    else
        FollowDependedPart();
}

void CarPartThumb::FollowDependedPart() {
    // A depended object that is not a car part leaves the visibility unchanged.
    if (auto* part = dynamic_cast<InteractiveCarPart*>(dependedObject.get()))
        SetVisible(part->IsOpened() == visibleOnOpenDepended);
}

void CarPartThumb::OnThumbCreated(dt::GameObject* element) {
    ButtonThumb::OnThumbCreated(element);
    // Show ends by applying visible_, so the value set here decides whether the element stays
    // active.
    FollowDependedPart();
}

void HornThumb::OnCreate() {
    InteractiveButtonThumb::OnCreate();
    dt::VehicleController* found = gameObject()->GetComponentInParent<dt::VehicleController>(true);
    car = found;
    horn = found ? found->gameObject()->GetComponentInChildren<Horn>(true) : nullptr;
}

void HornThumb::OnInteract() {
    InteractiveButtonThumb::OnInteract();
    // Horn and car are tested separately: a car without a horn still raises the event.
    if (Horn* h = horn.get()) h->PlayOnShot();
    if (dt::VehicleController* c = car.get()) GlobalEvents::OnCarHorn(c);
}

}  // namespace drivetown
