/*
 * Checks GameTimer's 100-nanosecond ticks counted from year one, and the first launch date it
 * keeps in the preferences. The date is cached in static state and stored as two 32-bit halves
 * under one hashed key with two suffixes. The fixture supplies an in-memory store and a clock that
 * moves only when a test sets it, so times can be compared exactly. Calling
 * GameTimer::ResetForTests while keeping the store stands for a new run of the game.
 */
#include "core/state/GameTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "platform/prefs/MemoryPrefsStore.h"

using namespace drivetown;

namespace {

using std::chrono::system_clock;
using namespace std::chrono_literals;

// The hashed key of "first_launch_date", as stored files hold it.
constexpr const char* kFirstLaunchKey = "1538007639";

system_clock::time_point Utc(int year, unsigned month, unsigned day, int hour = 0) {
    return std::chrono::sys_days{std::chrono::year{year} / month / day} + std::chrono::hours{hour};
}

class GameTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dt::Engine::Instance().ResetForTests();
        dt::Prefs::SetStore(&store);
        GameTimer::ResetForTests();
        // Set last, since the engine's reset puts the system clock back.
        SetTime(Utc(2024, 5, 1, 12));
    }
    void TearDown() override {
        GameTimer::ResetForTests();
        dt::Prefs::Reset();
        // The clock source captures this fixture, so the reset must remove it before the fixture
        // is gone.
        dt::Engine::Instance().ResetForTests();
    }
    void SetTime(system_clock::time_point t) {
        now = t;
        dt::Clock::SetSource([this] { return now; });
    }
    std::int64_t StoredFirstLaunch() const {
        // Each half goes through uint32 first. A stored low half of -1 must count as 4294967295;
        // widened with its sign it would overwrite the high half with ones.
        const auto low = static_cast<std::uint32_t>(store.GetInt(std::string(kFirstLaunchKey) + "_lowBits"));
        const auto high =
            static_cast<std::uint32_t>(store.GetInt(std::string(kFirstLaunchKey) + "_highBits"));
        return static_cast<std::int64_t>(std::uint64_t{high} << 32 | low);
    }

    dt::MemoryPrefsStore store;
    system_clock::time_point now;
};

TEST_F(GameTimerTest, TicksCountHundredNanosecondsFromYearOne) {
    struct Case {
        system_clock::time_point time;
        std::int64_t ticks;
    };
    // Ticks are rounded down, so 150 ns after 1970 is one tick. The year 2000 lies 10957 days
    // after 1970, and at 864,000,000,000 ticks a day that adds 9,466,848,000,000,000.
    const std::vector<Case> cases = {
        {system_clock::time_point{}, 621355968000000000},
        {Utc(1970, 1, 1), 621355968000000000},
        {Utc(2000, 1, 1), 630822816000000000},
        {Utc(1970, 1, 1) + 150ns, 621355968000000001},
        // Before 1970 a partial tick counts down, not towards the epoch.
        {Utc(1970, 1, 1) - 50ns, 621355967999999999},
        {Utc(1900, 1, 1), 599266080000000000},
    };
    for (const Case& c : cases) EXPECT_EQ(GameTimer::ToTicks(c.time), c.ticks);
    EXPECT_EQ(GameTimer::kTicksPerHour, 36'000'000'000);
    EXPECT_EQ(GameTimer::kTicksPerMinute, 600'000'000);
}

TEST_F(GameTimerTest, NowReadsTheEngineClock) {
    SetTime(Utc(2000, 1, 1));
    EXPECT_EQ(GameTimer::Now(), 630822816000000000);
}

TEST_F(GameTimerTest, TheFirstLaunchIsStoredOnceAndReadOnLaterRuns) {
    const std::int64_t first = GameTimer::Now();
    EXPECT_EQ(GameTimer::FirstLaunchDate(), first);
    EXPECT_EQ(StoredFirstLaunch(), first);

    // A later run: fresh cache, same store, two hours on.
    GameTimer::ResetForTests();
    // With the cache gone the date can only come from the store. If it were taken anew, it would
    // be two hours later than the first.
    SetTime(now + 2h);
    EXPECT_EQ(GameTimer::FirstLaunchDate(), first);
    EXPECT_EQ(StoredFirstLaunch(), first);
    EXPECT_EQ(GameTimer::TimeSinceFirstLaunch(), 2 * GameTimer::kTicksPerHour);
}

TEST_F(GameTimerTest, TheComponentRecordsTheFirstLaunchWhenCreated) {
    // Nothing asks for the date here; adding the component is enough to store it.
    dt::GameObject::Create("timer")->AddComponent<GameTimer>();
    EXPECT_TRUE(store.HasKey(std::string(kFirstLaunchKey) + "_lowBits"));
    EXPECT_EQ(StoredFirstLaunch(), GameTimer::Now());
}

TEST_F(GameTimerTest, ADamagedDateIsLoggedAndReplacedByNow) {
    // A high half of -5 makes the joined value negative, -21474836473 with the 7 below it, which
    // is no possible date.
    store.SetInt(std::string(kFirstLaunchKey) + "_highBits", -5);
    store.SetInt(std::string(kFirstLaunchKey) + "_lowBits", 7);
    dt::LogCapture log;

    // The clock stands still, so separate calls of Now() give the same ticks and can be compared
    // for equality.
    EXPECT_EQ(GameTimer::FirstLaunchDate(), GameTimer::Now());
    EXPECT_EQ(StoredFirstLaunch(), GameTimer::Now());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, dt::LogLevel::Warning);
}

}  // namespace
