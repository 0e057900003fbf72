/*
 * Runs a mission's cycle on two flags: neither set means offered, started_ alone means running,
 * finished_ alone means closed. Methods change the flags first and then call
 * UpdateMissionObjects(), which switches objects and triggers to match. FinishMission() pays,
 * stamps the finish time and goes through DisableMission(), whose countdown returns the mission to
 * offered once the stored lock has run out. Concrete missions hook in through the virtual On...
 * methods. TimedMission adds a routine that counts missionTime down and finishes the mission
 * itself.
 */
#include "missions/Mission.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "city/daynight/Sun.h"
#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "core/prefs/ExtendedPrefs.h"
#include "core/state/GameState.h"
#include "core/state/GameTimer.h"
#include "core/text/ChatSanitizer.h"
#include "economy/PlayerMoney.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "missions/MissionUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/TextFormat.h"
#include "tuning/controller/TuningController.h"

namespace drivetown {

namespace {

// The sun's pitch for each forced time of day, in degrees (-90 night, 9 morning, 90 noon).
bool SunPitch(Mission::DayTime time, float& degrees) {
    switch (time) {
        case Mission::DayTime::NIGHT:
            degrees = -90.0f;
            return true;
        case Mission::DayTime::MORNING:
            degrees = 9.0f;
            return true;
        case Mission::DayTime::DAY:
            degrees = 90.0f;
            return true;
    }
    // Any other value leaves `degrees` untouched, and the caller then keeps the sun's rotation.
    return false;
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    // The builtin reports overflow instead of wrapping. Overflow needs both operands of the same
    // sign, so the sign of `b` alone tells which limit was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

}  // namespace

// ---- the engine's calls

void Mission::OnCreate() {
    money = dt::GameObject::FindFirst<PlayerMoney>();
    sun = dt::GameObject::FindFirst<Sun>(true);
}

void Mission::OnEnable() {
    // Rebuilt on every enable, so nothing is listed twice and objects added while the mission was
    // disabled are found.
    missionObjects.clear();
    // Inactive ones too: an ENABLE_OWNED object is off whenever the mission
    // does not run, and must still be found when the mission is enabled again.
    for (MissionObject* object : dt::GameObject::FindAll<MissionObject>(true))
        if (object->owner.get() == this && !object->any) missionObjects.emplace_back(object);
    missionTriggers.clear();
    for (MissionTrigger* trigger : gameObject()->GetComponentsInChildren<MissionTrigger>(true))
        missionTriggers.emplace_back(trigger);
    if (dt::GameObject* tutorial = firstTimeTutorial.get()) tutorial->SetActive(false);
    ShowMission();
}

void Mission::OnDisable() {
    StopAllRoutines();
    // The car can outlive the mission's enabled time, so the part listener is taken off here.
    FollowCarParts(false);
}

// ---- the cycle

void Mission::ShowMission() {
    Log("Show");
    StopAllRoutines();
    if (Available())
        ResetMission();
    else
        DisableMission();
    // DisableMission() has switched the START triggers off for a locked mission. They come back on
    // so that a player who enters still gets the panel with the remaining time.
    ShowStartTriggers();
}

void Mission::StartMission() {
    if (started_) {
        Log("Already running");
        return;
    }
    if (!Available()) {
        dt::Log::Warning("Mission [" + gameObject()->name() + "]: not started, locked for " +
                         std::to_string(TimeToUnlock() / GameTimer::kTicksPerSecond) + " s more");
        return;
    }
    // Returns before any flag changes, so the mission is still offered while the tutorial is up.
    // The tutorial's button calls StartMission() again, and that second pass gets through.
    if (ShowFirstTimeTutorial()) return;
    Log("Start");
    finished_ = false;
    started_ = true;
    success_ = false;
    dt::GameObject* car = PlayerCar::Car();
    CarTrunk = car ? car->GetComponentInChildren<TrunkController>(true) : nullptr;
    // Subscribed before OnMissionStart(), so part changes made there already reach the mission.
    FollowCarParts(true);
    if (applyDayTime) ApplyDayTime(dayTime);
    InitializeNetworkPlayer();
    // Needs the flags set above: it switches the FINISH triggers on and the START triggers off.
    UpdateMissionObjects();
    OnMissionStart();
    if (MissionUI* panel = ui.get()) panel->UpdateMissionUI();
    onStarted.Invoke(this);
    GlobalEvents::OnMissionStart(this);
    // Comes after the start notifications, so listeners of an instant mission still see a start
    // followed by a finish.
    if (type == Type::INSTANT) FinishMission(true);
}

void Mission::FinishMission(bool success) {
    // Only a running mission finishes: a second finish would pay again.
    if (!started_) {
        Log("Finish ignored: not running");
        return;
    }
    Log(success ? "Finish True" : "Finish False");
    // Raised while started_ is still true, unlike onFinished below, which comes after the mission
    // has been closed.
    onMissionFinish.Invoke();
    finished_ = true;
    started_ = false;
    success_ = success;
    FollowCarParts(false);
    UpdateMissionObjects();
    // The stamp must precede DisableMission(), which works out the lock from it. A failed mission
    // is stamped and locked too; just the reward depends on success.
    SetLastFinishedDate(GameTimer::Now());
    if (success) OnReward();
    if (applyDayTime) ResetDayTime();
    ClearTargets();
    OnMissionEnd(success);
    DisableMission();
    if (MissionUI* panel = ui.get()) panel->UpdateMissionUI();
    OnMissionStageChanged(Stage::FINISHED);
    onFinished.Invoke(this);
    GlobalEvents::OnMissionEnd(this, success);
    // DisableMission() switched the triggers off with everything else; as in ShowMission(), they
    // must be on for the lock time to be seen.
    ShowStartTriggers();
}

void Mission::ResetMission() {
    Log("Reset");
    finished_ = started_ = success_ = false;
    UpdateMissionObjects();
    // Lets alwaysShowTutorial bring the tutorial up again for the next start.
    tutorialShown = false;
    OnMissionReset();
}

void Mission::DisableMission() {
    Log("Disable");
    finished_ = true;
    started_ = false;
    UpdateMissionObjects();
    OnMissionDisable();
    // Such a mission goes straight back to offered, without a countdown.
    if (showAlways) {
        ResetMission();
        return;
    }
    // The old countdown is stopped first, so repeated calls do not leave several running side by
    // side.
    StopRoutine(lockCountdown_);
    lockCountdown_ = StartRoutine(
        LockCountdown(static_cast<float>(TimeToUnlock()) / static_cast<float>(GameTimer::kTicksPerSecond)));
}

void Mission::HideMission() {
    Log("Hide");
    // A countdown left running would offer the mission again while the other one runs.
    StopLockCountdown();
    finished_ = true;
    started_ = false;
    UpdateMissionObjects();
    OnMissionDisable();
}

dt::Routine Mission::LockCountdown(float seconds) {
    float remaining = seconds;
    // Zero still takes a round, so even a lock of 0 waits one interval before the reset. When the
    // wall clock ends the lock early, TimeToUnlock() gives 0, `remaining` becomes 0, and the round
    // after that takes it below zero and leaves the loop.
    while (remaining >= 0.0f) {
        co_await dt::WaitSeconds(TIMER_UPDATE_TIME);
        // The lock is kept against the wall clock: a clock that ran ahead of the
        // game's time (a pause, the device's clock set forward) ends it sooner,
        // and the game's own count keeps it from lasting longer.
        remaining =
            std::min(remaining - TIMER_UPDATE_TIME,
                     static_cast<float>(TimeToUnlock()) / static_cast<float>(GameTimer::kTicksPerSecond));
        MissionUI* panel = ui.get();
        if (panel && panel->AttachedMission() == this) panel->OnUpdateLockTimer(remaining);
    }
    ResetMission();
    if (MissionUI* panel = ui.get()) {
        MissionUI::SetVisible(panel->enterTimerUI, false);
        MissionUI::SetVisible(panel->enterUI, true);
    }
}

void Mission::UpdateMissionObjects() {
    for (const dt::Ref<MissionObject>& ref : missionObjects)
        if (MissionObject* object = ref.get()) ManageMissionObject(*object);
    for (const dt::Ref<MissionTrigger>& ref : missionTriggers)
        if (MissionTrigger* trigger = ref.get()) ManageMissionTrigger(*trigger);
}

void Mission::ManageMissionObject(MissionObject& object) {
    // Both are false for a closed mission, so its objects are off whatever their type.
    const bool running = started_ && !finished_;
    const bool offered = !started_ && !finished_;
    object.gameObject()->SetActive(object.type == MissionObject::MissionObjectType::ENABLE_OWNED ? running
                                                                                                 : offered);
}

void Mission::ManageMissionTrigger(MissionTrigger& trigger) {
    const bool running = started_ && !finished_;
    const bool offered = !started_ && !finished_;
    // FINISH triggers follow the running state; START and other types follow the offer.
    trigger.gameObject()->SetActive(trigger.type == MissionTrigger::FINISH ? running : offered);
}

void Mission::ShowStartTriggers() {
    for (const dt::Ref<MissionTrigger>& ref : missionTriggers)
        if (MissionTrigger* trigger = ref.get())
            if (trigger->type == MissionTrigger::START) trigger->gameObject()->SetActive(true);
}

// ---- what concrete missions may change

void Mission::OnPlayerCarPartStateChanged(CarPart*, bool) {}

void Mission::OnMissionStageChanged(Stage stage) {
    CurrentStage = stage;
    onMissionStageChanged.Invoke(stage, this);
}

namespace {

// The missions whose start volumes hold the player, in the order entered.
// Only the newest shows its offer, so two offers never stand one over the
// other; leaving it brings back the one before.
std::vector<dt::Ref<Mission>>& Offering() {
    // One list shared by all missions. It holds Refs because a mission may be destroyed while the
    // player stands in its volume.
    static std::vector<dt::Ref<Mission>> missions;
    return missions;
}

// Drops `mission`, and those gone since, from the list.
void Forget(std::vector<dt::Ref<Mission>>& offering, const Mission* mission) {
    std::erase_if(offering, [mission](const dt::Ref<Mission>& m) { return !m.get() || m.get() == mission; });
}

}  // namespace

void Mission::OnPlayerInMissionTrigger(MissionTriggerType triggerType, bool inTrigger) {
    MissionUI* panel = ui.get();
    if (!panel) return;
    std::vector<dt::Ref<Mission>>& offering = Offering();
    // Starting hides the START trigger, which reports the car leaving it: the
    // panel stays with the mission it runs, which offers nothing meanwhile.
    if (!inTrigger && triggerType == MissionTriggerType::START && started_) {
        Forget(offering, this);
        return;
    }
    // Triggers other than START just open or close the exit dialog and take no part in the list of
    // offers.
    if (triggerType != MissionTrigger::START) {
        panel->AttachMission(inTrigger ? this : nullptr);
        MissionUI::SetVisible(panel->exitDialog, inTrigger);
        return;
    }
    // Removing first keeps a mission from being listed twice when its trigger reports entering
    // again, and clears dead entries, so the loop below can use m.get() unchecked.
    Forget(offering, this);
    if (inTrigger) {
        // A panel shared with this mission is left alone, since ShowOffer() is about to fill it.
        for (const dt::Ref<Mission>& m : offering)
            if (MissionUI* other = m.get()->ui.get(); other && other != panel)
                MissionUI::SetVisible(other->enterDialog, false);
        offering.emplace_back(this);
    }
    ShowOffer(inTrigger);
    // Also covers leaving an older offer while a newer one is up: if both share a panel, the call
    // above has just cleared it, and this puts the newer offer back.
    if (!inTrigger && !offering.empty()) {
        Mission* previous = offering.back().get();
        if (!previous->started_) previous->ShowOffer(true);
    }
}

void Mission::ShowOffer(bool inTrigger) {
    MissionUI* panel = ui.get();
    if (!panel) return;
    panel->AttachMission(inTrigger ? this : nullptr);
    MissionUI::SetVisible(panel->enterDialog, inTrigger);
    if (inTrigger) {
        const bool available = Available();
        MissionUI::SetVisible(panel->enterUI, available);
        MissionUI::SetVisible(panel->enterTimerUI, !available);
    }
}

void Mission::ApplyDayTime(DayTime time) {
    Sun* light = sun.get();
    if (!light) return;
    // Saved before the pitch is changed, for ResetDayTime() to put back.
    originSunRotation = light->transform()->rotation();
    float pitch = 0.0f;
    if (SunPitch(time, pitch)) light->transform()->SetEulerAngles(dt::Vec3(pitch, 0.0f, 0.0f));
    // Called by hand so the new pitch takes effect before the component is disabled; it stays
    // disabled until ResetDayTime().
    light->UpdateSun();
    light->SetEnabled(false);
}

void Mission::ResetDayTime() {
    Sun* light = sun.get();
    if (!light) return;
    light->transform()->SetRotation(originSunRotation);
    light->SetEnabled(true);
}

bool Mission::ShowFirstTimeTutorial() {
    dt::GameObject* panel = firstTimeTutorial.get();
    // tutorialShown covers the current offer, the stored flag covers earlier ones.
    // alwaysShowTutorial overrides just the stored flag; if it overrode both, the tutorial's
    // button could not start the mission.
    const bool shown = (FirstTimeTutorialShown() && !alwaysShowTutorial) || tutorialShown;
    if (shown || !panel) {
        // The mission is about to start, so the button must not call StartMission() again later.
        if (dt::Button* button = tutorialButton_.get()) button->onClick.RemoveListener(tutorialListener_);
        tutorialButton_ = nullptr;
        return false;
    }
    Log("Show first time tutorial");
    panel->SetActive(true);
    if (!tutorialButton_.get()) {
        if (dt::Button* button = panel->GetComponentInChildren<dt::Button>()) {
            const dt::Ref<Mission> self(this);
            tutorialListener_ = button->onClick.AddListener([self] {
                if (Mission* mission = self.get()) mission->StartMission();
            });
            tutorialButton_ = button;
        }
    }
    // Marked as shown when it opens, not when its button is pressed, so a tutorial left unanswered
    // counts as seen.
    SetFirstTimeTutorialShown(true);
    tutorialShown = true;
    return true;
}

void Mission::ApplyTarget(dt::GameObject* target, std::string_view text, bool localized, bool multiple) {
    if (logs) Log("Applying target " + (target ? target->name() : std::string("null")));
    // Without `multiple` the newest marker makes room; older ones stay in the list.
    if (camTarget() && !multiple) SetCamTarget(nullptr);
    if (target) SetCamTarget(target->AddComponent<CameraTarget>());
    // With a null target this is the marker that is left after the removal, if there is one, and
    // it gets the new title.
    CameraTarget* newest = camTarget();
    if (!newest) return;
    if (CameraTargetController* marker = newest->controller.get())
        marker->SetTitle(newest->Localize(text, localized));
}

void Mission::InitializeNetworkPlayer() {
    PlayerHolder& player = CurrentPlayer();
    const std::string car = GameState::DefaultCar();
    // The fields are filled in first and saved together at the end.
    player.SetCar(car);
    player.SetNickname(ChatSanitizer::SanitizeNickname(GameState::Nickname()));
    // No games service signs a player in on this build: the id stays absent.
    player.SetGamesServiceID(std::string());
    player.SetTuningState(TuningController::GetTuningState(car).Serialize());
    player.Save();
}

// ---- targets

CameraTarget* Mission::camTarget() const {
    // Searched from the back, because newer markers are appended; markers destroyed elsewhere are
    // skipped.
    for (auto it = camTargets.rbegin(); it != camTargets.rend(); ++it)
        if (CameraTarget* target = it->get()) return target;
    return nullptr;
}

void Mission::SetCamTarget(CameraTarget* target) {
    // Null means "remove the newest". Dead entries are dropped first, so that back() is a living
    // marker and Destroy() gets a valid object.
    if (!target) {
        std::erase_if(camTargets, [](const dt::Ref<CameraTarget>& t) { return !t.get(); });
        if (camTargets.empty()) return;
        CameraTarget* newest = camTargets.back().get();
        camTargets.pop_back();
        dt::GameObject::Destroy(newest);
        return;
    }
    const bool listed = std::any_of(camTargets.begin(), camTargets.end(),
                                    [target](const dt::Ref<CameraTarget>& t) { return t.get() == target; });
    if (!listed) camTargets.emplace_back(target);
}

void Mission::ClearTargets() {
    for (const dt::Ref<CameraTarget>& ref : camTargets)
        if (CameraTarget* target = ref.get()) dt::GameObject::Destroy(target);
    camTargets.clear();
}

// ---- stored state

bool Mission::FirstTimeTutorialShown() const {
    // Nothing stored reads as -1 and so as not shown.
    return dt::Prefs::GetInt(TutorialPrefTag(), -1) == 1;
}

void Mission::SetFirstTimeTutorialShown(bool shown) {
    dt::Prefs::SetInt(TutorialPrefTag(), shown ? 1 : -1);
}

std::int64_t Mission::LastFinishedDate() const {
    // 0 stands for "not finished yet"; TimeToUnlock() takes it as no lock.
    return ExtendedPrefs::GetLong(FinishedDatePrefTag(), 0);
}

void Mission::SetLastFinishedDate(std::int64_t ticks) {
    ExtendedPrefs::SetLong(FinishedDatePrefTag(), ticks);
}

std::int64_t Mission::LockTicks() const {
    if (std::isnan(lockMinutesAfterComplete)) {
        dt::Log::Warning("Mission [" + gameObject()->name() + "]: a lock of NaN minutes counts as none");
        return 0;
    }
    // The product in single precision, as stored locks have always been counted.
    const float ticks = lockMinutesAfterComplete * static_cast<float>(TICKS_PER_MINUTE);
    // Converting a float outside the 64-bit range is undefined, so huge and infinite locks are cut
    // to the limit before the cast.
    constexpr float kLimit = 9.2e18f;  // below the 64-bit limit
    if (ticks >= kLimit) return static_cast<std::int64_t>(kLimit);
    if (ticks <= -kLimit) return -static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(ticks);
}

std::int64_t Mission::TimeToUnlock() {
    // Finished at tick 1000 with a lock of 600: at 1200 there are 400 left, at 1700 the sum is
    // -100 and becomes 0. If the clock is set back so that 5000 is stored and now is 2000, the
    // lock restarts at 600 instead of 3600.
    std::int64_t finished = LastFinishedDate();
    if (finished == 0) return 0;
    const std::int64_t now = GameTimer::Now();
    if (finished > now) {
        // Finished "in the future": the clock was set back since. Counting from
        // the stored time would lock the mission for as long as the clock went back.
        SetLastFinishedDate(now);
        finished = now;
    }
    // A capped lock added to the finish time can pass the 64-bit limit; saturating keeps that a
    // long lock instead of wrapping to a negative one.
    const std::int64_t left = SaturatingAdd(SaturatingAdd(finished, LockTicks()), -now);
    return std::max<std::int64_t>(left, 0);
}

// ---- helpers

void Mission::FollowCarParts(bool follow) {
    // Any old subscription goes first, so calling this twice does not deliver a part change twice,
    // and a changed player car is followed afresh.
    if (CarBehaviour* car = followedCar_.get()) car->onCarPartStateChanged.RemoveListener(carPartListener_);
    followedCar_ = nullptr;
    if (!follow) return;
    dt::GameObject* object = PlayerCar::Car();
    CarBehaviour* car = object ? object->GetComponent<CarBehaviour>() : nullptr;
    if (!car) return;
    const dt::Ref<Mission> self(this);
    carPartListener_ = car->onCarPartStateChanged.AddListener([self](CarPart* part, bool opened) {
        if (Mission* mission = self.get()) mission->OnPlayerCarPartStateChanged(part, opened);
    });
    followedCar_ = car;
}

void Mission::Log(std::string_view message) const {
    if (logs) dt::Log::Info(dt::FormatText("Mission [{0}] : {1}", gameObject()->name(), message));
}

// ---- TimedMission

void TimedMission::OnDisable() {
    // Must come before the base call: StopAllRoutines() would end the routine but leave
    // timerActive_ set and its listeners untold.
    StopMissionTimer();
    Mission::OnDisable();
}

void TimedMission::OnMissionStart() {
    // With startTimerAtStart off, the concrete mission has to call StartMissionTimer() itself.
    if (startTimerAtStart) StartMissionTimer();
}

void TimedMission::OnMissionEnd(bool) {
    StopMissionTimer();
}

void TimedMission::OnTimerUpdate(float time) {
    if (MissionUI* panel = ui.get()) panel->OnUpdateTimer(time, missionTime);
}

void TimedMission::StartMissionTimer() {
    // A second call while the timer runs is ignored, so it does not restart the count.
    if (timer_.IsRunning()) return;
    Log("Start mission timer");
    timer_ = StartRoutine(Timer());
    timerActive_ = true;
    onTimerActiveStateChanged.Invoke(true);
}

void TimedMission::StopMissionTimer() {
    Log("Stop mission timer");
    StopRoutine(timer_);
    // Stopping an idle timer raises nothing, so listeners get one `false` for each `true`.
    if (!timerActive_) return;
    timerActive_ = false;
    onTimerActiveStateChanged.Invoke(false);
}

dt::Routine TimedMission::Timer() {
    missionTimer_ = missionTime;
    // The first update comes a frame later, after StartMission() has finished setting up the
    // panel.
    co_await dt::NextFrame();
    // Zero is still shown. As an example, a missionTime of 2 with a step of 1 reports 2, 1 and 0,
    // then finishes at -1, three steps after the first report.
    while (missionTimer_ >= 0.0f) {
        OnTimerUpdate(missionTimer_);
        co_await dt::WaitSeconds(TIMER_UPDATE_TIME);
        missionTimer_ -= TIMER_UPDATE_TIME;
    }
    Log("Mission timer finished");
    // The handle is let go first, because FinishMission() leads to StopMissionTimer(), which would
    // otherwise stop the routine that is running this line. timerActive_ stays set, so that call
    // still raises the `false` notification.
    timer_.Reset();
    FinishMission(successAtTimerEnd);
}

const char* Mission::StageName(Stage stage) {
    switch (stage) {
        case Mission::Stage::DISABLED:
            return "DISABLED";
        case Mission::Stage::STARTED:
            return "STARTED";
        case Mission::Stage::CONNECTED:
            return "CONNECTED";
        case Mission::Stage::COUNTDOWN:
            return "COUNTDOWN";
        case Mission::Stage::PLAYING:
            return "PLAYING";
        case Mission::Stage::FINISHED:
            return "FINISHED";
    }
    // Reached just by a value outside the named stages, such as one cast from an integer.
    return "?";
}

}  // namespace drivetown
