#pragma once
// Button thumbs: a tap interacts with the attached object, then invokes
// onClick. While the attached object is interacting the button is not
// interactable (only the object's state events change that flag).
//
// ButtonThumb depends on a DependableInteractiveObject; InteractiveButtonThumb
// has no depended object. CarPartThumb's element is hidden while its depended
// car part animates, and afterwards shown exactly when the part's IsOpened
// equals visibleOnOpenDepended (the part's own finish then sets every depended
// control's visibility to its IsOpened, which agrees for the usual inner
// handles with visibleOnOpenDepended set). HornThumb also sounds the car's horn once and
// raises the bus's car-horn event.
#include "interaction/devices/Horn.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "interaction/touch/InteractiveThumb.h"
#include "interaction/touch/InteractiveThumbElements.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Sprite.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

// The button behaviour shared by ButtonThumb and InteractiveButtonThumb.
template <class Base>
class ButtonThumbBehaviour : public Base {
public:
    dt::Sprite buttonSprite;
    bool useCustomColor = false;
    dt::Vec4 customColor{1.0f, 1.0f, 1.0f, 1.0f};
    dt::Notification<> onClick;
    // The button of the shown element.
    dt::Ref<InteractiveThumbButton> button;
    float originButtonAlpha = 1.0f;

    void OnEnable() override;
    void OnDisable() override;

    void OnInteract() override;
    void OnThumbBuilt(dt::GameObject* element) override;
    void OnThumbCreated(dt::GameObject* element) override;
    void OnThumbDestroyed() override;
    void SetAlpha(float alpha) override;

private:
    void OnAttachedStateChanged(bool isOnInteraction);

    dt::Ref<InteractiveObject> subscribed_;
    dt::Notification<bool>::ListenerId listener_ = 0;
    // The button's interactable flag as its element was built: a kept element
    // shows with it again, not with what an interaction left while hidden.
    bool builtInteractable_ = true;
};

extern template class ButtonThumbBehaviour<InteractiveThumb>;
extern template class ButtonThumbBehaviour<DependedInteractiveThumb>;

class ButtonThumb : public ButtonThumbBehaviour<DependedInteractiveThumb> {};

class CarPartThumb : public ButtonThumb {
public:
    bool visibleOnOpenDepended = false;

    void OnEnable() override;
    void OnDisable() override;
    void OnThumbCreated(dt::GameObject* element) override;

private:
    void OnDependedStateChanged(bool isOnInteraction);
    // IsVisible := the depended part's IsOpened equals visibleOnOpenDepended.
    void FollowDependedPart();

    dt::Ref<DependableInteractiveObject> subscribed_;
    dt::Notification<bool>::ListenerId listener_ = 0;
};

class InteractiveButtonThumb : public ButtonThumbBehaviour<InteractiveThumb> {};

class HornThumb : public InteractiveButtonThumb {
public:
    // Found among the parents on creation.
    dt::Ref<dt::VehicleController> car;
    // Found among the car's children on creation.
    dt::Ref<Horn> horn;

    void OnCreate() override;
    void OnInteract() override;
};

}  // namespace drivetown
