#pragma once
// The smallest settings panel the look controls listen to: one object holding
// the panel and its inverse-look switch, without a screen group or widgets.
#include "platform/engine/GameObject.h"
#include "ui/settings/GameSettings.h"
#include "ui/settings/SettingsToggle.h"

using namespace drivetown;

inline GameSettings* InverseLookPanel() {
    dt::GameObject* panel = dt::GameObject::Create("Settings");
    auto* inverse = panel->AddComponent<SettingsToggle>();
    inverse->prefsTag = "inverse_look";
    auto* settings = panel->AddComponent<GameSettings>();
    settings->inverse = inverse;
    return settings;
}
