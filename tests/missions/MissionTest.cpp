// The mission cycle on a small scene: a paying timed mission with owned
// objects and triggers, its panel, the manager and the stored lock.
#include "missions/Mission.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "city/daynight/Sun.h"
#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "core/prefs/ExtendedPrefs.h"
#include "core/state/GameState.h"
#include "core/state/GameTimer.h"
#include "core/text/ChatSanitizer.h"
#include "map/CameraTarget.h"
#include "missions/MissionManager.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "missions/MissionUI.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Light.h"
#include "platform/ui/Button.h"
#include "platform/vehicle/VehicleController.h"
#include "tuning/controller/TuningController.h"

using namespace drivetown;

namespace {

// Also used as the fixed physics step, so that engine frames and physics steps have the same
// length.
constexpr float kFrame = 1.0f / 64.0f;
constexpr std::int64_t kMinute = GameTimer::kTicksPerMinute;
// Trigger masks are built as 1u << kCarLayer, so a test car must be put on this layer for the
// triggers to take notice of it.
constexpr int kCarLayer = 9;
// A lock as the mission counts it: minutes times ticks in single precision.
constexpr std::int64_t Lock(float minutes) {
    // The single precision matters: 30 minutes comes out as 17,999,998,976 ticks, 1,024 fewer than
    // 18,000,000,000, because a float cannot hold the exact product. Comparing a lock with 30 *
    // kMinute would therefore fail by those 1,024 ticks.
    return static_cast<std::int64_t>(minutes * 600'000'000.0f);
}

// A timed mission that pays a fixed sum and counts its rewards, so a test can tell a payment made
// twice from one made once. The start and end hooks pass straight on to TimedMission, which keeps
// its timer working.
class PayingMission : public TimedMission {
public:
    int reward = 250;
    int rewards = 0, resets = 0, disables = 0;
    void OnMissionStart() override { TimedMission::OnMissionStart(); }
    void OnMissionEnd(bool success) override { TimedMission::OnMissionEnd(success); }
    void OnReward() override {
        ++rewards;
        // The account may be missing, in which case the reward is counted but nothing is paid.
        if (PlayerMoney* account = money.get()) account->AddMoney(reward);
    }
    void OnMissionReset() override { ++resets; }
    void OnMissionDisable() override { ++disables; }
};

// Runs missions with a wall clock and a game clock that move apart. Advance and SetNow move only
// the wall clock, from which the stored finish is reckoned; Frames and Seconds move only game
// time, which drives the timers. This lets a test play a pause, a restart or a changed system
// clock. The start and end events of every mission land in `events` as short texts, in the order
// they were raised.
class MissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset comes first because it clears the events and the engine; the account and the two
        // subscriptions made below would be lost if it came after them.
        Reset();
        SetNow(GameTimer::ToTicks(std::chrono::sys_days{std::chrono::year{2026} / 6 / 1}));
        account = dt::GameObject::Create("Money")->AddComponent<PlayerMoney>();
        account->withSound = false;
        GlobalEvents::onMissionStart.Subscribe(GlobalEvents::GlobalDelegate<Mission*>::Callable(
            &events, [this](Mission* m) { events.push_back("start " + m->missionID); }));
        // The success flag becomes the last word, so one comparison of strings checks the mission,
        // the order and the result together.
        GlobalEvents::onMissionEnd.Subscribe(
            GlobalEvents::GlobalDelegate<Mission*, bool>::Callable(&events, [this](Mission* m, bool ok) {
                events.push_back("end " + m->missionID + (ok ? " ok" : " failed"));
            }));
    }
    void TearDown() override {
        // The subscribed callbacks and the clock source both hold `this`, so both are dropped
        // before the fixture goes.
        Reset();
        dt::Clock::SetSource({});
    }
    // These states are shared by the whole process, so each one left out would leak from one test
    // into the next: a stored finish, for instance, would leave a mission of the same id locked.
    static void Reset() {
        dt::Engine::Instance().ResetForTests();
        dt::PhysicsSystem::Instance().ResetForTests();
        dt::Time::SetFixedDeltaTime(kFrame);
        dt::Prefs::Reset();
        GameTimer::ResetForTests();
        GlobalEvents::ResetForTests();
        PlayerCar::ResetForTests();
        MatchmakerBehaviour::ResetForTests();
    }
    // Moves the wall clock and runs no frame, as if the game had been paused for that long.
    void Advance(std::int64_t ticks) { SetNow(now + ticks); }
    void SetNow(std::int64_t ticks) {
        now = ticks;
        dt::Clock::SetSource([this] {
            return std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::duration<std::int64_t, std::ratio<1, GameTimer::kTicksPerSecond>>(
                        now - GameTimer::kUnixEpochTicks)));
        });
    }
    static void Frames(int n) { dt::Engine::Instance().RunFrames(n, kFrame); }
    // Rounds to the nearest frame: 1.6 s is 102.4 frames and runs 102.
    static void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }

    // Plain pointers into the scene, owning nothing. The triggers are children of the mission's
    // object and go with it; `shown` and `offer` have no parent and stay when the mission is
    // destroyed.
    struct Built {
        PayingMission* mission;
        dt::GameObject* shown;  // ENABLE_OWNED
        dt::GameObject* offer;  // DISABLE_OWNED
        MissionTrigger* start;
        MissionTrigger* finish;
    };
    // A mission with one owned object of each kind, a START and a FINISH
    // trigger (20 m boxes), built inactive and then switched on.
    Built Make(const std::string& id, Mission::Type type = Mission::Type::MAIN, MissionUI* panel = nullptr,
               dt::Vec3 at = dt::Vec3(0.0f)) {
        dt::GameObject* root = dt::GameObject::Create(id);
        // The id, type and panel, the owned objects and the triggers are all in place before the
        // mission is switched on, so its first look at the stored finish uses the right id and its
        // first show or hide reaches every object.
        root->SetActive(false);
        root->transform()->SetPosition(at);
        Built b{};
        b.mission = root->AddComponent<PayingMission>();
        b.mission->missionID = id;
        b.mission->type = type;
        b.mission->ui = panel;
        const auto owned = [&](const char* name, MissionObject::MissionObjectType kind) {
            dt::GameObject* o = dt::GameObject::Create(name);
            auto* mo = o->AddComponent<MissionObject>();
            // The owned objects are tied to the mission by this reference alone, not by their
            // place in the scene.
            mo->owner = b.mission;
            mo->type = kind;
            return o;
        };
        b.shown = owned("Shown", MissionObject::MissionObjectType::ENABLE_OWNED);
        b.offer = owned("Offer", MissionObject::MissionObjectType::DISABLE_OWNED);
        const auto trigger = [&](MissionTrigger::Type kind) {
            dt::GameObject* o =
                dt::GameObject::Create(kind == MissionTrigger::START ? "Start" : "Finish", root->transform());
            // The box reaches 10 m from its centre to each side. Both triggers sit at the
            // mission's own position, so they cover the same space and only the one that is
            // switched on counts.
            o->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(20.0f));
            auto* t = o->AddComponent<MissionTrigger>();
            t->type = kind;
            t->mask = 1u << kCarLayer;
            return t;
        };
        b.start = trigger(MissionTrigger::START);
        b.finish = trigger(MissionTrigger::FINISH);
        root->SetActive(true);
        return b;
    }
    // Builds a panel with every group the tests look at, inactive until all are set. Fading is
    // off, so a group's active flag tells at once whether it is shown.
    static MissionUI* MakePanel() {
        dt::GameObject* root = dt::GameObject::Create("Panel");
        root->SetActive(false);
        auto* panel = root->AddComponent<MissionUI>();
        const auto group = [root](const char* name) {
            auto* g = dt::GameObject::Create(name, root->transform())->AddComponent<GUIGroup>();
            g->fade = false;
            return g;
        };
        panel->enterDialog = group("Enter");
        panel->enterUI = group("EnterStart");
        panel->enterTimerUI = group("EnterLocked");
        panel->mainUI = group("Main");
        panel->finishUI = group("Finished");
        panel->failUI = group("Failed");
        panel->timerUI = group("Timer");
        panel->timer = dt::GameObject::Create("TimerText", root->transform())->AddComponent<dt::Text>();
        panel->lockTimerText =
            dt::GameObject::Create("LockText", root->transform())->AddComponent<dt::Text>();
        root->SetActive(true);
        return panel;
    }
    // Reads the object's own flag, not that of its parents, and takes an unset reference as not
    // shown.
    static bool Shown(const dt::Ref<GUIGroup>& g) { return g.get() && g->gameObject()->activeSelf(); }

    std::int64_t now = 0;
    PlayerMoney* account = nullptr;
    std::vector<std::string> events;
};

TEST_F(MissionTest, ASuccessPaysOnceStoresTheFinishAndLocksTheMissionWithItsStartTriggerShown) {
    Built b = Make("delivery");
    EXPECT_TRUE(b.mission->Available());
    EXPECT_TRUE(b.offer->activeSelf());
    EXPECT_FALSE(b.shown->activeSelf());
    EXPECT_TRUE(b.start->gameObject()->activeSelf());
    EXPECT_FALSE(b.finish->gameObject()->activeSelf());

    // Starting swaps both pairs: the offer and the start trigger go, the owned object and the
    // finish trigger come.
    b.mission->StartMission();
    EXPECT_TRUE(b.mission->Started());
    EXPECT_TRUE(b.mission->IsTimerActive());
    EXPECT_TRUE(b.shown->activeSelf());
    EXPECT_FALSE(b.offer->activeSelf());
    EXPECT_TRUE(b.finish->gameObject()->activeSelf());
    EXPECT_FALSE(b.start->gameObject()->activeSelf());

    b.mission->FinishMission(true);
    b.mission->FinishMission(true);  // a second finish (two triggers in one step) pays nothing
    EXPECT_EQ(account->Money(), 250);
    EXPECT_EQ(b.mission->rewards, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"start delivery", "end delivery ok"}));
    // The stored value is the wall-clock time of the finish in ticks. The lock is worked out from
    // it later, so it outlives the mission object.
    EXPECT_EQ(ExtendedPrefs::GetLong("delivery_finished"), now) << "the id itself makes the key";
    EXPECT_FALSE(b.mission->IsTimerActive());
    EXPECT_TRUE(b.mission->Finished());
    EXPECT_FALSE(b.mission->Available());
    // The clock has not moved since the finish, so the whole 30-minute lock is left.
    EXPECT_EQ(b.mission->TimeToUnlock(), Lock(30));
    EXPECT_TRUE(b.mission->IsLockCountdownRunning());
    EXPECT_TRUE(b.start->gameObject()->activeSelf()) << "a locked mission keeps its start trigger";
    EXPECT_FALSE(b.offer->activeSelf());
    EXPECT_FALSE(b.shown->activeSelf());

    b.mission->StartMission();  // locked: refused
    EXPECT_FALSE(b.mission->Started());
    // The refused start must leave nothing to finish, or a locked mission could pay again.
    b.mission->FinishMission(true);
    EXPECT_EQ(account->Money(), 250);
}

TEST_F(MissionTest, AGiveUpPaysNothingAndAFinishAfterItIsIgnored) {
    MissionUI* panel = MakePanel();
    Built b = Make("give_up", Mission::Type::MAIN, panel);
    panel->AttachMission(b.mission);
    // The mission is started and given up through the panel's own handlers, so the way from the
    // panel to the mission is tested too.
    panel->OnStartMission();
    EXPECT_TRUE(Shown(panel->mainUI));
    panel->OnExitMission();
    // Giving up has already ended the mission, so this late success may neither pay nor turn the
    // failure panel into the finish panel.
    b.mission->FinishMission(true);
    EXPECT_EQ(account->Money(), 0);
    EXPECT_TRUE(Shown(panel->failUI));
    EXPECT_FALSE(Shown(panel->finishUI));
    EXPECT_FALSE(Shown(panel->mainUI));
    EXPECT_EQ(events.back(), "end give_up failed");
    EXPECT_FALSE(b.mission->Available()) << "a failure locks like a success";
}

TEST_F(MissionTest, TheTimerCountsDownInHalfSecondsAndRunningOutIsAFailure) {
    MissionUI* panel = MakePanel();
    Built b = Make("timed", Mission::Type::MAIN, panel);
    // Set before the start, when the countdown takes its length from it.
    b.mission->missionTime = 2.0f;
    panel->AttachMission(b.mission);
    b.mission->StartMission();
    EXPECT_TRUE(Shown(panel->timerUI));
    Frames(1);
    EXPECT_EQ(panel->timer->text(), "0:02");
    Seconds(1.0);
    EXPECT_EQ(panel->timer->text(), "0:01");
    EXPECT_TRUE(b.mission->Started());
    // The run is 1 + 64 + 102 = 167 frames, about 2.61 s in all. That lies past the 2.0 s limit
    // and the half second for which 0:00 stays on view, which end at 2.5 s or 160 frames.
    Seconds(1.6);  // 0:00 shown, then half a second more
    EXPECT_FALSE(b.mission->Started());
    EXPECT_FALSE(b.mission->Success());
    EXPECT_FALSE(Shown(panel->timerUI));
    EXPECT_EQ(account->Money(), 0);
    EXPECT_EQ(events.back(), "end timed failed");
}

TEST_F(MissionTest, TheLockCountsDownOnTheAttachedPanelSurvivesARestartAndThenOffersTheMissionAgain) {
    // Stored before Make, because the mission looks for an earlier finish when it is switched on.
    // Ten minutes of the lock are used up, so twenty are left.
    ExtendedPrefs::SetLong("locked_job_finished", now - 10 * kMinute);
    MissionUI* panel = MakePanel();
    Built b = Make("locked_job", Mission::Type::MAIN, panel);
    EXPECT_FALSE(b.mission->Available());
    EXPECT_EQ(b.mission->TimeToUnlock(), Lock(30) - 10 * kMinute);
    // A locked mission still opens its dialog when the player drives in, but with the time left in
    // place of the start button.
    b.mission->OnPlayerInMissionTrigger(MissionTrigger::START, true);
    EXPECT_TRUE(Shown(panel->enterDialog));
    EXPECT_TRUE(Shown(panel->enterTimerUI));
    EXPECT_FALSE(Shown(panel->enterUI));
    Seconds(0.5);
    EXPECT_EQ(panel->lockTimerText->text(), "19:59");

    // A new run: the stored finish alone keeps the lock.
    dt::GameObject::Destroy(b.mission->gameObject());
    Frames(1);
    Advance(19 * kMinute);
    // 10 + 19 minutes have passed since the stored finish, so the new object must come up locked
    // with one minute to go.
    Built again = Make("locked_job", Mission::Type::MAIN, panel);
    EXPECT_EQ(again.mission->TimeToUnlock(), Lock(30) - 29 * kMinute);
    EXPECT_FALSE(again.offer->activeSelf());
    // The wall clock stands still during these frames, so here the countdown in game time alone
    // ends the last minute.
    Seconds(61.0);
    EXPECT_TRUE(again.offer->activeSelf()) << "offered once the countdown is over";
    EXPECT_FALSE(again.mission->Finished());
}

TEST_F(MissionTest, AWallClockRunAheadOfTheGameEndsTheLockWithinASecondButNotBeforeItsTime) {
    MissionUI* panel = MakePanel();
    Built b = Make("ahead", Mission::Type::MAIN, panel);
    // Attaches the panel to this mission, which the checks of its texts and groups further down
    // depend on.
    b.mission->OnPlayerInMissionTrigger(MissionTrigger::START, true);
    b.mission->StartMission();
    b.mission->FinishMission(true);
    Seconds(0.5);
    EXPECT_EQ(panel->lockTimerText->text(), "29:59");

    // The game paused, the wall clock going on: 29 minutes later it is still
    // locked, and the panel shows what is left of the lock by the wall clock.
    Advance(29 * kMinute);
    // Only about two seconds of game time have gone by, so a countdown in game time alone would
    // still show over 29 minutes. The mission has to look at the wall clock again within this
    // second.
    Seconds(1.0);
    EXPECT_TRUE(b.mission->Finished());
    EXPECT_FALSE(b.offer->activeSelf());
    const std::string left = panel->lockTimerText->text();
    // Two values are allowed because the check may fall anywhere within the second that was run.
    EXPECT_TRUE(left == "0:59" || left == "0:58") << left;

    // Exactly 30 minutes since the finish, which is just past the lock because Lock(30) is 1,024
    // ticks short of that.
    Advance(kMinute);
    Seconds(1.0);
    EXPECT_FALSE(b.mission->Finished()) << "offered once the wall clock passes the lock";
    EXPECT_TRUE(b.offer->activeSelf());
    EXPECT_TRUE(Shown(panel->enterUI));
    EXPECT_FALSE(Shown(panel->enterTimerUI));
    // The lock ending must not pay a second time: the balance is still that of the one finish.
    EXPECT_EQ(account->Money(), 250);
}

TEST_F(MissionTest, AClockSetForwardThenBackLocksNoLongerThanTheLock) {
    const std::int64_t real = now;
    // The mission is finished while the clock is a year ahead, so the stored finish lies in the
    // future once the clock is put right.
    SetNow(real + 365LL * 24 * 60 * kMinute);
    Built b = Make("clock");
    b.mission->StartMission();
    b.mission->FinishMission(true);
    SetNow(real);
    // Plain subtraction would give a wait of a year and 30 minutes; the time left is held to the
    // length of one lock.
    EXPECT_EQ(b.mission->TimeToUnlock(), Lock(30));
    SetNow(real + 30 * kMinute);
    EXPECT_TRUE(b.mission->Available());
}

TEST_F(MissionTest, AShowAlwaysMissionIsOfferedAgainAtOnceAndAnInstantOnePaysInOneStep) {
    Built always = Make("always");
    always.mission->showAlways = true;
    always.mission->StartMission();
    always.mission->FinishMission(true);
    // With showAlways there is no lock, so the mission is neither finished nor counting down and
    // its offer is back at once.
    EXPECT_FALSE(always.mission->Finished());
    EXPECT_TRUE(always.offer->activeSelf());
    EXPECT_FALSE(always.mission->IsLockCountdownRunning());

    Built instant = Make("instant", Mission::Type::INSTANT);
    instant.mission->StartMission();
    // 250 from the first mission and 250 from this one. The instant mission starts, pays and ends
    // inside StartMission, and afterwards it is locked like the others.
    EXPECT_EQ(account->Money(), 500);
    EXPECT_TRUE(instant.mission->Finished());
    EXPECT_FALSE(instant.mission->Available());
    EXPECT_EQ(events,
              (std::vector<std::string>{"start always", "end always ok", "start instant", "end instant ok"}));
}

TEST_F(MissionTest, WhileAMainMissionRunsTheOthersStayHiddenEvenWhenTheirLockRunsOut) {
    ExtendedPrefs::SetLong("side_job_finished", now - 29 * kMinute);  // one minute of lock left
    Built side = Make("side_job", Mission::Type::SIDE);
    Built instant = Make("tip", Mission::Type::INSTANT);
    Built main = Make("main_job");
    dt::GameObject* global = dt::GameObject::Create("Traffic");
    // Marked `any` and given no owner, so the object follows whichever main mission is running.
    global->AddComponent<MissionObject>()->any = true;
    dt::GameObject* onlineToo = dt::GameObject::Create("Pickups");
    auto* keep = onlineToo->AddComponent<MissionObject>();
    keep->any = true;
    keep->supportOnline = true;
    auto* manager = dt::GameObject::Create("Missions")->AddComponent<MissionManager>();
    EXPECT_EQ(MissionManager::Instance(), manager);

    main.mission->StartMission();
    EXPECT_EQ(manager->activeMission.get(), main.mission);
    // The countdown is stopped while the side job is hidden; otherwise its end would put the offer
    // back on the map in the middle of the main mission.
    EXPECT_FALSE(side.mission->IsLockCountdownRunning());
    EXPECT_FALSE(side.start->gameObject()->activeSelf());
    EXPECT_TRUE(instant.offer->activeSelf()) << "an instant mission is never hidden";
    EXPECT_FALSE(global->activeSelf());
    EXPECT_FALSE(onlineToo->activeSelf()) << "offline, every global object goes";
    // Both clocks are taken past the minute that was left, 70 s of game time and two minutes of
    // wall time, so neither of them may bring the side job back.
    Seconds(70.0);
    Advance(2 * kMinute);
    EXPECT_TRUE(side.mission->Finished()) << "its lock ran out while hidden: still hidden";
    EXPECT_FALSE(side.offer->activeSelf());

    main.mission->FinishMission(true);
    EXPECT_EQ(manager->activeMission.get(), nullptr);
    // The end of the main mission is the moment at which the side job's lock is looked at again;
    // it has run out by now, so the job is offered straight away.
    EXPECT_TRUE(side.offer->activeSelf());
    EXPECT_FALSE(side.mission->Finished());
    EXPECT_TRUE(global->activeSelf());

    main.mission->isOnlineMission = true;
    main.mission->showAlways = true;
    // The finish just stored would keep the main mission locked. Zero stands for no finish, and
    // ResetMission then makes it ready to start again.
    ExtendedPrefs::SetLong("main_job_finished", 0);
    main.mission->ResetMission();
    main.mission->StartMission();
    EXPECT_FALSE(global->activeSelf());
    EXPECT_TRUE(onlineToo->activeSelf()) << "kept for an online mission";
}

TEST_F(MissionTest, TheFinishTriggerWaitsForTheCarToStopEvenWhenItBacksThroughFast) {
    // This test needs real trigger contacts, so the physics is installed. Gravity is off because
    // there is no ground to hold the car.
    dt::PhysicsSystem::Install();
    dt::Physics::SetGravity(dt::Vec3(0.0f));
    Built b = Make("stop_here", Mission::Type::MAIN, nullptr, dt::Vec3(0.0f, 0.0f, 0.0f));
    b.mission->StartMission();
    dt::GameObject* car = dt::GameObject::Create("Car");
    car->SetLayer(kCarLayer);
    // The car is 4.2 m long, so from z = 9 it spans 6.9 to 11.1 and lies across the edge of the
    // box at 10. At 3 m/s it moves about 4.5 m in 1.5 s, which brings it wholly inside.
    car->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 9.0f));
    auto* body = car->AddComponent<dt::Rigidbody>();
    car->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(1.8f, 1.4f, 4.2f));
    auto* controller = car->AddComponent<dt::VehicleController>();
    body->SetVelocity(dt::Vec3(0.0f, 0.0f, -3.0f));  // backing up at about 11 km/h
    Seconds(1.5);                                    // the finish trigger is armed and reports the car inside
    // 3 m/s is 10.8 km/h. The reported speed has to be positive although the car goes backwards; a
    // negative one would pass for slow enough and finish the mission at once.
    ASSERT_GT(controller->speed(), 5.0f);
    EXPECT_TRUE(b.mission->Started()) << "not finished while moving";
    body->SetVelocity(dt::Vec3(0.0f));
    // The car is already inside and does not enter again, so the trigger has to keep checking a
    // car that stays in it.
    Seconds(0.3);
    EXPECT_FALSE(b.mission->Started());
    EXPECT_EQ(account->Money(), 250);
}

TEST_F(MissionTest, LeavingTheStartTriggerWhileTheMissionRunsKeepsThePanelOnIt) {
    MissionUI* panel = MakePanel();
    Built b = Make("panel_stays", Mission::Type::MAIN, panel);
    b.mission->OnPlayerInMissionTrigger(MissionTrigger::START, true);
    b.mission->StartMission();
    // Starting switched the start trigger off, which reports the car leaving it.
    b.mission->OnPlayerInMissionTrigger(MissionTrigger::START, false);
    EXPECT_EQ(panel->AttachedMission(), b.mission);
    EXPECT_TRUE(Shown(panel->mainUI));
    EXPECT_TRUE(Shown(panel->timerUI));
    b.mission->FinishMission(true);
    EXPECT_TRUE(Shown(panel->finishUI));
    // The same call as before, but now the mission has ended, so the panel lets go of it.
    b.mission->OnPlayerInMissionTrigger(MissionTrigger::START, false);
    EXPECT_EQ(panel->AttachedMission(), nullptr) << "a leave of a mission that does not run detaches";
}

// Two jobs' start volumes overlap: only the offer entered last is on screen,
// and leaving it brings back the other's.
TEST_F(MissionTest, OnlyTheNewestOfferShowsAndLeavingItBringsBackTheOneBefore) {
    // Each mission has its own panel, so hiding one offer and showing the other involves two
    // panels and not two texts on one.
    MissionUI* first = MakePanel();
    MissionUI* second = MakePanel();
    Built a = Make("first_job", Mission::Type::MAIN, first);
    Built b = Make("second_job", Mission::Type::SIDE, second);
    a.mission->OnPlayerInMissionTrigger(MissionTrigger::START, true);
    EXPECT_TRUE(Shown(first->enterDialog));
    b.mission->OnPlayerInMissionTrigger(MissionTrigger::START, true);
    EXPECT_FALSE(Shown(first->enterDialog));
    EXPECT_TRUE(Shown(second->enterDialog));
    // The player is still inside the first job's volume, so its offer comes back without a new
    // enter report.
    b.mission->OnPlayerInMissionTrigger(MissionTrigger::START, false);
    EXPECT_FALSE(Shown(second->enterDialog));
    EXPECT_TRUE(Shown(first->enterDialog));
    EXPECT_EQ(first->AttachedMission(), a.mission);
    a.mission->OnPlayerInMissionTrigger(MissionTrigger::START, false);
    EXPECT_FALSE(Shown(first->enterDialog));

    // A job started from its offer offers nothing when another's is left later.
    a.mission->OnPlayerInMissionTrigger(MissionTrigger::START, true);
    a.mission->StartMission();
    a.mission->OnPlayerInMissionTrigger(MissionTrigger::START, false);
    a.mission->FinishMission(true);
    b.mission->OnPlayerInMissionTrigger(MissionTrigger::START, true);
    b.mission->OnPlayerInMissionTrigger(MissionTrigger::START, false);
    EXPECT_FALSE(Shown(first->enterDialog));
}

TEST_F(MissionTest, AForcedTimeOfDayHoldsTheSunWhileTheMissionRunsAndGivesItBackAfter) {
    dt::GameObject* sunObject = dt::GameObject::Create("Sun");
    // A slanted sun, so that being forced straight up or down is a change the test can see.
    sunObject->transform()->SetEulerAngles(dt::Vec3(45.0f, 35.0f, 0.0f));
    sunObject->AddComponent<dt::Light>();
    Sun* sun = sunObject->AddComponent<Sun>();
    // Gives the sun its first frame before its rotation is noted down.
    Frames(1);
    Built b = Make("night_job");
    b.mission->applyDayTime = true;
    b.mission->dayTime = Mission::DayTime::NIGHT;
    const dt::Quat before = sunObject->transform()->rotation();
    // The mission switches the Sun component off as well as turning the light; left on, it could
    // go on moving the light during the mission.
    b.mission->StartMission();
    EXPECT_FALSE(sun->enabled());
    EXPECT_NEAR(std::abs(sunObject->transform()->forward().y), 1.0f, 1e-3f) << "straight up or down";
    const dt::Quat held = sunObject->transform()->rotation();
    Seconds(2.0);
    EXPECT_EQ(sunObject->transform()->rotation(), held) << "the time of day stands still";
    // Ended as a failure on purpose: the sun must be given back however the mission ends. No frame
    // runs before the check, so the rotation must match the earlier one exactly.
    b.mission->FinishMission(false);
    EXPECT_TRUE(sun->enabled());
    EXPECT_EQ(sunObject->transform()->rotation(), before);
}

TEST_F(MissionTest, EveryStartFillsTheLocalPlayersRecord) {
    // Car and nickname are set before the start, because the player's record is filled from them
    // at that moment.
    GameState::SetDefaultCar("pickup");
    GameState::SetNickname("  Road  Runner  ");
    Built b = Make("record");
    b.mission->StartMission();
    const PlayerHolder& player = MatchmakerBehaviour::CurrentPlayer();
    EXPECT_EQ(player.carId, "pickup");
    // The expected text is taken from the sanitizer itself, so this checks that the name passes
    // through it and not what its rules are.
    EXPECT_EQ(player.nickname, ChatSanitizer::SanitizeNickname("  Road  Runner  "));
    EXPECT_EQ(player.tuningState, TuningController::GetTuningState("pickup").Serialize());
    // Without this, two empty strings would satisfy the comparison above.
    EXPECT_FALSE(player.tuningState.empty());
    EXPECT_TRUE(player.gamesServiceId.empty()) << "nobody is signed in";
}

TEST_F(MissionTest, TheFirstTimeTutorialComesBeforeTheVeryFirstStartOnlyAndItsButtonStarts) {
    // The button sits on a child, so the mission has to search the panel's children to hook it up.
    const auto tutorial = [] {
        dt::GameObject* panel = dt::GameObject::Create("Tutorial");
        dt::GameObject::Create("Go", panel->transform())->AddComponent<dt::Button>();
        return panel;
    };
    Built b = Make("taught");
    // Without a lock, the second start below can only be held back by the tutorial, which is what
    // the test is after.
    b.mission->showAlways = true;
    b.mission->firstTimeTutorial = tutorial();
    // The tutorial was given to the mission after Make had switched it on, so it is switched off
    // and on again to take note of the panel.
    b.mission->gameObject()->SetActive(false);
    b.mission->gameObject()->SetActive(true);  // hides the panel, as when the scene starts
    EXPECT_FALSE(b.mission->firstTimeTutorial->activeSelf());
    b.mission->StartMission();
    EXPECT_FALSE(b.mission->Started());
    EXPECT_TRUE(b.mission->firstTimeTutorial->activeSelf());
    // The mark is stored when the panel is shown, not when its button is pressed, so a player who
    // quits at the tutorial does not see it again.
    EXPECT_EQ(dt::Prefs::GetInt("taught_tutorial"), 1);
    b.mission->firstTimeTutorial->GetComponentInChildren<dt::Button>()->Press();
    EXPECT_TRUE(b.mission->Started());
    b.mission->FinishMission(true);
    b.mission->StartMission();
    EXPECT_TRUE(b.mission->Started()) << "shown once per device";
    b.mission->FinishMission(true);
    // Two finished runs at 250 each; the start that only showed the tutorial pays nothing.
    EXPECT_EQ(account->Money(), 500);

    Built always = Make("taught_always");
    always.mission->showAlways = true;
    always.mission->alwaysShowTutorial = true;
    always.mission->firstTimeTutorial = tutorial();
    // Two rounds, because the first start would show the tutorial even without alwaysShowTutorial.
    for (int round = 0; round < 2; ++round) {
        always.mission->StartMission();
        EXPECT_FALSE(always.mission->Started()) << round;
        always.mission->firstTimeTutorial->GetComponentInChildren<dt::Button>()->Press();
        EXPECT_TRUE(always.mission->Started()) << round;
        always.mission->FinishMission(true);
    }
}

TEST_F(MissionTest, ATargetIsReplacedUnlessSeveralAreAskedForAndEveryOneGoesWithTheFinish) {
    auto* manager = dt::GameObject::Create("Markers")->AddComponent<CameraTargetManager>();
    // The manager makes its markers from this template, so it needs a controller with a title
    // text, which is read back below.
    manager->targetTemplate =
        dt::Template{"Marker", [](dt::Transform* parent) {
                         dt::GameObject* o = dt::GameObject::Create("Marker", parent);
                         o->AddComponent<CameraTargetController>()->titleText =
                             dt::GameObject::Create("Title", o->transform())->AddComponent<dt::Text>();
                         return o;
                     }};
    Built b = Make("targets");
    b.mission->StartMission();
    dt::GameObject* first = dt::GameObject::Create("First");
    dt::GameObject* second = dt::GameObject::Create("Second");
    // The last argument says whether the target joins those already set. With false, the second
    // call takes the first target away.
    b.mission->ApplyTarget(first, "Go here", false, false);
    b.mission->ApplyTarget(second, "Then here", false, false);
    // The replaced component is gone from its object only after a frame has run.
    Frames(1);
    EXPECT_EQ(first->GetComponent<CameraTarget>(), nullptr) << "replaced";
    ASSERT_NE(b.mission->camTarget(), nullptr);
    EXPECT_EQ(b.mission->camTarget()->controller->Title(), "Then here");
    // With true, the target on `second` stays, and both the mission and the manager hold two.
    b.mission->ApplyTarget(first, "And here", false, true);
    EXPECT_EQ(b.mission->camTargets.size(), 2u);
    EXPECT_EQ(manager->activeTargets.size(), 2u);
    b.mission->FinishMission(true);
    Frames(1);
    EXPECT_TRUE(b.mission->camTargets.empty());
    EXPECT_TRUE(manager->activeTargets.empty());
    EXPECT_EQ(second->GetComponent<CameraTarget>(), nullptr);
}

TEST(MissionUITexts, TimersShowMinutesAndSecondsAndHoursAboveAnHour) {
    const struct {
        float seconds;
        const char* timer;
        const char* lock;
    } cases[] = {
        {300.0f, "5:00", "5:00"},      {59.9f, "0:59", "0:59"}, {3600.0f, "60:00", "60:00"},
        {3909.0f, "65:09", "1:05:09"}, {-0.5f, "0:00", "0:00"},
    };
    // 3909 s is 65 minutes and 9 seconds: the mission timer lets the minutes run on to 65:09,
    // while the lock text turns them into 1:05:09. At exactly 3600 s the lock text still reads
    // 60:00. Fractions are cut off, and values below zero show as 0:00.
    for (const auto& c : cases) {
        EXPECT_EQ(MissionUI::TimerText(c.seconds), c.timer) << c.seconds;
        EXPECT_EQ(MissionUI::LockTimerText(c.seconds), c.lock) << c.seconds;
    }
}

}  // namespace
