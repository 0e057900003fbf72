#pragma once
// RaceUI: the race panel. Over the countdown panel it shows the lap timer
// with its thousandths, the best lap ("-:-" while there is none), the lap
// counter ("2 / 3"), the player's place ("1 / 8") and the leaderboard rows (PlayerUI): place, picture (the
// placeholder for a racer without one), name, connection and the distance of
// every other car to the player's (green while the player is ahead, red
// otherwise; the player's own row shows none). The rows and the lap counter
// follow the attached race 30 times a second while it is PLAYING.
//
// Distances are shown by key: even keys are whole metres x 2 (up to 200 m),
// odd keys hundredths of a kilometre x 2 + 1; a text is rewritten only when
// its key changes, so a steady leaderboard rebuilds no text. Kilometres are
// worked out in floating point ("1.23km", not "1.00km").
//
// Once the race is left (DISABLED) the countdown and game groups go too.
//
// The give-up button (OnExitMission) fails a running race; the leave control
// (OnLeaveRace) takes the player out of the race, and out of the scene too
// when the race says so (online).
#include <cstdint>
#include <string>
#include <vector>

#include "missions/OnlineMissionUI.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Text.h"
#include "races/PlayerUI.h"
#include "races/RaceStandings.h"

namespace drivetown {

class RaceUI : public OnlineMissionUI {
public:
    static constexpr float LEADERBOARD_UI_UPDATE_TIME = 1.0f / 30.0f;
    static constexpr std::int32_t DISTANCE_KEY_NONE = PlayerUI::DISTANCE_KEY_NONE;
    static constexpr std::int32_t DISTANCE_KEY_EMPTY = -2147483647 - 1;
    static constexpr std::int32_t DISTANCE_KEY_NAN = -2147483647;
    static inline const dt::Vec4 AHEAD_COLOR{0.0f, 1.0f, 0.0f, 1.0f};
    static inline const dt::Vec4 BEHIND_COLOR{1.0f, 0.0f, 0.0f, 1.0f};

    dt::Ref<dt::Text> timerMillsText, bestLapText, bestLapMillsText, lapText, placeText;
    std::vector<dt::Ref<PlayerUI>> leaderboard;
    int shownTimerSeconds = -1;
    float shownBestLap = 0.0f;  // not a number until something is shown

    RaceUI();

    static std::int32_t GetDistanceKey(float distance);
    static void SetDistanceText(PlayerUI& row, std::int32_t key);
    // The texts of a distance key ("150m", "1.23km", "" or "0m").
    static std::string DistanceText(std::int32_t key);

    void OnCreate() override;
    void OnUpdateTimer(float current, float max) override;
    void AttachedMission_onMissionStageChanged(int stage, Mission* mission) override;
    void OnUpdateLap(int lap, int max);
    // The leave control.
    void OnLeaveRace();

    void StartLeaderboardUpdate();
    void StopLeaderboardUpdate();
    // One refresh of the rows and the lap counter from the attached race.
    void RefreshLeaderboard();

protected:
    virtual dt::Routine UpdateLeaderboard();

private:
    RaceStandings* Race() const;
    void ResetCaches();
    void HideRace();

    dt::RoutineHandle leaderboardLoop_;
    // The race the player entered. Once it has finished, the panel may attach
    // to another race's offer (a start lot can lie on this race's course), and
    // leaving must still leave the race the player is in.
    dt::Ref<dt::Component> enteredRace_;
    int shownLap_ = -1, shownLapCount_ = -1, shownPlace_ = -1;
};

}  // namespace drivetown
