#pragma once
// SettingsBehaviour: a widget of the settings panel that owns one stored
// choice. The panel asks every one of them, on creation and before it is ever
// shown, to apply its stored choice to the game, so the game runs with the
// player's settings even when the panel never opens.
#include "platform/engine/Component.h"

namespace drivetown {

class SettingsBehaviour : public dt::Component {
public:
    // Applies the stored choice (or its default) to the game.
    virtual void ApplySettings() = 0;
};

}  // namespace drivetown
