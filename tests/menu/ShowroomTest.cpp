// The main menu's showroom: which car shows, what its buttons offer, buying,
// the play-time countdown and the privacy panel.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/events/GlobalEvents.h"
#include "core/state/GameState.h"
#include "core/state/GameTimer.h"
#include "economy/PlayerMoney.h"
#include "menu/MainMenuUI.h"
#include "menu/MenuCarManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "vehicle/catalogue/CarSettings.h"

using namespace drivetown;

namespace menu_test {
namespace {

// A free car, a car for 500, a car for sale that also opens after one hour of
// play, and a car unlocked by an advert.
constexpr const char* kCatalogue = R"({"cars": [
  {"id": "free", "lockType": 0, "engineType": "1.0", "enginePower": 60, "maxSpeed": 150},
  {"id": "money", "lockType": 1, "cost": 500, "engineType": "2.0", "enginePower": 140, "maxSpeed": 210},
  {"id": "timed", "lockType": 1, "cost": 90000, "unlockByTime": true, "lockHours": 1},
  {"id": "advert", "lockType": 3}
]})";

// One frame is 1/64 of a second, which a float holds exactly, so whole seconds come to whole frame
// counts: 1.0 s is 64 frames.
constexpr float kFrame = 1.0f / 64.0f;
constexpr std::int64_t kSecond = GameTimer::kTicksPerSecond;

// Two clocks run apart here. SetNow places the wall clock, which then stands still, while Frames
// and Seconds run the engine without moving it. A test that wants the countdown to change sets the
// time first and then runs frames, so that the menu gets to look at it. The stored player's car is
// set before Build, since that is what the menu starts from.
class ShowroomTest : public ::testing::Test {
protected:
    // The clock is set before FirstLaunchDate is called. Its result is dropped: the call is there
    // so that the first launch falls at `start`, from which the tests count play time. A catalogue
    // that does not parse ends the test here, because a fatal failure in SetUp keeps the test body
    // from running.
    void SetUp() override {
        // 2025-03-01 12:00 UTC is the first launch.
        start = GameTimer::ToTicks(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} +
                                   std::chrono::hours{12});
        SetNow(start);
        GameTimer::FirstLaunchDate();
        catalogue = CarSettings::Parse(kCatalogue);
        ASSERT_TRUE(catalogue);
    }
    // The clock source holds `this`, so it is taken out before the fixture goes; a later read of
    // the clock would otherwise go through a dead pointer.
    void TearDown() override { dt::Clock::SetSource({}); }

    // The source reads `now` afresh at each call. The ticks less those of the Unix epoch give a
    // count in units of 1/kTicksPerSecond, which is then cast to whatever duration the system
    // clock uses.
    void SetNow(std::int64_t ticks) {
        now = ticks;
        dt::Clock::SetSource([this] {
            return std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::duration<std::int64_t, std::ratio<1, GameTimer::kTicksPerSecond>>(
                        now - GameTimer::kUnixEpochTicks)));
        });
    }
    static void Frames(int count = 1) { dt::Engine::Instance().RunFrames(count, kFrame); }
    // The added half rounds to the nearest frame where the plain cast would cut down: 1.0 s gives
    // 64.5 and runs 64 frames.
    static void Seconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }

    // Fading is off because the tests read IsShown right after a press or a call, with no frame
    // run in between.
    static GUIGroup* Group(const std::string& name, dt::Transform* parent) {
        dt::GameObject* object = dt::GameObject::Create(name, parent);
        auto* group = object->AddComponent<GUIGroup>();
        group->fade = false;
        return group;
    }

    // The showroom with one toggle more than there are cars.
    void Build() {
        root = dt::GameObject::Create("Menu");
        // The root is switched on only at the end, when every reference below is set, so the menu
        // does not come alive half wired.
        root->SetActive(false);
        dt::Transform* r = root->transform();
        turntable = dt::GameObject::Create("Turntable", r)->transform();
        manager = dt::GameObject::Create("Showroom", r)->AddComponent<MenuCarManager>();
        manager->carPlace = turntable;
        // The manager and the screen point into the fixture's own catalogue. A test can therefore
        // change a car through `catalogue` and the menu sees it, but the catalogue must not be
        // parsed again or reset after this.
        manager->settings = &*catalogue;
        dt::GameObject* screen = dt::GameObject::Create("Screen", r);
        ui = screen->AddComponent<MainMenuUI>();
        ui->settings = &*catalogue;
        ui->menu = manager;
        auto* row = dt::GameObject::Create("Cars", screen->transform())->AddComponent<dt::ToggleGroup>();
        ui->carToggleGroup = row;
        for (int i = 0; i < 5; ++i) {
            dt::GameObject* slot = dt::GameObject::Create("Car " + std::to_string(i), row->transform());
            auto* background = slot->AddComponent<dt::Image>();
            auto* toggle = slot->AddComponent<dt::Toggle>();
            toggle->SetTargetGraphic(background);
            toggle->SetGroup(row);
            // Every slot begins switched on, without notice to listeners, so the menu has to
            // switch the wrong ones off itself; the first-start test checks that it does.
            toggle->SetIsOnWithoutNotify(true);
            auto* holder = slot->AddComponent<CarToggleHolder>();
            holder->defaultCarCheckmark = Group("Mark", slot->transform());
        }
        dt::Transform* s = screen->transform();
        ui->selectCarButton = Group("Select", s);
        ui->buyCarLabel = Group("Buy", s);
        ui->buyMoneyButton = Group("Buy money", ui->buyCarLabel->transform());
        ui->buyAdvertButton = Group("Buy advert", ui->buyCarLabel->transform());
        ui->tuningButton = Group("Tuning", s);
        ui->startButton = Group("Start", s);
        ui->privacyPolicy = Group("Privacy", s);
        ui->noVideo = Group("No video", s);
        ui->noVideo->gameObject()->SetActive(false);
        ui->privacyPolicy->gameObject()->SetActive(false);
        // Each entry is the address of a reference held by the screen, so the loop fills all five
        // with a text object of their own.
        for (dt::Ref<dt::Text>* text :
             {&ui->priceText, &ui->lockTimerText, &ui->engineTypeText, &ui->powerText, &ui->maxSpeedText})
            *text = dt::GameObject::Create("Text", s)->AddComponent<dt::Text>();
        wallet = dt::GameObject::Create("Money", r)->AddComponent<PlayerMoney>();
        wallet->withSound = false;
        ui->money = wallet;
        root->SetActive(true);
        // One frame runs before the test looks, so that work left for the first frame after
        // switching on is done.
        Frames();
    }

    dt::Toggle* ToggleOf(int i) const { return ui->carToggles()[static_cast<std::size_t>(i)]->toggle(); }
    bool Shown(const dt::Ref<GUIGroup>& group) const { return group->IsShown(); }
    // Gives the index of the model that is switched on, or -1 when none is. A second active model
    // fails the test but does not stop the loop, so the last one found is returned.
    int ActiveModel() const {
        int active = -1;
        for (int i = 0; i < turntable->childCount(); ++i)
            if (turntable->GetChild(i)->gameObject()->activeSelf()) {
                EXPECT_EQ(active, -1) << "two cars on the turntable";
                active = i;
            }
        return active;
    }
    std::string LockText() const { return ui->lockTimerText->text(); }

    std::int64_t now = 0;
    std::int64_t start = 0;
    // Owns the cars that the manager and the screen point to. It is optional because parsing can
    // fail, which SetUp checks.
    std::optional<CarSettings> catalogue;
    dt::GameObject* root = nullptr;
    dt::Transform* turntable = nullptr;
    MenuCarManager* manager = nullptr;
    MainMenuUI* ui = nullptr;
    PlayerMoney* wallet = nullptr;
};

TEST_F(ShowroomTest, FirstStartShowsTheFirstCarAsThePlayersReadyToStart) {
    Build();
    EXPECT_EQ(GameState::DefaultCar(), "free");
    EXPECT_EQ(manager->SelectedCar, 0);
    EXPECT_EQ(manager->PlayerCar, 0);
    // There is one model for each car in the catalogue, and choosing a car only changes which of
    // them is active. ActiveModel relies on this: child index and car index are the same.
    ASSERT_EQ(turntable->childCount(), 4);
    EXPECT_EQ(ActiveModel(), 0);
    EXPECT_TRUE(Shown(ui->startButton));
    EXPECT_FALSE(Shown(ui->selectCarButton));
    EXPECT_FALSE(Shown(ui->buyCarLabel));
    EXPECT_TRUE(Shown(ui->tuningButton));
    EXPECT_EQ(ui->engineTypeText->text(), "1.0");
    EXPECT_EQ(ui->powerText->text(), "60 hp");
    EXPECT_EQ(ui->maxSpeedText->text(), "150 km/h");
    // Four slots for four cars, the fifth hidden; only the first is on and marked.
    for (int i = 0; i < 5; ++i) {
        dt::Toggle* toggle = ToggleOf(i);
        EXPECT_EQ(toggle->gameObject()->activeSelf(), i < 4) << i;
        // The spare slot has no car behind it, so only its being hidden is checked.
        if (i >= 4) continue;
        EXPECT_EQ(toggle->isOn(), i == 0) << i;
        EXPECT_EQ(ui->carToggles()[static_cast<std::size_t>(i)]->defaultCarCheckmark->IsShown(), i == 0) << i;
    }
}

TEST_F(ShowroomTest, AStoredCarIdThatIsNotInTheCatalogueFallsBackToTheFirstCar) {
    GameState::SetDefaultCar("retired_model");
    Build();
    // The unknown id is not just passed over for this visit: the stored choice itself is replaced
    // by the first car's id.
    EXPECT_EQ(GameState::DefaultCar(), "free");
    EXPECT_EQ(manager->PlayerCar, 0);
    EXPECT_EQ(ActiveModel(), 0);
    EXPECT_TRUE(Shown(ui->startButton));
}

TEST_F(ShowroomTest, TheStoredPlayersCarIsShownAndMarked) {
    // The car normally has to be bought, so its lock is lifted first. Both settings are made
    // before Build, because the menu reads them when it opens.
    catalogue->cars[1].SetAvailable(true);
    GameState::SetDefaultCar("money");
    Build();
    EXPECT_EQ(manager->SelectedCar, 1);
    EXPECT_EQ(manager->PlayerCar, 1);
    EXPECT_EQ(ActiveModel(), 1);
    EXPECT_TRUE(ToggleOf(1)->isOn());
    EXPECT_TRUE(ui->carToggles()[1]->defaultCarCheckmark->IsShown());
    EXPECT_TRUE(Shown(ui->startButton));
}

TEST_F(ShowroomTest, EachCarShowsWhatItsLockOffers) {
    Build();
    struct Case {
        int car;
        bool select, buy, buyMoney, buyAdvert, tuning, start;
        float opacity;
    };
    // Car 2 is for sale as well as time-locked, so it offers the same money button as car 1. The
    // free car comes last, so its row also checks that the buy panel and the dimmed 0.3 slot of
    // the locked cars do not linger.
    const Case cases[] = {
        {1, false, true, true, false, false, false, 0.3f},
        {2, false, true, true, false, false, false, 0.3f},
        {3, false, true, false, true, false, false, 0.3f},
        {0, false, false, false, false, true, true, 1.0f},
    };
    for (const Case& c : cases) {
        ToggleOf(c.car)->Press();
        SCOPED_TRACE("car " + std::to_string(c.car));
        EXPECT_EQ(manager->SelectedCar, c.car);
        EXPECT_EQ(ActiveModel(), c.car);
        EXPECT_EQ(Shown(ui->selectCarButton), c.select);
        EXPECT_EQ(Shown(ui->buyCarLabel), c.buy);
        EXPECT_EQ(Shown(ui->buyMoneyButton), c.buyMoney);
        EXPECT_EQ(Shown(ui->buyAdvertButton), c.buyAdvert);
        EXPECT_EQ(Shown(ui->tuningButton), c.tuning);
        EXPECT_EQ(Shown(ui->startButton), c.start);
        EXPECT_FLOAT_EQ(ToggleOf(c.car)->targetGraphic()->color.w, c.opacity);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ToggleOf(i)->isOn(), i == c.car) << i;
        // Only the time-locked car counts down.
        EXPECT_EQ(LockText().empty(), c.car != 2);
    }
}

TEST_F(ShowroomTest, BuyingACarTakesItsPriceOnlyWhenThePlayerCanPay) {
    Build();
    CarState* bought = nullptr;
    int key = 0;
    GlobalEvents::onCarBought.Subscribe(
        GlobalEvents::GlobalDelegate<CarState*>::Callable(&key, [&bought](CarState* car) { bought = car; }));
    ToggleOf(1)->Press();
    // One short of the price of 500: the purchase is refused, and neither the balance, the lock
    // nor the event may change.
    wallet->SetMoney(499);
    EXPECT_FALSE(ui->BuySelectedCar());
    EXPECT_EQ(wallet->Money(), 499);
    EXPECT_FALSE(catalogue->cars[1].Available());
    EXPECT_EQ(bought, nullptr);

    // 620 less the price of 500 leaves 120.
    wallet->SetMoney(620);
    EXPECT_TRUE(ui->BuySelectedCar());
    EXPECT_EQ(wallet->Money(), 120);
    EXPECT_TRUE(catalogue->cars[1].Available());
    EXPECT_EQ(bought, &catalogue->cars[1]);
    // Buying does not make the car the player's own choice yet. The select button takes the place
    // of the buy panel, and the start button waits until MarkCarAsDefault.
    EXPECT_TRUE(Shown(ui->selectCarButton));
    EXPECT_FALSE(Shown(ui->buyCarLabel));
    EXPECT_FALSE(Shown(ui->startButton));
    // Bought once: not for sale again.
    EXPECT_FALSE(ui->BuySelectedCar());
    EXPECT_EQ(wallet->Money(), 120);

    manager->MarkCarAsDefault();
    EXPECT_EQ(GameState::DefaultCar(), "money");
    EXPECT_TRUE(Shown(ui->startButton));
    EXPECT_FALSE(Shown(ui->selectCarButton));
    EXPECT_TRUE(ui->carToggles()[1]->defaultCarCheckmark->IsShown());
    EXPECT_FALSE(ui->carToggles()[0]->defaultCarCheckmark->IsShown());

    // Neither a free car nor an advert car is sold for money.
    for (int car : {0, 3}) {
        ToggleOf(car)->Press();
        EXPECT_FALSE(ui->BuySelectedCar()) << car;
    }
    EXPECT_EQ(wallet->Money(), 120);
}

TEST_F(ShowroomTest, TheCountdownTicksOncePerSecondOfPlay) {
    // One second of the hour is used up, so 3599 seconds are left, which reads 0:59:59.
    SetNow(start + 1 * kSecond);
    Build();
    ToggleOf(2)->Press();
    EXPECT_EQ(LockText(), "0:59:59");
    SetNow(start + 2 * kSecond);
    // Moving the clock alone does not change the text; the screen writes it anew while frames run.
    Seconds(1.0);
    EXPECT_EQ(LockText(), "0:59:58");
}

TEST_F(ShowroomTest, ATimeLockThatRunsOutWhileTheMenuIsOpenRefreshesTheMenuEvenWhenTheCheckComesLate) {
    // 3599 of the 3600 seconds have passed, so the car is still locked with one second to go.
    SetNow(start + 3599 * kSecond);
    Build();
    ToggleOf(2)->Press();
    EXPECT_EQ(LockText(), "0:00:01");
    ASSERT_TRUE(Shown(ui->buyCarLabel));
    // The next check comes five seconds after the lock opened (a stalled frame, a suspended app).
    SetNow(start + 3605 * kSecond);
    // The menu must react to the lock being past its end, not to catching the exact second: at
    // 3605 the time left is already -5.
    Seconds(1.0);
    EXPECT_FALSE(Shown(ui->buyCarLabel));
    EXPECT_TRUE(Shown(ui->selectCarButton));
    EXPECT_TRUE(Shown(ui->tuningButton));
    EXPECT_EQ(LockText(), "");
    EXPECT_FLOAT_EQ(ToggleOf(2)->targetGraphic()->color.w, 1.0f);
}

TEST_F(ShowroomTest, AnAdvertsRewardArrivingLaterRefreshesTheMenu) {
    Build();
    ToggleOf(3)->Press();
    ASSERT_TRUE(Shown(ui->buyAdvertButton));
    // What a granted reward stores.
    catalogue->cars[3].SetAvailable(true);
    // Nothing tells the screen about the change, so it has to notice within a second of frames
    // that the shown car is no longer locked.
    Seconds(1.0);
    EXPECT_FALSE(Shown(ui->buyCarLabel));
    EXPECT_TRUE(Shown(ui->selectCarButton));
}

TEST_F(ShowroomTest, AnAdvertCarWithNoAdvertReadySaysSoAndStaysLocked) {
    Build();
    ToggleOf(3)->Press();
    // No advert is set up here, so the call fails. The notice it shows belongs to the car on view
    // and goes away when another car is chosen.
    EXPECT_FALSE(ui->UnlockSelectedByAdvert());
    EXPECT_TRUE(Shown(ui->noVideo));
    EXPECT_FALSE(catalogue->cars[3].Available());
    ToggleOf(0)->Press();
    EXPECT_FALSE(Shown(ui->noVideo));
    // Not an advert car: nothing to say.
    ToggleOf(1)->Press();
    EXPECT_FALSE(ui->UnlockSelectedByAdvert());
    EXPECT_FALSE(Shown(ui->noVideo));
}

TEST_F(ShowroomTest, TheCountdownShowsZeroNotLessAtTheMomentTheLockOpens) {
    // Exactly one hour of play: not yet open, nothing left to count.
    SetNow(start + 3600 * kSecond);
    // The lock opens only when more than the full hour has passed. At 3600 seconds the time left
    // is zero, and the text must still be there as 0:00:00, since an empty text stands for no
    // countdown.
    Build();
    ToggleOf(2)->Press();
    ASSERT_TRUE(Shown(ui->buyCarLabel));
    EXPECT_EQ(LockText(), "0:00:00");
}

TEST(LockTimeText, WholeDaysHoursMinutesAndSecondsNeverBelowZero) {
    struct Case {
        double seconds;
        const char* text;
    };
    // 90061 is 86400 + 3600 + 60 + 1, hence one day and 1:01:01. Days appear only above 86400
    // seconds, so exactly one day reads 24:00:00. Fractions are cut off, not rounded, and negative
    // or NaN input gives zero.
    const Case cases[] = {
        {90061.0, "1 days 1:01:01"}, {3599.0, "0:59:59"},
        {3599.9, "0:59:59"},         {86400.0, "24:00:00"},
        {86401.0, "1 days 0:00:01"}, {0.0, "0:00:00"},
        {-1.5, "0:00:00"},           {-90061.0, "0:00:00"},
        {std::nan(""), "0:00:00"},   {-std::numeric_limits<double>::infinity(), "0:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(MainMenuUI::FormatLockTime(c.seconds), c.text) << c.seconds;
    // A pattern can be passed in for another language: {0} to {3} take days, hours, minutes and
    // seconds, and :00 pads to two digits.
    EXPECT_EQ(MainMenuUI::FormatLockTime(90061.0, "{0} дн. {1}:{2:00}:{3:00}"), "1 дн. 1:01:01");
}

TEST_F(ShowroomTest, ThePrivacyPanelShowsUntilItIsAcceptedOnce) {
    Build();
    EXPECT_TRUE(Shown(ui->privacyPolicy));
    ui->OnPrivacyPolicyAccepted();
    EXPECT_FALSE(Shown(ui->privacyPolicy));
    EXPECT_EQ(dt::Prefs::GetInt(MainMenuUI::kPrivacyPolicyKey, 0), 1);
    // The first menu is destroyed and a frame is run before the second is built, so the accepted
    // state can only come from the stored value.
    dt::GameObject::Destroy(root);
    Frames();
    Build();
    EXPECT_FALSE(Shown(ui->privacyPolicy));
}

}  // namespace
}  // namespace menu_test
