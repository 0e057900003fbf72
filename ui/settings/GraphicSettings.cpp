/*
 * Ties a row of quality toggles to the engine's quality level. Enabling shows the present level
 * and then starts listening, and a toggle switched on sets the level equal to its index.
 */
#include "ui/settings/GraphicSettings.h"

#include <algorithm>

#include "core/events/GlobalEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/render/RenderSettings.h"

namespace drivetown {

void GraphicSettings::SetQualitySettings(int quality) {
    dt::QualitySettings::SetQualityLevel(quality);
    // Read back from the engine, so listeners get the level in force and not the requested number.
    GlobalEvents::OnQualitylevelChanged(dt::QualitySettings::GetQualityLevel());
}

void GraphicSettings::OnCreate() {
    if (!toggles.empty()) return;
    for (dt::Toggle* toggle : gameObject()->GetComponentsInChildren<dt::Toggle>(true))
        toggles.push_back(toggle);
}

void GraphicSettings::OnEnable() {
    if (!toggles.empty()) {
        // Three toggles and level 5 give index 2.
        const int shown =
            std::min(dt::QualitySettings::GetQualityLevel(), static_cast<int>(toggles.size()) - 1);
        // Done before the listeners below exist, so showing the level does not set it again.
        if (dt::Toggle* toggle = toggles[static_cast<std::size_t>(std::max(shown, 0))].get())
            toggle->SetIsOn(true);
    }
    listeners_.clear();
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        dt::Toggle* toggle = toggles[i].get();
        // A missing toggle stores 0, which keeps both lists index for index for OnDisable.
        listeners_.push_back(toggle ? toggle->onValueChanged.AddListener([this, i](bool on) {
            if (on) SetQualitySettings(static_cast<int>(i));
        })
                                    : 0);
    }
}

void GraphicSettings::OnDisable() {
    for (std::size_t i = 0; i < listeners_.size() && i < toggles.size(); ++i)
        if (dt::Toggle* toggle = toggles[i].get()) toggle->onValueChanged.RemoveListener(listeners_[i]);
    listeners_.clear();
}

}  // namespace drivetown
