/*
 * Passes the switching-on of one toggle to the level selection above it, handing over the level,
 * online flag and mode set on this component.
 */
#include "core/scenes/LevelSelectionToggle.h"

#include "platform/engine/GameObject.h"

namespace drivetown {

void LevelSelectionToggle::OnCreate() {
    selection = gameObject()->GetComponentInParent<LevelSelection>(true);
    toggle_ = gameObject()->GetComponent<dt::Toggle>();
    if (dt::Toggle* toggle = toggle_.get())
        listener_ = toggle->onValueChanged.AddListener([this](bool on) { OnToggleChanged(on); });
}

void LevelSelectionToggle::OnDestroy() {
    // The listener captures this, so it must not outlive the component.
    if (dt::Toggle* toggle = toggle_.get()) toggle->onValueChanged.RemoveListener(listener_);
}

void LevelSelectionToggle::OnToggleChanged(bool on) {
    if (!on) return;
    if (LevelSelection* s = selection.get()) s->OnLevelSelected(level, online, mode);
}

}  // namespace drivetown
