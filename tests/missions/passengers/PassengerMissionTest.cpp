// The passenger job and the homeless man on a small scene: a car of the
// player's with a tank, a passenger walking to it (no navigation mesh: the
// straight walk), the horn, the mission panel, money and the stored lock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "core/state/GameState.h"
#include "core/state/GameTimer.h"
#include "economy/PlayerMoney.h"
#include "localization/BuiltInResources.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSettings.h"
#include "missions/MissionUI.h"
#include "missions/passengers/GirlMission.h"
#include "missions/passengers/HomelessGuyMission.h"
#include "missions/passengers/MissionHuman.h"
#include "missions/passengers/VictimMission.h"
#include "online/MatchmakerBehaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Text.h"
#include "platform/vehicle/VehicleController.h"
#include "ui/GUIGroup.h"
#include "vehicle/fuel/Gasoline.h"

using namespace drivetown;

namespace {

// A power of two is exact in binary, so 64 frames add up to one second without rounding error. It
// serves as both the frame step and the fixed step.
constexpr float kFrame = 1.0f / 64.0f;

class PassengerMissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: Reset empties the prefs, so the language is stored after it, and
        // before the localization manager is created, because a test compares the reward text in
        // English. The clock is set before any job is built.
        Reset();
        Lexicor::LocalizationSettings::ResetForTests();
        BuiltInResources::SetFolder(DT_PASSENGERS_TEST_DATA);
        dt::Prefs::SetString(Lexicor::LocalizationSettings::kUserLanguageKey, "English");
        dt::GameObject::Create("Texts")->AddComponent<Lexicor::TextLocalizationManager>();
        SetNow(GameTimer::ToTicks(std::chrono::sys_days{std::chrono::year{2026} / 6 / 1}));
        account = dt::GameObject::Create("Money")->AddComponent<PlayerMoney>();
        account->withSound = false;
        panel = MakePanel<MissionUI>();
    }
    void TearDown() override {
        Reset();
        Lexicor::LocalizationSettings::ResetForTests();
        // The clock source captures this fixture, so it is removed before the fixture is
        // destroyed.
        dt::Clock::SetSource({});
    }
    static void Reset() {
        dt::Engine::Instance().ResetForTests();
        dt::Time::SetFixedDeltaTime(kFrame);
        dt::Prefs::Reset();
        GameTimer::ResetForTests();
        GlobalEvents::ResetForTests();
        PlayerCar::ResetForTests();
        MatchmakerBehaviour::ResetForTests();
    }
    // The source reads now on each call, converting from ticks to a system_clock time by way of
    // the Unix epoch. The clock stands still between calls to SetNow: running frames moves the
    // engine's time but not this one, so lock times can be compared exactly.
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
    // The cast truncates, so adding 0.5 rounds to the nearest frame: 2.0 s gives 128 frames and
    // 5.5 s gives 352.
    static void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }

    // A template because the homeless job needs its own panel type. Any Panel must have the four
    // fields filled below, and they are set while the root is inactive so that it wakes with them
    // in place.
    template <class Panel>
    static Panel* MakePanel() {
        dt::GameObject* root = dt::GameObject::Create("Panel");
        root->SetActive(false);
        auto* p = root->AddComponent<Panel>();
        const auto group = [root](const char* name) {
            auto* g = dt::GameObject::Create(name, root->transform())->AddComponent<GUIGroup>();
            g->fade = false;
            return g;
        };
        p->enterDialog = group("Enter");
        p->enterUI = group("EnterStart");
        p->mainUI = group("Main");
        p->reward = dt::GameObject::Create("Reward", root->transform())->AddComponent<dt::Text>();
        root->SetActive(true);
        return p;
    }
    // The player's car at `at`, sat in, with a tank a quarter full.
    Gasoline* MakeCar(const dt::Vec3& at) {
        dt::GameObject* car = dt::GameObject::Create("Car");
        // Kept inactive until the car id and the default level are set, so the tank does not start
        // up without them. The car becomes the player's only after it is active.
        car->SetActive(false);
        car->transform()->SetPosition(at);
        car->AddComponent<dt::VehicleController>();
        auto* tank = car->AddComponent<Gasoline>();
        tank->carId = "test_car";
        tank->defaultValue = 0.25f;
        car->SetActive(true);
        PlayerCar::Set(car, true);
        return tank;
    }
    static dt::GameObject* Spot(const char* name, dt::Transform* parent, const dt::Vec3& at) {
        dt::GameObject* o = dt::GameObject::Create(name, parent);
        o->transform()->SetPosition(at);
        return o;
    }
    // A passenger job from a spot at the origin to one at `end`.
    GirlMission* MakeGirlJob(const dt::Vec3& end) {
        dt::GameObject* root = dt::GameObject::Create("Passenger job");
        root->SetActive(false);
        auto* job = root->AddComponent<GirlMission>();
        job->missionID = "passenger";
        job->ui = panel;
        job->rewardTextId = "passengers_reward_fuel";
        // Both girl spots lie 2 m along z from their triggers, so the distance between the spots
        // equals the distance between the triggers, which is simply the length of end.
        job->girlStart = Spot("Girl start", root->transform(), dt::Vec3(0.0f, 0.0f, 2.0f))->transform();
        job->girlEnd = Spot("Girl end", root->transform(), end + dt::Vec3(0.0f, 0.0f, 2.0f))->transform();
        job->startTrigger = Spot("Start trigger", root->transform(), dt::Vec3(0.0f));
        job->endTrigger = Spot("End trigger", root->transform(), end);
        // With a single template in the list the passenger is known in advance, and so is her
        // walking speed of 2 m/s, on which the waiting times in the tests rest.
        job->girlTemplates.push_back(dt::Template{"Girl", [](dt::Transform* parent) {
                                                      dt::GameObject* g =
                                                          dt::GameObject::Create("Girl", parent);
                                                      auto* human = g->AddComponent<MissionHuman>();
                                                      human->walkSpeed = 2.0f;
                                                      return g;
                                                  }});
        root->SetActive(true);
        return job;
    }

    // Wall-clock time in ticks. Change it through SetNow, which also installs the source that
    // reads it.
    std::int64_t now = 0;
    PlayerMoney* account = nullptr;
    MissionUI* panel = nullptr;
};

TEST_F(PassengerMissionTest, AHumanWalksToThePointArrivesOnceDiesOnlyWhenHittableAndResetsToWhereHeStood) {
    dt::GameObject* o = dt::GameObject::Create("Human");
    // Placed before the component is added. This is the spot the final Reset has to bring him back
    // to.
    o->transform()->SetPosition(dt::Vec3(1.0f, 0.0f, 1.0f));
    auto* human = o->AddComponent<MissionHuman>();
    human->walkSpeed = 2.0f;
    human->defaultStage = 3;
    int arrivals = 0, deaths = 0;
    human->onReachDestination.AddListener([&](MissionHuman*) { ++arrivals; });
    human->onDead.AddListener([&](MissionHuman*) { ++deaths; });
    Frames(1);
    human->MoveTo(dt::Vec3(7.0f, 0.0f, 1.0f));
    Seconds(2.0);
    EXPECT_EQ(arrivals, 0) << "6 m at 2 m/s takes 3 s";
    // After 2 s at 2 m/s he has gone about 4 m and stands near x = 5. The bounds are wide, so a
    // frame more or less at the start does not matter.
    EXPECT_GT(o->transform()->position().x, 3.0f) << "on the way";
    EXPECT_LT(o->transform()->position().x, 7.0f);
    Seconds(2.0);
    EXPECT_EQ(arrivals, 1);
    EXPECT_NEAR(o->transform()->position().x, 7.0f, 1e-3f);
    // Another second of standing at the goal shows that arrival is reported once, not on every
    // frame he spends there.
    Seconds(1.0);
    EXPECT_EQ(arrivals, 1);

    human->Hit(nullptr, nullptr);
    EXPECT_FALSE(human->IsDead()) << "not hittable";
    human->hittable = true;
    // Two hits but one death event: a hit on somebody already dead must not be reported again.
    human->Hit(nullptr, nullptr);
    human->Hit(nullptr, nullptr);
    EXPECT_TRUE(human->IsDead());
    EXPECT_EQ(human->stage(), MissionHuman::kDeadStage);
    EXPECT_EQ(deaths, 1);
    // Reset undoes the death, the walk to x = 7 and the stage. The stage returns to defaultStage,
    // here 3, which is why the test sets a value other than 0.
    human->Reset();
    EXPECT_FALSE(human->IsDead());
    EXPECT_EQ(human->stage(), 3);
    EXPECT_EQ(o->transform()->position(), dt::Vec3(1.0f, 0.0f, 1.0f));
}

TEST_F(PassengerMissionTest, AHonkInTheStartZoneStartsTheJobSheBoardsAndIsLeftAtHerStopForAFullTank) {
    Gasoline* tank = MakeCar(dt::Vec3(6.0f, 0.0f, 0.0f));
    GirlMission* job = MakeGirlJob(dt::Vec3(0.0f, 0.0f, 2500.0f));
    // The girl is made from the template once the job is running, so frames must pass before
    // job->girl can be used.
    Frames(2);
    ASSERT_NE(job->girl.get(), nullptr);
    EXPECT_EQ(job->Reward(), 250) << "2.5 km at 100 a kilometre";
    GlobalEvents::OnCarHorn(PlayerCar::Controller());
    EXPECT_FALSE(job->Started()) << "a honk outside the start zone";

    // The zone is reported by hand, without moving the car. The same honk that did nothing above
    // now starts the job, so the zone is what makes the difference.
    job->OnPlayerInMissionTrigger(MissionTriggerType::START, true);
    EXPECT_EQ(panel->reward->text(), "Reward: a full tank") << "what the job pays";
    GlobalEvents::OnCarHorn(PlayerCar::Controller());
    ASSERT_TRUE(job->Started());
    MissionHuman* girl = job->girl.get();
    EXPECT_TRUE(girl->walking());
    // From (0, 0, 2) to the car at (6, 0, 0) is about 6.3 m, or 3.2 s at 2 m/s, so four seconds
    // are enough for her to walk there and be seated.
    Seconds(4.0);
    EXPECT_EQ(girl->transform()->parent(), PlayerCar::Car()->transform()) << "seated";
    EXPECT_EQ(girl->stage(), MissionHuman::kSeatedStage);

    // Finishing directly spares the test the 2.5 km drive. The passenger must leave the car's
    // hierarchy for the end spot, and the tank goes from about a quarter to full.
    job->FinishMission(true);
    EXPECT_FLOAT_EQ(tank->gasoline, 1.0f);
    EXPECT_EQ(girl->transform()->parent(), job->girlEnd.get());
    EXPECT_EQ(girl->stage(), 0);
    EXPECT_EQ(account->Money(), 0) << "fuel, not money";
}

TEST_F(PassengerMissionTest, AHonkAtALockedJobChangesNothingAndTheJobStartsOnceItIsOfferedAgain) {
    MakeCar(dt::Vec3(6.0f, 0.0f, 0.0f));
    GirlMission* job = MakeGirlJob(dt::Vec3(0.0f, 0.0f, 300.0f));
    Frames(2);
    job->OnPlayerInMissionTrigger(MissionTriggerType::START, true);
    GlobalEvents::OnCarHorn(PlayerCar::Controller());
    // A successful finish is what locks the job. The assertion below makes sure the next honk
    // really meets a lock.
    job->FinishMission(true);
    ASSERT_FALSE(job->Available());

    job->OnPlayerInMissionTrigger(MissionTriggerType::START, true);
    GlobalEvents::OnCarHorn(PlayerCar::Controller());
    EXPECT_FALSE(job->Started());
    EXPECT_FALSE(job->girl->walking());

    // One minute past the 30-minute lock. Moving the clock is not enough, as the job notices the
    // change only while frames run. The zone is not entered again, so the start that follows
    // depends on the horn still being heard after the refused honk.
    SetNow(now + 31 * GameTimer::kTicksPerMinute);
    Seconds(1.0);  // the lock countdown notices
    ASSERT_TRUE(job->Available());
    GlobalEvents::OnCarHorn(PlayerCar::Controller());
    EXPECT_TRUE(job->Started()) << "still listening while in the zone";
}

TEST_F(PassengerMissionTest, MoneyAndTheLockSurviveARestartAndNoRunSurvivesIt) {
    Gasoline* tank = MakeCar(dt::Vec3(6.0f, 0.0f, 0.0f));
    account->AddMoney(300);
    GirlMission* job = MakeGirlJob(dt::Vec3(0.0f, 0.0f, 300.0f));
    Frames(2);
    job->OnPlayerInMissionTrigger(MissionTriggerType::START, true);
    GlobalEvents::OnCarHorn(PlayerCar::Controller());
    ASSERT_TRUE(job->Started());

    // A restart mid-job: the scene is built again on the same stored state.
    dt::GameObject::Destroy(job->gameObject());
    Frames(1);
    job = MakeGirlJob(dt::Vec3(0.0f, 0.0f, 300.0f));
    Frames(2);
    EXPECT_FALSE(job->Started()) << "no run survives a restart";
    EXPECT_TRUE(job->Available()) << "an unfinished job is not locked";
    EXPECT_EQ(account->Money(), 300);

    job->OnPlayerInMissionTrigger(MissionTriggerType::START, true);
    GlobalEvents::OnCarHorn(PlayerCar::Controller());
    ASSERT_GT(tank->gasoline, 0.0f);
    // Lowered on purpose, so that the level of 1.0 after the finish can only come from this
    // payment.
    tank->gasoline = 0.5f;
    job->FinishMission(true);
    EXPECT_FLOAT_EQ(tank->gasoline, 1.0f);

    // A restart after the finish: still locked for the rest of its time, nothing paid again.
    SetNow(now + 10 * GameTimer::kTicksPerMinute);
    dt::GameObject::Destroy(job->gameObject());
    Frames(1);
    tank->gasoline = 0.5f;
    job = MakeGirlJob(dt::Vec3(0.0f, 0.0f, 300.0f));
    Frames(2);
    EXPECT_FALSE(job->Available());
    // The lock is 30 minutes, of which 10 have passed, leaving about 12,000,000,000 ticks or 20
    // minutes. The product is kept in float because it rounds to 17,999,998,976 instead of
    // 18,000,000,000; writing the exact integer would make this equality fail by 1,024 ticks.
    EXPECT_EQ(job->TimeToUnlock(),
              static_cast<std::int64_t>(30.0f * 600'000'000.0f) - 10 * GameTimer::kTicksPerMinute);
    // The rebuilt job is not running, so finishing it must pay nothing. The honk after it checks
    // that the lock holds as well.
    job->FinishMission(true);
    job->OnPlayerInMissionTrigger(MissionTriggerType::START, true);
    GlobalEvents::OnCarHorn(PlayerCar::Controller());
    EXPECT_FALSE(job->Started());
    EXPECT_LT(tank->gasoline, 0.51f) << "no second full tank";
    EXPECT_EQ(account->Money(), 300);
}

// Plain pointers into the scene, which the engine owns; they are good only until the job is
// destroyed or the engine is reset.
struct Homeless3 {
    HomelessGuyMission* mission;
    Homeless* man;
    dt::GameObject* hatButton;
};

// Adds a second panel of the job's own type beside the one from the base fixture. The job's ui is
// set to it, so the hat test can expect the panel to attach itself without the test doing so.
class HomelessTest : public PassengerMissionTest {
protected:
    Homeless3 Make() {
        charityPanel = MakePanel<HomelessGuyUI>();
        dt::GameObject* root = dt::GameObject::Create("Homeless job");
        root->SetActive(false);
        auto* job = root->AddComponent<HomelessGuyMission>();
        job->missionID = "homeless";
        job->ui = charityPanel;
        job->charity = 100;
        job->reward = 500;
        dt::GameObject* man = dt::GameObject::Create("Man", root->transform());
        auto* homeless = man->AddComponent<Homeless>();
        job->hat = dt::GameObject::Create("Hat", root->transform());
        // The button is a child of the hat and has its own active flag, so it can be hidden while
        // the hat stays in view.
        dt::GameObject* button = dt::GameObject::Create("Hat button", job->hat->transform());
        root->SetActive(true);
        Frames(1);
        return {job, homeless, button};
    }
    HomelessGuyUI* charityPanel = nullptr;
};

TEST_F(HomelessTest, CharityIsTakenOnlyFromAJobThatStartsAndOnlyOnce) {
    Homeless3 h = Make();
    account->AddMoney(50);
    charityPanel->AttachMission(h.mission);
    // 50 is less than the charity of 100, so the start is refused and the money must stay
    // untouched.
    charityPanel->OnStartMission();
    EXPECT_FALSE(h.mission->Started()) << "short of the charity";
    EXPECT_EQ(account->Money(), 50);

    // 50 + 250 = 300, and the start takes 100, leaving the 200 that every later press must leave
    // alone.
    account->AddMoney(250);
    charityPanel->OnStartMission();
    EXPECT_TRUE(h.mission->Started());
    EXPECT_EQ(account->Money(), 200);
    charityPanel->OnStartMission();  // running: nothing more is taken
    EXPECT_EQ(account->Money(), 200);

    h.mission->FinishMission(true);
    EXPECT_FLOAT_EQ(GameState::CharityBonus(), 10.0f);
    EXPECT_EQ(h.man->stage(), Homeless::kGreetingStage);
    // Attached again so that the refusal below comes from the lock and not from a panel that has
    // no mission.
    charityPanel->AttachMission(h.mission);
    charityPanel->OnStartMission();  // locked: not taken
    EXPECT_EQ(account->Money(), 200);
    EXPECT_FALSE(h.mission->Started());
    Seconds(5.5);
    EXPECT_EQ(h.man->stage(), 0) << "the greeting ends";
}

TEST_F(HomelessTest, TheCharityBonusStopsAt200AndAFailureDropsIt) {
    Homeless3 h = Make();
    // A success adds 10, so 195 would become 205 and is held at 200.
    GameState::SetCharityBonus(195.0f);
    h.mission->StartMission();
    h.mission->FinishMission(true);
    EXPECT_FLOAT_EQ(GameState::CharityBonus(), 200.0f);
    // Set well above one step of 10, so that reaching 0 shows the failure wipes the whole bonus
    // and does not just take a step off.
    GameState::SetCharityBonus(120.0f);
    // The success has just locked the job; this is set before the second start so that the failure
    // can be played.
    h.mission->showAlways = true;
    h.mission->StartMission();
    h.mission->FinishMission(false);
    EXPECT_FLOAT_EQ(GameState::CharityBonus(), 0.0f);
}

TEST_F(HomelessTest, TheHatPaysOncePerResetHoweverOftenItsButtonIsPressed) {
    Homeless3 h = Make();
    EXPECT_FALSE(h.hatButton->activeSelf());
    // Unlike the plain human in the first test, he is struck without the test setting hittable.
    // His death is what uncovers the hat's button.
    h.man->Hit(nullptr, nullptr);
    EXPECT_TRUE(h.man->IsDead());
    EXPECT_TRUE(h.hatButton->activeSelf());
    EXPECT_EQ(charityPanel->AttachedMission(), h.mission) << "the panel comes to the job";
    h.mission->OnHatInteracted();
    h.mission->OnHatInteracted();
    EXPECT_EQ(account->Money(), 500);
    EXPECT_FALSE(h.hatButton->activeSelf());
    // A further hit must not bring the button back, since the payment belongs to the reset cycle
    // and not to the number of hits.
    h.man->Hit(nullptr, nullptr);  // beaten again: the hat is empty
    EXPECT_FALSE(h.hatButton->activeSelf());
    h.mission->OnHatInteracted();
    EXPECT_EQ(account->Money(), 500);

    // The reset both revives him and refills the hat, so one more hit and press bring 500 + 500 =
    // 1000.
    h.mission->ResetMission();
    EXPECT_FALSE(h.man->IsDead());
    h.man->Hit(nullptr, nullptr);
    h.mission->OnHatInteracted();
    EXPECT_EQ(account->Money(), 1000) << "a reset fills the hat again";
}

// Builds a victim between two bandits. Whoever is struck first decides the side the job takes, and
// with it the end trigger and the reward.
class VictimTest : public PassengerMissionTest {
protected:
    struct Built {
        VictimMission* mission;
        MissionHuman* victim;
        MissionHuman* bandit;
        MissionHuman* second;
    };
    Built Make() {
        dt::GameObject* root = dt::GameObject::Create("Victim job");
        root->SetActive(false);
        auto* job = root->AddComponent<VictimMission>();
        job->missionID = "victim";
        const auto human = [root](const char* name, const dt::Vec3& at) {
            dt::GameObject* o = dt::GameObject::Create(name, root->transform());
            o->transform()->SetPosition(at);
            auto* h = o->AddComponent<MissionHuman>();
            h->walkSpeed = 3.0f;
            return h;
        };
        // Braced initialisation runs from left to right, so the three humans are created in the
        // order written, matching the fields of Built.
        Built b{job, human("Victim", dt::Vec3(0.0f, 0.0f, 3.0f)), human("Bandit", dt::Vec3(1.0f, 0.0f, 3.0f)),
                human("Bandit 2", dt::Vec3(-1.0f, 0.0f, 3.0f))};
        job->victim = b.victim;
        job->bandits = {dt::Ref<MissionHuman>(b.bandit), dt::Ref<MissionHuman>(b.second)};
        // Both destinations are handed over before the job wakes. The job switches on the one that
        // fits the chosen side, so the tests check that the other stays off.
        job->airportEndTrigger = Spot("Airport", root->transform(), dt::Vec3(0.0f, 0.0f, 500.0f));
        job->hucksterEndTrigger = Spot("Huckster", root->transform(), dt::Vec3(500.0f, 0.0f, 0.0f));
        job->deadVictim = Spot("Body", root->transform(), dt::Vec3(0.0f));
        root->SetActive(true);
        Frames(1);
        return b;
    }
};

TEST_F(VictimTest, ABanditKilledSendsTheVictimToTheCarAndTheAirportRescuePaysOnce) {
    MakeCar(dt::Vec3(6.0f, 0.0f, 3.0f));
    Built b = Make();
    b.mission->StartMission();
    EXPECT_TRUE(b.victim->hittable);
    EXPECT_TRUE(b.bandit->hittable);
    // The first death fixes the side: the rescue leads to the airport, the victim stops being a
    // target and the remaining bandit turns angry.
    b.bandit->Hit(nullptr, nullptr);
    EXPECT_EQ(b.mission->stage, VictimMission::MissionState::HELP_VICTIM);
    EXPECT_TRUE(b.mission->airportEndTrigger->activeSelf());
    EXPECT_FALSE(b.mission->hucksterEndTrigger->activeSelf());
    EXPECT_FALSE(b.victim->hittable) << "no longer a target";
    EXPECT_EQ(b.second->stage(), VictimMission::kAngryStage);
    b.second->Hit(nullptr, nullptr);  // a second bandit changes nothing further
    EXPECT_EQ(b.mission->stage, VictimMission::MissionState::HELP_VICTIM);
    // The victim stands 6 m from the car and walks at 3 m/s, so he needs 2 s; the third second is
    // a margin for boarding.
    Seconds(3.0);
    EXPECT_EQ(b.victim->transform()->parent(), PlayerCar::Car()->transform()) << "aboard";
    EXPECT_EQ(b.victim->stage(), MissionHuman::kSeatedStage);
    // The second call finds the job already over, so the total stays at one reward of 1000.
    b.mission->FinishMission(true);
    b.mission->FinishMission(true);
    EXPECT_EQ(account->Money(), 1000);
}

TEST_F(VictimTest, AFailedJobPaysNothingWhateverStageItReached) {
    MakeCar(dt::Vec3(6.0f, 0.0f, 3.0f));
    Built b = Make();
    b.mission->StartMission();
    // Striking the victim first takes the other branch: the huckster's trigger comes on and the
    // bandits can no longer be hit.
    b.victim->Hit(nullptr, nullptr);
    EXPECT_EQ(b.mission->stage, VictimMission::MissionState::HELP_MAFIA);
    EXPECT_TRUE(b.mission->hucksterEndTrigger->activeSelf());
    EXPECT_FALSE(b.bandit->hittable) << "the bandits are on his side now";
    // Checked before the failure, so that the zero balance at the end comes from failing and not
    // from a reward that was empty anyway.
    EXPECT_EQ(b.mission->Reward(), 500);
    b.mission->OnVictimCaptured();  // no trunk open: the body stays
    EXPECT_EQ(b.mission->victimInTrunk.get(), nullptr);
    b.mission->FinishMission(false);
    EXPECT_EQ(account->Money(), 0);
    // The body must be put away when the job ends, even though it was never loaded into a trunk.
    EXPECT_FALSE(b.mission->deadVictim->activeSelf());
}

}  // namespace
