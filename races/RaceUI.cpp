#include "races/RaceUI.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/text/ChatSanitizer.h"
#include "missions/Mission.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/TextFormat.h"
#include "races/RaceCar.h"

namespace drivetown {

namespace {

constexpr float kMaxShownSeconds = 1'000'000'000.0f;
constexpr double kMaxDistance = 1'000'000'000.0;

// Whole seconds and thousandths of a lap time; 0 outside [0, 1e9).
std::int64_t LapSeconds(float seconds) {
    return seconds >= 0.0f && seconds < kMaxShownSeconds ? static_cast<std::int64_t>(seconds) : 0;
}

std::int64_t LapThousandths(float seconds) {
    if (!(seconds >= 0.0f && seconds < kMaxShownSeconds)) return 0;
    return static_cast<std::int64_t>(static_cast<double>(seconds) * 1000.0) % 1000;
}

void Write(const dt::Ref<dt::Text>& text, const std::string& value) {
    if (dt::Text* t = text.get()) t->SetText(value);
}

void Paint(const dt::Ref<dt::Text>& text, const dt::Vec4& color) {
    if (dt::Text* t = text.get()) t->color = color;
}

}  // namespace

RaceUI::RaceUI() : shownBestLap(std::numeric_limits<float>::quiet_NaN()) {}

std::int32_t RaceUI::GetDistanceKey(float distance) {
    if (std::isnan(distance)) return DISTANCE_KEY_NAN;
    const double d = std::clamp(static_cast<double>(distance), -kMaxDistance, kMaxDistance);
    if (d <= 200.0) return static_cast<std::int32_t>(std::trunc(d)) * 2;
    // Hundredths of a kilometre: d / 1000 * 100, taken as d / 10 so that a
    // half (1005 m) is exact and rounds away from zero.
    return static_cast<std::int32_t>(std::round(d / 10.0)) * 2 + 1;
}

std::string RaceUI::DistanceText(std::int32_t key) {
    if (key == DISTANCE_KEY_NAN) return "0m";
    if (key == DISTANCE_KEY_EMPTY) return {};
    if (key % 2 != 0) return dt::FormatText("{0:0.00}km", static_cast<double>(key - 1) / 2.0 / 100.0);
    return dt::FormatText("{0}m", key / 2);
}

void RaceUI::SetDistanceText(PlayerUI& row, std::int32_t key) {
    if (key == row.shownDistanceKey) return;
    row.shownDistanceKey = key;
    Write(row.distance, DistanceText(key));
}

void RaceUI::OnCreate() {
    OnlineMissionUI::OnCreate();
    leaderboard.clear();
    for (PlayerUI* row : gameObject()->GetComponentsInChildren<PlayerUI>(true)) leaderboard.emplace_back(row);
    if (GUIGroup* dialog = enterDialog.get()) dialog->gameObject()->SetActive(false);
}

void RaceUI::OnUpdateTimer(float current, float max) {
    const std::int64_t secs = LapSeconds(current);
    if (secs != shownTimerSeconds) {
        shownTimerSeconds = static_cast<int>(secs);
        Write(timer, dt::FormatText("{0}:{1:00}", secs / 60, secs % 60));
    }
    Write(timerMillsText, dt::FormatText(".{0:000}", LapThousandths(current)));
    const float best = max > 0.0f ? max : -1.0f;
    if (best == shownBestLap) return;
    shownBestLap = best;
    if (max > 0.0f) {
        const std::int64_t whole = LapSeconds(max);
        Write(bestLapText, dt::FormatText("{0}:{1:00}", whole / 60, whole % 60));
        Write(bestLapMillsText, dt::FormatText(".{0:000}", LapThousandths(max)));
    } else {
        Write(bestLapText, "-:-");
        Write(bestLapMillsText, "");
    }
}

void RaceUI::OnUpdateLap(int lap, int max) {
    shownLap_ = lap;
    shownLapCount_ = max;
    Write(lapText, dt::FormatText("{0} / {1}", lap, max));
}

void RaceUI::ResetCaches() {
    shownTimerSeconds = -1;
    shownBestLap = std::numeric_limits<float>::quiet_NaN();
    shownLap_ = shownLapCount_ = shownPlace_ = -1;
}

void RaceUI::AttachedMission_onMissionStageChanged(int stage, Mission* mission) {
    OnlineMissionUI::AttachedMission_onMissionStageChanged(stage, mission);
    const auto changed = static_cast<Mission::Stage>(stage);
    if (changed == Mission::Stage::COUNTDOWN || changed == Mission::Stage::PLAYING) {
        if (mission && dynamic_cast<RaceStandings*>(mission)) enteredRace_ = dt::Ref<dt::Component>(mission);
    } else if (changed == Mission::Stage::DISABLED && mission == enteredRace_.get()) {
        enteredRace_ = nullptr;
    }
    switch (changed) {
        case Mission::Stage::FINISHED:
            RefreshLeaderboard();
            StopLeaderboardUpdate();
            break;
        case Mission::Stage::PLAYING:
            ResetCaches();
            StartLeaderboardUpdate();
            break;
        case Mission::Stage::STARTED:
            ResetCaches();
            break;
        case Mission::Stage::DISABLED:
            HideRace();
            break;
        default:
            break;
    }
}

void RaceUI::HideRace() {
    // Left: nothing of the race stays on screen.
    StopLeaderboardUpdate();
    SetVisible(countdownUI, false);
    SetVisible(gameUI, false);
}

void RaceUI::OnLeaveRace() {
    RaceStandings* race = dynamic_cast<RaceStandings*>(enteredRace_.get());
    // The panel hears only the attached mission's stages.
    if (race && enteredRace_.get() != AttachedMission()) HideRace();
    if (!race) race = Race();
    enteredRace_ = nullptr;
    if (!race) {
        OnExitMission();
        return;
    }
    const bool leavesScene = race->LeavesScene();
    race->ExitRace();
    if (leavesScene) OnlineMissionUI::OnExitMission();
}

RaceStandings* RaceUI::Race() const {
    return dynamic_cast<RaceStandings*>(AttachedMission());
}

void RaceUI::StartLeaderboardUpdate() {
    StopLeaderboardUpdate();
    if (isActiveAndEnabled()) leaderboardLoop_ = StartRoutine(UpdateLeaderboard());
}

void RaceUI::StopLeaderboardUpdate() {
    StopRoutine(leaderboardLoop_);
}

dt::Routine RaceUI::UpdateLeaderboard() {
    for (;;) {
        co_await dt::WaitSeconds(LEADERBOARD_UI_UPDATE_TIME);
        RefreshLeaderboard();
    }
}

void RaceUI::RefreshLeaderboard() {
    const RaceStandings* race = Race();
    if (!race) return;
    const std::vector<dt::Ref<RaceCar>>& order = race->Standings();
    const RaceCar* own = race->StandingsPlayerCar();
    const float ownDistance = own ? own->GetTotalPassedDistance() : 0.0f;
    for (std::size_t i = 0; i < leaderboard.size(); ++i) {
        PlayerUI* row = leaderboard[i].get();
        if (!row) continue;
        const RaceCar* car = i < order.size() ? order[i].get() : nullptr;
        if (!car || !car->racer) {
            row->gameObject()->SetActive(false);
            continue;
        }
        const BaseRacer& racer = *car->racer;
        row->gameObject()->SetActive(true);
        if (dt::Image* picture = row->avatar.get()) {
            const dt::Sprite* shown = racer.GetAvatar() ? racer.GetAvatar() : &avatarPlaceholder;
            if (shown != row->shownAvatar) {
                row->shownAvatar = shown;
                picture->sprite = *shown;
            }
        }
        const std::string rawName = racer.GetName();
        if (!row->nameShown || rawName != row->shownRawName) {
            row->nameShown = true;
            row->shownRawName = rawName;
            Write(row->name, ChatSanitizer::SanitizeNickname(rawName));
        }
        if (dt::GameObject* marker = row->disconnected.get()) marker->SetActive(!racer.IsConnected());
        const int place = static_cast<int>(i) + 1;
        if (place != row->shownNumber) {
            row->shownNumber = place;
            Write(row->number, std::to_string(place));
        }
        const dt::Vec4& color = car->isPlayerCar ? playerColor : defaultColor;
        Paint(row->name, color);
        Paint(row->number, color);
        if (car->isPlayerCar) {
            SetDistanceText(*row, DISTANCE_KEY_EMPTY);
        } else {
            const float d = ownDistance - car->GetTotalPassedDistance();
            Paint(row->distance, d > 0.0f ? AHEAD_COLOR : BEHIND_COLOR);
            SetDistanceText(*row, GetDistanceKey(d));
        }
        if (dt::CanvasGroup* fade = row->group.get())
            fade->alpha = car->Finished ? 0.9f : (racer.IsConnected() ? 1.0f : 0.5f);
    }
    const int lap = race->CurrentLap(), laps = race->LapCount();
    if (lap > 0 && (lap != shownLap_ || laps != shownLapCount_)) OnUpdateLap(lap, laps);
    int ownPlace = -1;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i].get() == own) ownPlace = static_cast<int>(i) + 1;
    if (ownPlace > 0 && ownPlace != shownPlace_) {
        shownPlace_ = ownPlace;
        Write(placeText, dt::FormatText("{0} / {1}", ownPlace, static_cast<int>(order.size())));
    }
}

}  // namespace drivetown
