#pragma once
// ToggleGroup: keeps at most one of its toggles on. Toggles join with
// Toggle::SetGroup; the group holds them weakly.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Toggle.h"

namespace dt {

class ToggleGroup : public Component {
public:
    bool AnyTogglesOn() const;
    // Switches every toggle of the group off, each notifying its listeners.
    void SetAllTogglesOff();
    // The live toggles of the group, in the order they joined.
    std::vector<Toggle*> toggles() const;

    // When false, the player cannot click the group's on toggle off (code still can).
    bool allowSwitchOff = false;

private:
    friend class Toggle;
    void Register(Toggle* toggle);
    void Unregister(Toggle* toggle);
    // `on` turned on: every other toggle goes off.
    void ToggleTurnedOn(Toggle* on);

    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace dt
