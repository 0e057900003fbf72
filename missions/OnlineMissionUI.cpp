/*
 * Switches the mission panel's groups as the attached mission changes stage and, on leaving, asks
 * for the exit scene through a global event. Each override runs the MissionUI version first and
 * then adds its own changes, so what it sets here comes last.
 */
#include "missions/OnlineMissionUI.h"

#include <string>

#include "core/events/GlobalEvents.h"
#include "core/scenes/SceneTransaction.h"
#include "missions/Mission.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

void OnlineMissionUI::OnCreate() {
    MissionUI::OnCreate();
    localization = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>();
    if (SceneTransaction::Instance().Get<bool>(SceneTransaction::ONLINE_TAG, forceShowOnlineUI))
        SetVisible(nicknameUI, true);
}

void OnlineMissionUI::OnExitMission() {
    MissionUI::OnExitMission();
    GlobalEvents::OnIntentToSwitchScene(EXIT_SCENE);
}

void OnlineMissionUI::AttachedMission_onMissionStageChanged(int stage, Mission* mission) {
    MissionUI::AttachedMission_onMissionStageChanged(stage, mission);
    // Stages other than these three leave the groups as the base handler set them.
    switch (static_cast<Mission::Stage>(stage)) {
        case Mission::Stage::DISABLED:
            SetVisible(finishUI, false);
            SetVisible(failUI, false);
            break;
        case Mission::Stage::COUNTDOWN:
            SetVisible(countdownUI, true);
            if (GUIGroup* game = gameUI.get()) game->gameObject()->SetActive(false);
            break;
        case Mission::Stage::PLAYING:
            SetVisible(countdownUI, false);
            SetVisible(gameUI, true);
            break;
        default:
            break;
    }
}

// A countdown from 3 reads 3, 2, 1, GO. The test covers values below zero too, so a late tick
// still shows GO.
void OnlineMissionUI::SetCountdown(int countDown) {
    if (dt::Text* text = countdownText.get())
        text->SetText(countDown <= 0 ? std::string("GO") : std::to_string(countDown));
}

}  // namespace drivetown
