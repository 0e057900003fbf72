/*
 * Drives a daily bonus through a small scene with two separate clocks: frames and game seconds
 * make the controller run its checks, while Advance and SetNow move the date it compares with the
 * stored time. BuildBonus assembles the scene and Open also waits for the first check; after that
 * a test typically moves the date, calls NextCheck and asks Offered which stage can be taken. Take
 * presses that stage, which pays the account and stores the new time and stage. The stored values
 * outlive a scene, so tests write them before Open to stand for an earlier visit.
 */
#include "economy/TimedBonus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/prefs/ExtendedPrefs.h"
#include "economy/MoneyTimedBonus.h"
#include "economy/PlayerMoney.h"
#include "localization/BuiltInResources.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSettings.h"
#include "platform/engine/LogCapture.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/economy/EconomyFixture.h"
#include "ui/GUIGroup.h"

namespace economy_test {
namespace {

// The bonus as a scene holds it: a controller over a hidden panel with a
// countdown, a "take it" text and seven money stages (day d pays 100 d), each
// with its take button and its earned mark; the player's money beside it.
class TimedBonusTest : public EconomyTest {
protected:
    static constexpr int kStages = 7;

    // Appends to stages, so a test that builds a second scene must clear that list first, or its
    // indexes would still refer to the old stages.
    void BuildBonus(int stageCount = kStages) {
        account = MakeMoney();
        dt::GameObject* root = dt::GameObject::Create("DailyBonus");
        // Kept inactive until the end, so that the controller is enabled with its fields set and
        // its listeners attached. Otherwise its first announcement would go unheard.
        root->SetActive(false);
        controller = root->AddComponent<TimedBonusController>();
        dt::GameObject* panel = dt::CreateUiObject("Panel", root->transform());
        panel->SetActive(false);
        auto* group = panel->AddComponent<GUIGroup>();
        group->fade = false;
        controller->mainUI = group;
        controller->timeText = dt::CreateUiObject("Time", panel->transform())->AddComponent<dt::Text>();
        controller->takeBonusText = dt::CreateUiObject("Take", panel->transform())->AddComponent<dt::Text>();
        controller->onBonusAvailable.AddListener(
            [this](bool available) { availability.push_back(available); });
        controller->onBonusEarned.AddListener([this] { ++bonusesEarned; });
        // The stages are neither handed to the controller nor given a day number here: it has to
        // find them by itself, and a test below checks that they end up numbered from 1.
        for (int i = 0; i < stageCount; ++i) {
            dt::GameObject* object = dt::CreateUiObject("Day" + std::to_string(i + 1), panel->transform());
            auto* stage = object->AddComponent<MoneyTimedBonus>();
            stage->money = 100 * (i + 1);
            stage->earn = dt::CreateUiObject("Take", object->transform());
            stage->earned = dt::CreateUiObject("Earned", object->transform());
            stage->dayText = dt::CreateUiObject("DayText", object->transform())->AddComponent<dt::Text>();
            stage->moneyText = dt::CreateUiObject("MoneyText", object->transform())->AddComponent<dt::Text>();
            stages.push_back(stage);
        }
        root->SetActive(true);
    }
    // Enabled, then the first check one frame later.
    void Open() {
        BuildBonus();
        Frames(2);
    }
    // The next check, after a second of game time.
    static void NextCheck() { Seconds(TimedBonusController::CHECK_INTERVAL); }

    // Index of the one stage that can be taken; -1 when none.
    int Offered() const {
        int offered = -1;
        for (int i = 0; i < static_cast<int>(stages.size()); ++i) {
            const MoneyTimedBonus* s = stages[static_cast<std::size_t>(i)];
            EXPECT_EQ(s->earn->activeSelf(), s->Available() && !s->Earned()) << "day " << i + 1;
            EXPECT_EQ(s->earned->activeSelf(), s->Earned()) << "day " << i + 1;
            if (s->Available()) {
                EXPECT_EQ(offered, -1) << "two stages offered";
                offered = i;
            }
        }
        EXPECT_EQ(offered != -1, controller->IsDailyBonusAvailable());
        return offered;
    }
    // Takes the offered stage; returns its index.
    int Take() {
        const int offered = Offered();
        EXPECT_NE(offered, -1);
        // The EXPECT above does not stop the test, so the index is checked before use.
        if (offered >= 0) stages[static_cast<std::size_t>(offered)]->Earn();
        return offered;
    }
    // The time is a 64-bit tick count and goes through ExtendedPrefs; the stage fits a plain int.
    // The stored stage is the index of the next one to offer, not of the last one taken.
    static std::int64_t StoredTime() { return ExtendedPrefs::GetLong(kBonusTimeKey); }
    static int StoredStage() { return dt::Prefs::GetInt(kBonusStageKey); }
    static void StoreLastBonus(std::int64_t time, int stage) {
        ExtendedPrefs::SetLong(kBonusTimeKey, time);
        dt::Prefs::SetInt(kBonusStageKey, stage);
    }
    const std::string& TimeText() const { return controller->timeText->text(); }

    PlayerMoney* account = nullptr;
    TimedBonusController* controller = nullptr;
    std::vector<MoneyTimedBonus*> stages;
    std::vector<bool> availability;
    int bonusesEarned = 0;
};

// Compares with fixed keys, because a different key would make a player's stored time and stage
// impossible to find.
TEST_F(TimedBonusTest, StoresUnderTheHashedKeysOfItsNames) {
    EXPECT_EQ(TimedBonusController::LastBonusTimeKey(), kBonusTimeKey);
    EXPECT_EQ(TimedBonusController::StageKey(), kBonusStageKey);
    EXPECT_EQ(TimedBonusController::BONUS_PERIOD, kDay);
}

// Hours are not split into days, so three days read 72:00:00. Parts of a second are dropped: one
// tick less than a day reads 23:59:59, and a single tick reads 0:00:00.
TEST_F(TimedBonusTest, CountdownShowsHoursMinutesAndSeconds) {
    struct Case {
        std::int64_t remaining;
        const char* text;
    };
    const std::int64_t second = GameTimer::kTicksPerSecond;
    const Case cases[] = {
        {(3 * 3600 + 5 * 60 + 9) * second, "3:05:09"},
        {kDay, "24:00:00"},
        {kDay - 1, "23:59:59"},
        {3 * kDay, "72:00:00"},
        {1, "0:00:00"},
        {0, ""},
        {-kDay, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimedBonusController::FormatRemaining(c.remaining), c.text) << c.remaining;
}

// Uses BuildBonus rather than Open, to look at the state between enabling and the first check:
// enabling reports false, and the check then reports true and shows the panel.
TEST_F(TimedBonusTest, APlayerWhoNeverTookABonusIsOfferedTheFirstDayAtOnce) {
    BuildBonus();
    EXPECT_EQ(availability, (std::vector<bool>{false})) << "enabling announces nothing to take";
    EXPECT_FALSE(controller->mainUI->IsShown());
    Frames(2);
    EXPECT_EQ(Offered(), 0);
    EXPECT_EQ(availability, (std::vector<bool>{false, true}));
    EXPECT_TRUE(controller->mainUI->IsShown());
    EXPECT_EQ(TimeText(), "");
    EXPECT_TRUE(controller->takeBonusText->enabled());
    EXPECT_EQ(StoredStage(), 0);
    for (int i = 0; i < kStages; ++i) {
        EXPECT_EQ(stages[static_cast<std::size_t>(i)]->day, i + 1);
        EXPECT_EQ(stages[static_cast<std::size_t>(i)]->dayText->text(), std::to_string(i + 1));
        EXPECT_EQ(stages[static_cast<std::size_t>(i)]->moneyText->text(), std::to_string(100 * (i + 1)));
    }
    NextCheck();
    EXPECT_EQ(availability.size(), 2u) << "an offered bonus is not offered again";
    // The second check must not have subscribed to the offered stage again, or a single press
    // would be handled twice.
    EXPECT_EQ(stages[0]->onEarned.listenerCount(), 1);
}

// Follows one bonus from press to countdown: payment, event, stored time and stage, then the panel
// closing.
TEST_F(TimedBonusTest, TakingABonusPaysItStoresNowAndCountsDownToTheNext) {
    Open();
    EXPECT_EQ(Take(), 0);
    EXPECT_EQ(account->Money(), 100);
    EXPECT_EQ(bonusesEarned, 1);
    EXPECT_EQ(StoredTime(), now);
    EXPECT_EQ(StoredStage(), 1);
    EXPECT_EQ(Offered(), -1);
    EXPECT_TRUE(stages[0]->Earned());
    EXPECT_EQ(availability.back(), false);

    EXPECT_TRUE(controller->mainUI->IsShown()) << "the panel stays a second";
    // Game seconds do not move the date, so the countdown still shows a full day after this wait.
    Seconds(1.1);
    EXPECT_FALSE(controller->mainUI->IsShown());
    EXPECT_EQ(TimeText(), "24:00:00");
    EXPECT_FALSE(controller->takeBonusText->enabled());
    // 3 h 5 min of the 24 hours have gone, which leaves 20:55:00.
    Advance(3 * kHour + 5 * GameTimer::kTicksPerMinute);
    NextCheck();
    EXPECT_EQ(TimeText(), "20:55:00");
    EXPECT_EQ(Offered(), -1);
}

// The comparison is strict: at exactly one day the stage stays locked, and one tick later it
// opens. A stored stage of 2 means that index 2, the third day, comes next.
TEST_F(TimedBonusTest, TheNextStageUnlocksOneTickAfterAFullDay) {
    StoreLastBonus(now - kDay, 2);
    Open();
    EXPECT_EQ(Offered(), -1) << "exactly one day is not enough";
    EXPECT_EQ(TimeText(), "");
    Advance(1);
    NextCheck();
    EXPECT_EQ(Offered(), 2);
}

// Goes through the seven stages twice, so index 6 is followed by index 0 and the payments climb
// from 100 to 700 two times.
TEST_F(TimedBonusTest, StagesAdvanceDayAfterDayAndTheSeriesStartsAgainAfterTheLast) {
    Open();
    int paid = 0;
    for (int day = 0; day < 2 * kStages; ++day) {
        SCOPED_TRACE(day);
        EXPECT_EQ(Take(), day % kStages);
        paid += 100 * (day % kStages + 1);
        EXPECT_EQ(account->Money(), paid);
        // 25 hours is over one day, so the next stage opens, and under two, so the series is not
        // reset. The return to the first stage therefore comes from passing the last one.
        Advance(kDay + kHour);
        NextCheck();
    }
    EXPECT_EQ(bonusesEarned, 2 * kStages);
}

// The series survives while less than two full days have passed since the last bonus. One tick
// short of two days still offers index 3; at exactly two days index 0 is offered and stored.
TEST_F(TimedBonusTest, APlayerBackWithinTwoDaysContinuesTheSeriesLaterStartsAgain) {
    struct Case {
        std::int64_t away;  // since the day-3 bonus
        int offered;
    };
    const Case cases[] = {
        {30 * kHour, 3},                                    // day 4
        {2 * kDay - 1, 3}, {2 * kDay, 0}, {50 * kHour, 0},  // a missed day: back to day 1
        {400 * kDay, 0},
    };
    for (const Case& c : cases) {
        // Whole hours, rounded down: the case one tick short of two days appears as 47, the next
        // one as 48.
        SCOPED_TRACE(c.away / kHour);
        Restart();
        stages.clear();
        // Written before Open, so that the first check already finds the earlier visit.
        StoreLastBonus(now - c.away, 3);  // day 3 taken, day 4 next
        Open();
        EXPECT_EQ(Offered(), c.offered);
        EXPECT_EQ(StoredStage(), c.offered);
    }
}

// With the date two days before the stored time, the wait is those two days plus the usual one,
// which gives 72:00:00. The stored time is kept, so the bonus opens one tick after taken + kDay,
// as it would have without the change.
TEST_F(TimedBonusTest, AClockSetBackHoldsTheBonusUntilADayAfterTheStoredTime) {
    Open();
    Take();
    const std::int64_t taken = now;
    Advance(-2 * kDay);
    NextCheck();
    EXPECT_EQ(Offered(), -1) << "no second bonus from turning the clock back";
    EXPECT_EQ(TimeText(), "72:00:00");
    SetNow(taken + kDay);
    NextCheck();
    EXPECT_EQ(Offered(), -1);
    Advance(1);
    NextCheck();
    EXPECT_EQ(Offered(), 1) << "the series goes on";
    EXPECT_EQ(account->Money(), 100);
}

// A negative time counts as never taken, so its stage is ignored as well. A time of 0 also leads
// to the first day, but without a warning, whatever stage is stored beside it.
TEST_F(TimedBonusTest, ADamagedStoredTimeOrStageIsOfferedFromTheFirstDay) {
    struct Case {
        std::int64_t time;
        int stage;
        int offered;
    };
    const Case cases[] = {
        {-1, 3, 0},
        {std::numeric_limits<std::int64_t>::min(), 3, 0},
        {now - 30 * kHour, -4, 0},
        {0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Restart();
        stages.clear();
        StoreLastBonus(c.time, c.stage);
        dt::LogCapture log;
        Open();
        EXPECT_EQ(Offered(), c.offered);
        EXPECT_EQ(StoredStage(), c.offered);
        // Compares Contains with a condition, so each warning must appear in its own cases and be
        // absent from the others.
        EXPECT_EQ(log.Contains(dt::LogLevel::Warning, "The stored time of the last daily bonus " +
                                                          std::to_string(c.time) +
                                                          " is not a valid date; counting it as never taken"),
                  c.time < 0);
        EXPECT_EQ(log.Contains(dt::LogLevel::Warning,
                               "The daily bonus stage -4 is not a stage; offering the first"),
                  c.stage == -4);
    }
}

// 12 is lowered to the last index, 6, and stored that way. Taking it pays 700 and moves the stored
// stage round to 0.
TEST_F(TimedBonusTest, AStoredStageBeyondTheLastIsOfferedAsTheLast) {
    StoreLastBonus(now - 30 * kHour, 12);
    Open();
    EXPECT_EQ(Offered(), kStages - 1);
    EXPECT_EQ(StoredStage(), kStages - 1);
    Take();
    EXPECT_EQ(StoredStage(), 0);
    EXPECT_EQ(account->Money(), 700);
}

// Earn can be called on a stage at any moment, so the stage itself has to refuse. One hour after a
// bonus, index 1 is next but still locked, and pressing it logs a warning and pays nothing.
TEST_F(TimedBonusTest, EarnPaysOnlyAnAvailableStageAndOnlyOnce) {
    StoreLastBonus(now - kHour, 1);
    Open();
    dt::LogCapture log;
    stages[1]->Earn();
    EXPECT_EQ(account->Money(), 0) << "the next stage before its time";
    EXPECT_TRUE(
        log.Contains(dt::LogLevel::Warning, "Day 2 of the daily bonus is not available; nothing is paid"));

    // Now 25 hours after the stored bonus, so index 1 opens.
    Advance(kDay);
    NextCheck();
    ASSERT_EQ(Offered(), 1);
    stages[4]->Earn();
    EXPECT_EQ(account->Money(), 0) << "a stage that is not offered";
    stages[1]->Earn();
    stages[1]->Earn();
    EXPECT_EQ(account->Money(), 200) << "a second press pays nothing";
    EXPECT_EQ(bonusesEarned, 1);
    EXPECT_EQ(StoredStage(), 2);
    stages[0]->Earn();
    EXPECT_EQ(account->Money(), 200) << "an earned stage";
}

// Paying raises onMoneyChanged, and this listener presses the same stage from inside the payment.
// The stage must therefore stop being available before the money is added; otherwise each payment
// would start another.
TEST_F(TimedBonusTest, APaymentThatPressesAgainPaysOnce) {
    Open();
    account->onMoneyChanged.AddListener([this](int) { stages[0]->Earn(); });
    Take();
    EXPECT_EQ(account->Money(), 100);
    EXPECT_EQ(StoredStage(), 1);
}

// Repeated unlocking must leave a single subscription, and disabling the controller must remove
// it.
TEST_F(TimedBonusTest, UnlockingAStageAgainListensToItOnce) {
    Open();
    controller->UnlockStage(0);
    controller->UnlockStage(0);
    EXPECT_EQ(stages[0]->onEarned.listenerCount(), 1);
    controller->gameObject()->SetActive(false);
    EXPECT_EQ(stages[0]->onEarned.listenerCount(), 0) << "a disabled panel does not listen";
}

// Colours approach their target by a fraction of the remaining distance each frame, so they are
// compared with a tolerance. The later stage is already in its default colour and must match it
// exactly.
TEST_F(TimedBonusTest, StageTextsFadeToTheColourOfTheirState) {
    Open();
    MoneyTimedBonus* offered = stages[0];
    MoneyTimedBonus* later = stages[1];
    Frames(64);
    EXPECT_EQ(later->dayText->color, later->defaultTextColor);
    EXPECT_NEAR(offered->dayText->color.r, offered->availableTextColor.r, 1e-3f);
    EXPECT_NEAR(offered->moneyText->color.g, offered->availableTextColor.g, 1e-3f);
    Take();
    Frames(1);
    // The same fraction as the fade's, capped at 1 so that a long frame lands on the target
    // instead of passing it.
    const float step = std::min(10.0f * kFrame, 1.0f);
    const float expected =
        offered->availableTextColor.r + (offered->earnedTextColor.r - offered->availableTextColor.r) * step;
    EXPECT_NEAR(offered->dayText->color.r, expected, 0.05f) << "moves a fraction a frame";
    Frames(64);
    EXPECT_NEAR(offered->dayText->color.r, offered->earnedTextColor.r, 1e-3f);
    EXPECT_NEAR(offered->moneyText->color.g, offered->earnedTextColor.g, 1e-3f);
}

// The format ids name texts in which {0} is replaced by the amount or the day: "+{0} $" with 200
// gives "+200 $".
TEST_F(TimedBonusTest, MoneyStagesShowTheirLocalizedFormats) {
    Lexicor::LocalizationSettings::ResetForTests();
    BuiltInResources::SetFolder(DT_ECONOMY_TEST_DATA);
    dt::Prefs::SetString(Lexicor::LocalizationSettings::kUserLanguageKey, "English");
    auto* manager = dt::GameObject::Create("Localization")->AddComponent<Lexicor::TextLocalizationManager>();
    ASSERT_TRUE(manager->IsAvailable());
    manager->AddRawValue("test_bonus_money", "+{0} $");
    manager->AddRawValue("test_bonus_day", "Day {0}");
    BuildBonus(2);
    for (MoneyTimedBonus* stage : stages) {
        stage->moneyTextFormatID = "test_bonus_money";
        stage->dayTextFormatID = "test_bonus_day";
        // The ids arrive after BuildBonus has activated the scene, so each stage is switched off
        // and on again with them in place before its texts are read.
        stage->gameObject()->SetActive(false);
        stage->gameObject()->SetActive(true);
    }
    Frames(2);
    EXPECT_EQ(stages[1]->moneyText->text(), "+200 $");
    EXPECT_EQ(stages[1]->dayText->text(), "Day 2");
    EXPECT_EQ(stages[0]->moneyText->text(), "+100 $");
    // Language settings and resource folder are static and would carry over into later tests.
    Lexicor::LocalizationSettings::ResetForTests();
    BuiltInResources::SetFolder({});
}

// An inactive account counts as none. The bonus is still used up: the stored stage moves on to 1
// although nothing was paid.
TEST_F(TimedBonusTest, AStageWithoutMoneyInTheScenePaysNothingAndSaysSo) {
    Open();
    account->gameObject()->SetActive(false);
    dt::LogCapture log;
    Take();
    EXPECT_TRUE(
        log.Contains(dt::LogLevel::Error, "No PlayerMoney in the scene: the daily bonus of 100 is not paid"));
    EXPECT_EQ(StoredStage(), 1);
}

}  // namespace
}  // namespace economy_test
