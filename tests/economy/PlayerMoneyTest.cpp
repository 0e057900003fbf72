/*
 * Checks the player's balance from its stored text up to the events it raises. The amount lives in
 * the preferences as encoded text, so tests compare Money() with StoredMoney() to see that the two
 * agree. MakeMoney builds the component with a default amount, and the fixture's updates and
 * changes lists collect what it announces. Tests clear those lists after their setup, so that only
 * the call being examined is counted. The cases go from the encoding through adding, emptying and
 * spending to recovery from text that cannot be decoded.
 */
#include "economy/PlayerMoney.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/prefs/HashedKey.h"
#include "platform/engine/Log.h"
#include "platform/engine/LogCapture.h"
#include "tests/economy/EconomyFixture.h"

namespace economy_test {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

using PlayerMoneyTest = EconomyTest;

// Matches the level exactly, so a test can demand one warning or one error whatever else was
// logged at other levels.
int Count(const dt::LogCapture& log, dt::LogLevel level) {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.level == level ? 1 : 0;
    return n;
}

// Fixes the saved format: a change of byte order, padding or key would make existing saves
// unreadable. For example 500 is 0x1F4, stored as the bytes F4 01 00 00, which encode to
// "9AEAAA==".
TEST_F(PlayerMoneyTest, StoresTheAmountAsBase64OfItsFourLittleEndianBytesUnderTheHashedKey) {
    EXPECT_EQ(PlayerMoney::MoneyKey(), kMoneyKey);
    EXPECT_EQ(HashedKey("player_money"), kMoneyKey);
    struct Case {
        std::int32_t amount;
        const char* text;
    };
    // Both limits and -1 are included because they set the top byte, where a slip in sign or byte
    // order would show.
    const Case cases[] = {
        {500, "9AEAAA=="}, {-1, "/////w=="}, {0, "AAAAAA=="}, {kMax, "////fw=="}, {kMin, "AAAAgA=="},
    };
    PlayerMoney* money = MakeMoney();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(PlayerMoney::Encode(c.amount), c.text);
        EXPECT_EQ(PlayerMoney::Decode(c.text), c.amount);
        money->SetMoney(c.amount);
        EXPECT_EQ(StoredMoney(), c.text);
        // The component's own field holds the encoded text as well, not the plain number.
        EXPECT_EQ(money->mMoney, c.text);
        EXPECT_EQ(money->Money(), c.amount);
    }
    // Bytes after the first four are not part of the amount.
    EXPECT_EQ(PlayerMoney::Decode("9AEAAAA="), 500);
    EXPECT_EQ(PlayerMoney::Decode("AAA="), std::nullopt) << "two bytes";
    EXPECT_EQ(PlayerMoney::Decode("9AEAAA"), std::nullopt) << "unpadded";
}

// Enabling raises an update but no change, since the balance has not moved. A default stays in
// memory as encoded text until something is stored, while a stored value is read and written back
// in its four-byte form.
TEST_F(PlayerMoneyTest, EnablingAnnouncesTheAmountAndNormalisesOnlyAStoredValue) {
    PlayerMoney* fresh = MakeMoney(250);
    EXPECT_EQ(updates, (std::vector<std::string>{"250"}));
    EXPECT_EQ(fresh->Money(), 250);
    EXPECT_EQ(fresh->mDefaultMoney, "+gAAAA==");
    EXPECT_FALSE(dt::Prefs::HasKey(kMoneyKey)) << "the default is not written";
    EXPECT_TRUE(changes.empty());
    // Switched off before the second component is made, so that the updates checked below come
    // from that one alone.
    fresh->gameObject()->SetActive(false);

    updates.clear();
    dt::Prefs::SetString(kMoneyKey, "9AEAAAA=");  // 500 with a fifth byte
    MakeMoney(250);
    EXPECT_EQ(updates, (std::vector<std::string>{"500"}));
    EXPECT_EQ(StoredMoney(), "9AEAAA==");
}

TEST_F(PlayerMoneyTest, AMoneyObjectWithoutASoundGetsASilentOne) {
    dt::GameObject* object = dt::GameObject::Create("Money");
    PlayerMoney* money = object->AddComponent<PlayerMoney>();
    ASSERT_TRUE(money->source);
    EXPECT_EQ(money->source.get(), object->GetComponent<dt::AudioSource>());
    EXPECT_FALSE(money->source->playOnCreation);
    EXPECT_FALSE(money->source->isPlaying());
}

// A sound needs both the call's argument and the component's withSound to allow it. The silent
// cases come before the sounding one, because isPlaying() would stay true from an earlier sound
// and hide a mistake.
TEST_F(PlayerMoneyTest, AddMoneyAnnouncesTheAmountAndTheChangeAndPlaysItsSound) {
    PlayerMoney* money = MakeMoney(100);
    money->logs = true;
    // Enabling has already announced the default of 100, which is not part of what AddMoney does.
    updates.clear();
    dt::LogCapture log;

    money->AddMoney(0);
    EXPECT_TRUE(updates.empty()) << "adding nothing raises nothing";
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_FALSE(dt::Prefs::HasKey(kMoneyKey));

    money->AddMoney(-30, false);
    EXPECT_EQ(money->Money(), 70);
    EXPECT_FALSE(sound->isPlaying()) << "asked for no sound";

    money->withSound = false;
    money->AddMoney(5);
    EXPECT_FALSE(sound->isPlaying()) << "the component's sound is off";

    money->withSound = true;
    money->AddMoney(25);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_EQ(money->Money(), 100);
    EXPECT_EQ(StoredMoney(), PlayerMoney::Encode(100));
    EXPECT_EQ(updates, (std::vector<std::string>{"70", "75", "100"}));
    EXPECT_EQ(changes, (std::vector<int>{-30, 5, 25}));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Add money 25"));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Update money 100"));
}

// The reported change is what was really added, not what was asked for: from kMax - 10, adding 100
// ends at kMax and reports 10.
TEST_F(PlayerMoneyTest, TheAmountStopsAtTheThirtyTwoBitLimitsInsteadOfWrapping) {
    struct Case {
        std::int32_t start;
        std::int32_t add;
        std::int32_t end;  // also the stored amount
        std::vector<int> changes;
    };
    const Case cases[] = {
        {kMax - 10, 100, kMax, {10}},
        {kMax, 1, kMax, {}},  // at the limit: nothing changes, nothing is raised
        {kMin + 5, -100, kMin, {-5}},
        {kMin, kMin, kMin, {}},
        {kMax, kMin, -1, {kMin}},  // in range: plain arithmetic
    };
    PlayerMoney* money = MakeMoney();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.add));
        money->SetMoney(c.start);
        // Cleared after SetMoney, so that the list holds only what AddMoney raises.
        changes.clear();
        dt::LogCapture log;
        money->AddMoney(c.add);
        EXPECT_EQ(money->Money(), c.end);
        EXPECT_EQ(changes, c.changes);
        // Summed in 64 bits because the exact result may not fit in 32: kMin + kMin is -2^32. A
        // warning is expected just when that sum differs from the amount reached.
        const bool clipped = std::int64_t{c.start} + c.add != c.end;
        EXPECT_EQ(Count(log, dt::LogLevel::Warning), clipped ? 1 : 0);
    }
}

TEST_F(PlayerMoneyTest, GetAllEmptiesTheAccountSilentlyFromAnyAmount) {
    PlayerMoney* money = MakeMoney();
    // kMin is the special case: its negation does not fit in 32 bits, so the expected change below
    // must not be computed as -start for it.
    for (std::int32_t start : {1234, -50, kMax, kMin}) {
        SCOPED_TRACE(start);
        money->SetMoney(start);
        changes.clear();
        money->GetAll();
        EXPECT_EQ(money->Money(), 0);
        EXPECT_EQ(StoredMoney(), "AAAAAA==");
        ASSERT_EQ(changes.size(), 1u);
        // The lowest amount's change, 2^31, is reported as the largest int.
        EXPECT_EQ(changes[0], start == kMin ? kMax : -start);
        EXPECT_FALSE(sound->isPlaying());
    }
}

// A refused request leaves the balance and the events untouched. The limit is inclusive: with 300
// on the account, 301 fails and 300 succeeds.
TEST_F(PlayerMoneyTest, GetMoneyTakesOnlyWhatThePlayerHasAndRefusesNegativeAmounts) {
    PlayerMoney* money = MakeMoney(300);
    money->logs = true;
    dt::LogCapture log;

    EXPECT_FALSE(money->GetMoney(301)) << "more than the balance";
    EXPECT_EQ(money->Money(), 300);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Try to get money 301"));

    for (std::int32_t negative : {-1, -500, kMin}) {
        SCOPED_TRACE(negative);
        // Cleared on each pass, so that the count of one warning belongs to this amount alone.
        log.Clear();
        EXPECT_FALSE(money->GetMoney(negative));
        EXPECT_EQ(money->Money(), 300) << "a negative price would pay the player";
        EXPECT_TRUE(changes.empty());
        EXPECT_EQ(Count(log, dt::LogLevel::Warning), 1);
    }

    EXPECT_TRUE(money->GetMoney(300)) << "exactly the balance";
    EXPECT_EQ(money->Money(), 0);
    EXPECT_EQ(changes, (std::vector<int>{-300}));
    EXPECT_TRUE(sound->isPlaying());
    // Taking nothing succeeds even on an empty account, and raises no change: the count below is
    // still one, from the 300 taken earlier.
    EXPECT_TRUE(money->GetMoney(0));
    EXPECT_FALSE(money->GetMoney(1));
    EXPECT_EQ(changes.size(), 1u);
}

// Damaged text must neither lose the player's data nor flood the log: the default takes over, the
// original text is copied under a second key, and the error appears once.
TEST_F(PlayerMoneyTest, UndecodableStoredMoneyFallsBackToTheDefaultOnceAndIsKeptAside) {
    const std::string longGarbage(5000, '#');
    const std::string damaged[] = {"not base64!", "AAA=", "", "9AEAAA", longGarbage};
    for (const std::string& text : damaged) {
        SCOPED_TRACE(dt::Log::Quote(text, 20));
        dt::Prefs::Reset();
        dt::Prefs::SetString(kMoneyKey, text);
        updates.clear();
        // Capturing starts before the component is made, because enabling already reads the stored
        // text.
        dt::LogCapture log;
        PlayerMoney* money = MakeMoney(150);
        EXPECT_EQ(updates, (std::vector<std::string>{"150"}));
        EXPECT_EQ(money->Money(), 150);
        // Adding starts from the default, so 150 becomes 160.
        money->AddMoney(10);
        EXPECT_EQ(money->Money(), 160);

        ASSERT_EQ(Count(log, dt::LogLevel::Error), 1) << "one line however often it is read";
        // This is the first captured line of whatever level, so the test also requires that
        // nothing is logged ahead of the error.
        const std::string& line = log.Lines()[0].text;
        EXPECT_NE(line.find(dt::Log::Quote(text)), std::string::npos) << line;
        EXPECT_LT(line.size(), 400u) << "the stored text is clipped";
        EXPECT_EQ(dt::Prefs::GetString(std::string(kMoneyKey) + "_damaged"), text) << "kept whole";
        EXPECT_EQ(PlayerMoney::DamagedMoneyKey(), std::string(kMoneyKey) + "_damaged");
        // Retires this component before the next damaged text is tried with a new one.
        money->gameObject()->SetActive(false);
    }
}

}  // namespace
}  // namespace economy_test
