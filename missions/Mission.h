#pragma once
// Mission: the base of every job in the city. One life cycle for all of them:
//
//   Offered  (not Started, not Finished): START triggers and DISABLE_OWNED objects shown
//   Running  (Started): FINISH triggers, ENABLE_OWNED objects and the main panel shown
//   Locked   (Finished, after a finish or while the lock lasts): START triggers only
//   Hidden   (Finished, while another main or side mission runs): nothing owned
//
// Entering a START trigger attaches the mission to its panel (MissionUI),
// which offers the start button or, while locked, the lock timer. StartMission
// runs it; FinishMission(success) ends it, pays OnReward on success, stores
// the finish time under "<missionID>_finished" (GameTimer ticks) and locks it
// for lockMinutesAfterComplete, counted from that stored time against the
// wall clock, so the lock survives restarts. A showAlways mission is offered
// again at once.
//
// Mended, compared with the plain description of the cycle:
//   - StartMission refuses a mission that is not Available or already runs;
//     FinishMission ignores one that does not run, so a reward is never paid
//     twice (two finish calls, a finish after a give-up).
//   - HideMission stops the lock countdown: a hidden mission does not come
//     back while another one runs. ShowMission starts it again.
//   - A stored finish time later than now (the clock was set forward and back)
//     is taken as now and stored so, so the lock never lasts longer than
//     lockMinutesAfterComplete.
//   - The lock countdown also reads the wall clock at every step: a clock
//     that ran ahead of the game's time ends the lock then, not when the
//     game's own count of it would.
//   - A lock that is not a number counts as no lock (logged); lock arithmetic
//     saturates instead of overflowing on a damaged stored time.
//
// TimedMission adds a countdown of missionTime seconds in 0.5 s steps of game
// time; running out finishes the mission with successAtTimerEnd.
//
// Limits: main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "city/daynight/Sun.h"
#include "economy/PlayerMoney.h"
#include "interaction/devices/Trunk.h"
#include "map/CameraTarget.h"
#include "missions/MissionUI.h"
#include "online/MatchmakerBehaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Button.h"
#include "vehicle/parts/CarBehaviour.h"

namespace drivetown {

class MissionObject;
class MissionTrigger;

// The kinds of a mission's trigger (MissionTrigger::Type).
enum class MissionTriggerType : std::int32_t { START = 0, FINISH = 1 };

class Mission : public MatchmakerBehaviour {
public:
    enum class Stage : std::int32_t {
        DISABLED = 0,
        STARTED = 1,
        CONNECTED = 2,
        COUNTDOWN = 3,
        PLAYING = 4,
        FINISHED = 5
    };
    // The stage's name as the log writes it ("COUNTDOWN").
    static const char* StageName(Stage stage);
    enum class DayTime : std::int32_t { NIGHT = 0, MORNING = 1, DAY = 2 };
    enum class Type : std::int32_t { MAIN = 0, SIDE = 1, INSTANT = 2 };

    static constexpr float TIMER_UPDATE_TIME = 0.5f;
    static constexpr std::int64_t TICKS_PER_MINUTE = 600'000'000;

    explicit Mission(dt::NetClient* client = nullptr) : MatchmakerBehaviour(client) {}

    bool logs = false;
    std::string missionID = "ID";
    bool showAlways = false;
    Type type = Type::MAIN;
    bool isOnlineMission = false;
    DayTime dayTime = DayTime::DAY;
    bool applyDayTime = false;
    bool alwaysShowTutorial = false;
    dt::Ref<dt::GameObject> firstTimeTutorial;
    dt::Notification<> onMissionFinish;
    float lockMinutesAfterComplete = 30.0f;
    dt::Ref<MissionUI> ui;
    dt::Ref<TrunkController> CarTrunk;
    dt::Ref<PlayerMoney> money;
    dt::Ref<Sun> sun;
    std::vector<dt::Ref<MissionObject>> missionObjects;
    std::vector<dt::Ref<MissionTrigger>> missionTriggers;
    Stage CurrentStage = Stage::DISABLED;
    dt::Notification<Mission*> onStarted;
    dt::Notification<Mission*> onFinished;
    dt::Notification<Stage, Mission*> onMissionStageChanged;
    std::vector<dt::Ref<CameraTarget>> camTargets;
    dt::Quat originSunRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool tutorialShown = false;

    bool Started() const { return started_; }
    bool Finished() const { return finished_; }
    bool Success() const { return success_; }

    // --- the engine's calls
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    // --- what concrete missions may change
    virtual void OnPlayerCarPartStateChanged(CarPart* part, bool isOpened);
    virtual void OnMissionStageChanged(Stage stage);
    virtual void OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger);
    virtual void ApplyDayTime(DayTime time);
    virtual void ResetDayTime();
    virtual bool ShowFirstTimeTutorial();
    virtual void ApplyTarget(dt::GameObject* target, std::string_view text, bool localized, bool multiple);
    virtual void InitializeNetworkPlayer();
    virtual void ManageMissionObject(MissionObject& object);
    virtual void ManageMissionTrigger(MissionTrigger& trigger);
    virtual void ShowStartTriggers();
    virtual void OnMissionStart() = 0;
    virtual void OnMissionEnd(bool success) = 0;
    virtual void OnReward() = 0;
    virtual void OnMissionReset() = 0;
    virtual void OnMissionDisable() = 0;

    // --- the cycle
    void StartMission();
    void FinishMission(bool success);
    void ResetMission();
    void DisableMission();
    void HideMission();
    void ShowMission();
    void UpdateMissionObjects();
    void ClearTargets();
    void Log(std::string_view message) const;

    CameraTarget* camTarget() const;
    // None removes (and destroys) the newest target; a new one is appended.
    void SetCamTarget(CameraTarget* target);

    std::string FinishedDatePrefTag() const { return missionID + "_finished"; }
    std::string TutorialPrefTag() const { return missionID + "_tutorial"; }
    bool FirstTimeTutorialShown() const;
    void SetFirstTimeTutorialShown(bool shown);
    std::int64_t LastFinishedDate() const;
    void SetLastFinishedDate(std::int64_t ticks);
    // Ticks until the mission is offered again; never negative and never more
    // than the lock itself.
    std::int64_t TimeToUnlock();
    bool Available() { return showAlways || TimeToUnlock() <= 0; }
    // Whether the lock countdown runs.
    bool IsLockCountdownRunning() const { return lockCountdown_.IsRunning(); }

protected:
    // Stops the lock countdown only (concrete missions keep their own routines).
    void StopLockCountdown() { StopRoutine(lockCountdown_); }

private:
    dt::Routine LockCountdown(float seconds);
    std::int64_t LockTicks() const;
    void FollowCarParts(bool follow);
    // Attaches the panel and shows or hides the offer of the start volume.
    void ShowOffer(bool inTrigger);

    bool started_ = false;
    bool finished_ = false;
    bool success_ = false;
    dt::RoutineHandle lockCountdown_;
    dt::Ref<CarBehaviour> followedCar_;
    dt::Notification<CarPart*, bool>::ListenerId carPartListener_ = 0;
    dt::Ref<dt::Button> tutorialButton_;
    dt::Notification<>::ListenerId tutorialListener_ = 0;
};

class TimedMission : public Mission {
public:
    static constexpr float TIMER_UPDATE_TIME = 0.5f;

    using Mission::Mission;

    float missionTime = 300.0f;
    bool startTimerAtStart = true;
    bool successAtTimerEnd = false;
    dt::Notification<bool> onTimerActiveStateChanged;

    bool IsTimerActive() const { return timerActive_; }
    float MissionTimer() const { return missionTimer_; }

    void OnDisable() override;
    void OnMissionStart() override;
    void OnMissionEnd(bool success) override;
    virtual void OnTimerUpdate(float time);
    virtual void StartMissionTimer();
    virtual void StopMissionTimer();

private:
    dt::Routine Timer();

    bool timerActive_ = false;
    float missionTimer_ = 0.0f;
    dt::RoutineHandle timer_;
};

}  // namespace drivetown
