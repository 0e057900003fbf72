#pragma once
// LevelSelection: the level-selection screen. One LevelSelectionToggle per
// level sits below it; picking one makes the start button usable, and the
// start button (bound in scene data) calls LoadSelectedLevel.
//
// Each time the screen is enabled every toggle below it (inactive ones too) is
// switched off and the start button is made non-interactive; the last
// selection is remembered until another level is picked.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Button.h"

namespace drivetown {

class LevelSelection : public dt::Component {
public:
    void OnEnable() override;

    // The scene transaction key of the game mode a level starts in the scene
    // (the online race in the city, say); absent for the scene's own play.
    static constexpr std::string_view MODE_TAG = "mode";

    void OnLevelSelected(std::int32_t level, bool online, std::string mode = {});
    // After one frame: clears the SceneTransaction, leaves "online" (and the
    // mode, when the level has one) in it and changes to the selected level
    // through the preloader.
    void LoadSelectedLevel();

    dt::Ref<dt::Button> startButton;
    std::int32_t SelectedLevel = 0;
    bool Online = false;
    std::string Mode;

private:
    dt::Routine LoadAfterAFrame();
};

}  // namespace drivetown
