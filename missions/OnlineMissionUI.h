#pragma once
// OnlineMissionUI: the panel part shared by the missions that run a countdown
// before the game (the races, the online modes). It holds the countdown group
// with its text, the in-game group, the nickname dialog, the picture shown for
// a racer without an avatar and the colours of other players' and the local
// player's rows.
//
// On creation the nickname dialog is shown when the scene was entered online
// (the scene transaction's "online" flag, forceShowOnlineUI when absent).
// It follows the attached mission's stage after the mission panel's own
// handling: DISABLED hides the finish and fail panels, COUNTDOWN shows the
// countdown and takes the game group off, PLAYING hides the countdown and
// shows the game group. Leaving (OnExitMission) gives the mission up as the
// mission panel does, then asks for the menu scene.
#include "localization/LocalizationManager.h"
#include "missions/MissionUI.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "ui/GUIGroup.h"

namespace drivetown {

class OnlineMissionUI : public MissionUI {
public:
    // The scene the leave button asks for: the city, played alone.
    static constexpr int EXIT_SCENE = 1;

    bool forceShowOnlineUI = false;
    dt::Ref<GUIGroup> countdownUI, gameUI, nicknameUI;
    dt::Ref<dt::Text> countdownText;
    dt::Sprite avatarPlaceholder;
    dt::Vec4 defaultColor{1.0f, 1.0f, 1.0f, 1.0f};
    dt::Vec4 playerColor{0.0f, 1.0f, 0.0f, 1.0f};
    // The scene's text localization manager, found on creation (may be absent).
    dt::Ref<Lexicor::TextLocalizationManager> localization;

    void OnCreate() override;
    void OnExitMission() override;
    void AttachedMission_onMissionStageChanged(int stage, Mission* mission) override;

    // The countdown text: "GO" at zero and below, the number otherwise.
    void SetCountdown(int countDown);
};

}  // namespace drivetown
