#pragma once
// MoneyPickupOnlineUI: the contest's screen. Its reward text shows the range
// "0 - {0}" (the most money the items hold); while the contest runs the
// current-reward text shows the money the local player has taken, the score
// rows list every player of the room by actor number with the money each has
// taken (the local player's row in playerColor), and the countdown group is
// shown exactly in the countdown. The nickname dialog is shown on creation
// when the scene was entered for online play.
//
// Texts are rewritten only when what they show changes; the score rows are
// read again only when the contest says its scores may have changed.
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "missions/MissionUI.h"
#include "online/contest/MoneyPickupOnline.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Text.h"
#include "ui/GUIGroup.h"

namespace drivetown {

class MoneyPickupOnlineUI : public MissionUI {
public:
    dt::Ref<GUIGroup> countDownUI, nicknameUI;
    dt::Ref<dt::Text> countDownText, currentRewardText;
    dt::Ref<MoneyPickupOnline> mission;
    std::int32_t displayedReward = INT_MIN;
    // One text per row of the score list, top first; rows without a player are hidden.
    std::vector<dt::Ref<dt::Text>> scoreRows;
    dt::Vec4 defaultColor{1.0f, 1.0f, 1.0f, 1.0f};
    dt::Vec4 playerColor{0.0f, 1.0f, 0.0f, 1.0f};
    // Shows the nickname dialog on creation whatever the scene transaction says.
    bool forceShowOnlineUI = false;
    // The build index the leave button asks for (the scene builder gives the menu's).
    int exitScene = 0;

    void OnCreate() override;
    void OnFrame() override;
    // Gives the contest up as the mission panel does, then asks for exitScene.
    void OnExitMission() override;
    void OnAttachedMissionChanged(Mission* newAttachedMission) override;
    void AttachedMission_onMissionStageChanged(int stage, Mission* attached) override;

    // "GO" at zero and below, the number otherwise.
    void SetCountdown(int countDown);
    // The row text of one player: "<nickname>  <money>".
    static std::string ScoreText(const MoneyPickupOnline::Score& score);

private:
    void ShowRange();
    void UpdateScores();

    // What each row shows; none until it is first written.
    std::vector<std::optional<std::string>> shownRows_;
    // The contest's scores version the rows show (none before the first).
    std::optional<std::uint64_t> shownVersion_;
};

}  // namespace drivetown
