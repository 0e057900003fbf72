#pragma once
// LevelSelectionToggle: one level entry of the level-selection screen, on an
// object with a dt::Toggle below the LevelSelection. From its creation on it
// listens to that toggle: turning on selects its level; turning off does
// nothing, so the last selection stays.
#include <cstdint>
#include <string>

#include "core/scenes/LevelSelection.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Toggle.h"

namespace drivetown {

class LevelSelectionToggle : public dt::Component {
public:
    void OnCreate() override;
    void OnDestroy() override;

    std::int32_t level = 0;  // build index of the level's scene
    bool online = false;
    std::string mode;                   // the game mode it starts in the scene, if any
    dt::Ref<LevelSelection> selection;  // found among the ancestors on creation

private:
    void OnToggleChanged(bool on);

    dt::Ref<dt::Toggle> toggle_;
    dt::Notification<bool>::ListenerId listener_ = 0;
};

}  // namespace drivetown
