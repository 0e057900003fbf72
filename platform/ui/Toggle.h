#pragma once
// Toggle: an on/off interface element, optionally one of a ToggleGroup in
// which at most one toggle is on. A click on it calls Press().
//
// SetIsOn and SetIsOnWithoutNotify change the value from code and ignore
// `interactable` and the group's allowSwitchOff; Press() is the player's
// click, which honours both. Whenever a toggle of a group turns on (by any of
// the three), the group switches the others off, each notifying its own
// listeners. NotifyValueChanged sends the change notification with the current
// value, changed or not (for listeners that must catch up).
//
// Graphics: the target graphic (Selectable) is the background, tinted by
// state; `graphic` is the check mark, hidden while the toggle is off.
//
// Limits: the group is held weakly; a destroyed group reads as none.
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Selectable.h"

namespace dt {

class ToggleGroup;

class Toggle : public Selectable {
public:
    bool isOn() const { return isOn_; }
    // Notifies onValueChanged when the value changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void NotifyValueChanged();
    // Flips the value, only while interactable and enabled on an active object.
    // An on toggle of a group that does not allow switching off stays on.
    void Press();

    ToggleGroup* group() const;
    // Leaves the previous group; nullptr leaves any group. An on toggle that
    // joins a group switches the group's other toggles off.
    void SetGroup(ToggleGroup* newGroup);

    Graphic* graphic() const;
    void SetGraphic(Graphic* checkMark);

    void OnPointerClick(const PointerEventData&) override { Press(); }
    void OnDestroy() override;

    Notification<bool> onValueChanged;

private:
    void Set(bool on, bool notify);
    void ShowCheckMark();

    bool isOn_ = false;
    // Held as its base: a Ref needs the complete class, and the group's header includes this one.
    Ref<Component> group_;
    Ref<Component> graphic_;
};

}  // namespace dt
