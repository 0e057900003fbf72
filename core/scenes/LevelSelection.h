#pragma once
// LevelSelection: the level-selection screen. One LevelSelectionToggle per
// level sits below it; picking one makes the start button usable, and the
// start button (bound in scene data) calls LoadSelectedLevel.
//
// Each time the screen is enabled every toggle below it (inactive ones too) is
// switched off and the start button is made non-interactive; the last
// selection is remembered until another level is picked.
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Button.h"

namespace drivetown {

class LevelSelection : public dt::Component {
public:
    void OnEnable() override;

    void OnLevelSelected(std::int32_t level, bool online);
    // After one frame: clears the SceneTransaction, leaves "online" in it and
    // changes to the selected level through the preloader.
    void LoadSelectedLevel();

    dt::Ref<dt::Button> startButton;
    std::int32_t SelectedLevel = 0;
    bool Online = false;

private:
    dt::Routine LoadAfterAFrame();
};

}  // namespace drivetown
