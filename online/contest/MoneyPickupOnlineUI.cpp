/*
 * Puts a running money contest on screen. Stage changes of the attached mission refresh the reward
 * range and toggle the countdown group, while the per-frame update polls the contest for the local
 * player's money and the score list. Both polls remember what they last wrote and touch a text
 * only when it differs. Without a started contest the per-frame part does nothing.
 */
#include "online/contest/MoneyPickupOnlineUI.h"

#include "core/events/GlobalEvents.h"
#include "core/scenes/SceneTransaction.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

void MoneyPickupOnlineUI::OnCreate() {
    MissionUI::OnCreate();
    if (SceneTransaction::Instance().Get<bool>(SceneTransaction::ONLINE_TAG, false) || forceShowOnlineUI)
        SetVisible(nicknameUI, true);
    ShowRange();
}

void MoneyPickupOnlineUI::OnExitMission() {
    MissionUI::OnExitMission();
    GlobalEvents::OnIntentToSwitchScene(exitScene);
}

void MoneyPickupOnlineUI::OnAttachedMissionChanged(Mission* newAttachedMission) {
    MissionUI::OnAttachedMissionChanged(newAttachedMission);
    if (auto* contest = dt::ComponentCast<MoneyPickupOnline>(newAttachedMission)) mission = contest;
    ShowRange();
}

void MoneyPickupOnlineUI::ShowRange() {
    const MoneyPickupOnline* contest = mission.get();
    if (!contest) return;
    if (dt::Text* text = reward.get()) text->SetText(dt::FormatText("0 - {0}", contest->MaxReward()));
}

void MoneyPickupOnlineUI::AttachedMission_onMissionStageChanged(int stage, Mission* attached) {
    MissionUI::AttachedMission_onMissionStageChanged(stage, attached);
    // The items are gathered when the mission is created, which may come after the attach.
    if (static_cast<Mission::Stage>(stage) == Mission::Stage::STARTED) ShowRange();
    // Runs on every stage change, so the line that shows the group on entering COUNTDOWN also
    // hides it on leaving.
    SetVisible(countDownUI, static_cast<Mission::Stage>(stage) == Mission::Stage::COUNTDOWN);
}

void MoneyPickupOnlineUI::SetCountdown(int countDown) {
    if (dt::Text* text = countDownText.get())
        text->SetText(countDown <= 0 ? std::string("GO") : std::to_string(countDown));
}

std::string MoneyPickupOnlineUI::ScoreText(const MoneyPickupOnline::Score& score) {
    return score.nickname + "  " + std::to_string(score.money);
}

void MoneyPickupOnlineUI::OnFrame() {
    const MoneyPickupOnline* contest = mission.get();
    if (!contest || !contest->Started()) return;
    // displayedReward starts at INT_MIN, so the first frame of a started contest writes the text
    // even for a reward of 0.
    if (contest->CurrentReward() != displayedReward) {
        displayedReward = contest->CurrentReward();
        if (dt::Text* text = currentRewardText.get()) text->SetText(std::to_string(displayedReward));
    }
    UpdateScores();
}

void MoneyPickupOnlineUI::UpdateScores() {
    // Scores() returns a fresh list with nickname strings; comparing versions first spares that on
    // unchanged frames. OnFrame has already checked that mission is set.
    if (shownVersion_ == mission->ScoresVersion()) return;
    shownVersion_ = mission->ScoresVersion();
    const std::vector<MoneyPickupOnline::Score> scores = mission->Scores();
    shownRows_.resize(scoreRows.size());
    for (std::size_t i = 0; i < scoreRows.size(); ++i) {
        dt::Text* row = scoreRows[i].get();
        if (!row) continue;
        const bool used = i < scores.size();
        std::string text = used ? ScoreText(scores[i]) : std::string();
        if (used && scores[i].local) text.insert(0, "* ");
        // A row never written holds no value, which differs even from an empty text. With 2
        // players and 4 rows, the last two rows therefore get past this check once, are hidden,
        // and are skipped from then on.
        if (text == shownRows_[i]) continue;
        shownRows_[i] = text;
        row->SetText(text);
        row->color = used && scores[i].local ? playerColor : defaultColor;
        row->gameObject()->SetActive(used);
    }
}

}  // namespace drivetown
