/*
 * Carries a toggle's on/off state between the shown element and the thumb, and ties the hazard
 * thumb to the car's indicator. The listener added once per element forwards a player's change to
 * OnToggleValueChanged. Showing writes currentValue into the toggle, and hiding reads it back
 * before the reference is dropped. The hazard thumb listens to the car only while enabled.
 */
#include "interaction/touch/ToggleThumbs.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Toggle.h"

namespace drivetown {

void InteractiveToggleThumb::OnCreate() {
    InteractiveThumb::OnCreate();
    currentValue = defaultValue;
}

void InteractiveToggleThumb::OnThumbBuilt(dt::GameObject* element) {
    InteractiveThumbToggle* t = element->GetComponentInChildren<InteractiveThumbToggle>(true);
    if (!t) return;
    if (dt::Toggle* switcher = t->toggle()) {
        // Held weakly: the element may outlive this thumb by a frame.
        dt::Ref<InteractiveThumb> self(this);
        // The downcast holds because self was made from this, and the virtual call reaches a
        // derived class's override.
        switcher->onValueChanged.AddListener([self](bool value) {
            if (auto* thumb = static_cast<InteractiveToggleThumb*>(self.get()))
                thumb->OnToggleValueChanged(value);
        });
    }
    if (dt::Image* background = t->image.get()) {
        dt::Image* mark = t->checkMark();
        // The template's alphas must be read before the colours below overwrite them. SetAlpha
        // multiplies by them: a template alpha of 0.8 at a canvas alpha of 0.5 gives 0.4.
        originButtonAlpha = background->color.a;
        if (mark) originMarkAlpha = mark->color.a;
        if (!buttonSprite.empty()) {
            background->sprite = buttonSprite;
            if (mark) mark->sprite = buttonSprite;
        }
        background->color = imageColor;
        if (mark) mark->color = checkMarkColor;
    }
}

void InteractiveToggleThumb::OnThumbCreated(dt::GameObject* element) {
    InteractiveThumbToggle* t = element->GetComponentInChildren<InteractiveThumbToggle>(true);
    toggle = t;
    // A notifying call here would count as a player's change and interact with the attached object
    // on every show.
    if (dt::Toggle* switcher = t ? t->toggle() : nullptr) switcher->SetIsOnWithoutNotify(currentValue);
}

// The state is stored before the reset, because ToggleState answers from currentValue afterwards.
// With no toggle to read, currentValue keeps its earlier value.
void InteractiveToggleThumb::OnThumbDestroyed() {
    if (InteractiveThumbToggle* t = toggle.get())
        if (dt::Toggle* switcher = t->toggle()) currentValue = switcher->isOn();
    toggle.Reset();
}

void InteractiveToggleThumb::SetAlpha(float alpha) {
    InteractiveThumbToggle* t = toggle.get();
    if (!t) return;
    if (dt::Image* background = t->image.get()) background->color.a = originButtonAlpha * alpha;
    if (dt::Image* mark = t->checkMark()) mark->color.a = originMarkAlpha * alpha;
}

void InteractiveToggleThumb::OnToggleValueChanged(bool value) {
    onValueChanged.Invoke(value);
    OnInteract();
}

void InteractiveToggleThumb::SetToggleSilently(bool on) {
    if (InteractiveThumbToggle* t = toggle.get())
        if (dt::Toggle* switcher = t->toggle()) switcher->SetIsOnWithoutNotify(on);
}

bool InteractiveToggleThumb::ToggleState() const {
    if (InteractiveThumbToggle* t = toggle.get())
        if (dt::Toggle* switcher = t->toggle()) return switcher->isOn();
    return currentValue;
}

void EmergencyThumb::OnCreate() {
    InteractiveToggleThumb::OnCreate();
    car = gameObject()->GetComponentInParent<dt::VehicleController>(true);
}

void EmergencyThumb::OnEnable() {
    InteractiveToggleThumb::OnEnable();
    if (dt::VehicleController* c = car.get()) {
        // Remembers the car actually subscribed to: car is public and may point elsewhere by the
        // time OnDisable removes the listener.
        subscribed_ = c;
        listener_ = c->onIndicatorChanged.AddListener(
            [this](dt::IndicatorState state) { OnIndicatorChanged(state); });
    }
}

void EmergencyThumb::OnDisable() {
    if (dt::VehicleController* c = subscribed_.get()) c->onIndicatorChanged.RemoveListener(listener_);
    subscribed_.Reset();
    InteractiveToggleThumb::OnDisable();
}

void EmergencyThumb::OnIndicatorChanged(dt::IndicatorState state) {
    // Silently: the hazard toggle following the car must not switch the car's indicators.
    SetToggleSilently(state == dt::IndicatorState::All);
}

void EmergencyThumb::OnThumbCreated(dt::GameObject* element) {
    InteractiveToggleThumb::OnThumbCreated(element);
    dt::VehicleController* c = car.get();
    // The indicator may have changed while the thumb was hidden, so the car's state replaces the
    // stored one that the base call just restored. Without a car the toggle shows off.
    SetToggleSilently(c && c->indicator() == dt::IndicatorState::All);
}

void EmergencyThumb::OnToggleValueChanged(bool value) {
    // The car is switched last, so the listeners and the interaction run before this thumb sets
    // the indicator.
    InteractiveToggleThumb::OnToggleValueChanged(value);
    if (dt::VehicleController* c = car.get())
        c->SetIndicator(value ? dt::IndicatorState::All : dt::IndicatorState::Off);
}

}  // namespace drivetown
