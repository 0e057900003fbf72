#pragma once
// Toggle: an on/off interface element, optionally one of a ToggleGroup in
// which at most one toggle is on.
//
// SetIsOn and SetIsOnWithoutNotify change the value from code and ignore
// `interactable` and the group's allowSwitchOff; Press() is the player's
// click, which honours both. Whenever a toggle of a group turns on (by any of
// the three), the group switches the others off, each notifying its own
// listeners.
//
// Limits: the group is held weakly; a destroyed group reads as none.
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"

namespace dt {

class ToggleGroup;

class Toggle : public Component {
public:
    bool isOn() const { return isOn_; }
    // Notifies onValueChanged when the value changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    // Flips the value, only while interactable and enabled on an active object.
    // An on toggle of a group that does not allow switching off stays on.
    void Press();

    ToggleGroup* group() const;
    // Leaves the previous group; nullptr leaves any group. An on toggle that
    // joins a group switches the group's other toggles off.
    void SetGroup(ToggleGroup* newGroup);

    void OnDestroy() override;

    bool interactable = true;
    Notification<bool> onValueChanged;

private:
    void Set(bool on, bool notify);

    bool isOn_ = false;
    // Held as its base: a Ref needs the complete class, and the group's header includes this one.
    Ref<Component> group_;
};

}  // namespace dt
