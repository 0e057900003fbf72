/*
 * Carries the chosen toggle between sessions as an index in the preferences. OnCreate gathers the
 * toggles, OnEnable applies the stored index and OnDisable stores the current one, with clamping
 * on both reading and writing.
 */
#include "ui/ToggleGroupSelection.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

int ToggleGroupSelection::Clamp(int index) const {
    const int last = static_cast<int>(toggles.size()) - 1;
    // With 3 toggles, 5 becomes 2 and -1 becomes 0. The empty case is separate because std::clamp
    // needs a lower bound no greater than the upper.
    return last < 0 ? 0 : std::clamp(index, 0, last);
}

int ToggleGroupSelection::SelectedToggle() const {
    return Clamp(dt::Prefs::GetInt(prefsTag, 0));
}

void ToggleGroupSelection::SetSelectedToggle(int index) {
    dt::Prefs::SetInt(prefsTag, Clamp(index));
}

void ToggleGroupSelection::OnCreate() {
    toggles.clear();
    for (dt::Toggle* toggle : gameObject()->GetComponentsInChildren<dt::Toggle>())
        toggles.emplace_back(toggle);
    // Gives each toggle's listeners an initial "off" before OnEnable applies the stored choice.
    for (const dt::Ref<dt::Toggle>& toggle : toggles)
        if (toggle) toggle->onValueChanged.Invoke(false);
}

void ToggleGroupSelection::OnEnable() {
    const int selected = SelectedToggle();
    for (int i = 0; i < static_cast<int>(toggles.size()); ++i)
        if (dt::Toggle* toggle = toggles[static_cast<std::size_t>(i)].get()) toggle->SetIsOn(i == selected);
}

void ToggleGroupSelection::OnDisable() {
    for (int i = 0; i < static_cast<int>(toggles.size()); ++i) {
        const dt::Toggle* toggle = toggles[static_cast<std::size_t>(i)].get();
        if (toggle && toggle->isOn()) {
            SetSelectedToggle(i);
            return;
        }
    }
}

}  // namespace drivetown
