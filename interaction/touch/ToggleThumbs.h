#pragma once
// Toggle thumbs: the element is a toggle whose state is kept in currentValue
// while the thumb is hidden, so it survives Hide and Show. A player's
// change invokes onValueChanged, then interacts with the attached object.
// States set from code (following the car or the radio) never notify.
//
// EmergencyThumb: the hazard switch; follows the car's indicator state (on
// exactly when All) and sets it to All or Off.
// InteractiveMusicThumb: the radio switch; its attached object is the radio,
// which it operates only when the toggle and the radio disagree.
#include "interaction/touch/InteractiveThumb.h"
#include "interaction/touch/InteractiveThumbElements.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Sprite.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

class InteractiveToggleThumb : public InteractiveThumb {
public:
    dt::Sprite buttonSprite;
    dt::Vec4 imageColor{1.0f, 1.0f, 1.0f, 1.0f};
    dt::Vec4 checkMarkColor{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    bool defaultValue = false;
    dt::Notification<bool> onValueChanged;
    // The toggle of the shown element.
    dt::Ref<InteractiveThumbToggle> toggle;
    bool currentValue = false;
    float originButtonAlpha = 1.0f;
    float originMarkAlpha = 1.0f;

    void OnCreate() override;
    void OnThumbBuilt(dt::GameObject* element) override;
    void OnThumbCreated(dt::GameObject* element) override;
    void OnThumbDestroyed() override;
    void SetAlpha(float alpha) override;
    virtual void OnToggleValueChanged(bool value);

protected:
    // Sets the shown toggle (and currentValue) without notifying anyone.
    void SetToggleSilently(bool on);
    // The state the player sees: the toggle's while shown, else currentValue.
    bool ToggleState() const;
};

class EmergencyThumb : public InteractiveToggleThumb {
public:
    // Found among the parents on creation.
    dt::Ref<dt::VehicleController> car;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnThumbCreated(dt::GameObject* element) override;
    void OnToggleValueChanged(bool value) override;

private:
    void OnIndicatorChanged(dt::IndicatorState state);

    dt::Ref<dt::VehicleController> subscribed_;
    dt::Notification<dt::IndicatorState>::ListenerId listener_ = 0;
};

class InteractiveMusicThumb : public InteractiveToggleThumb {
public:
    void OnThumbCreated(dt::GameObject* element) override;
    void OnInteract() override;

private:
    bool RadioPlaying() const;
};

}  // namespace drivetown
