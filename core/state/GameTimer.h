#pragma once
// GameTimer: the game's one time unit and the date of the first launch.
//
// Time is counted in ticks of 100 ns since 0001-01-01 00:00 UTC as a signed
// 64-bit integer; every stored date of the game (first launch, mission finish
// dates, bonus times) uses it. Now() reads the engine's UTC clock
// (dt::Clock::UtcNow), so tests set the time through dt::Clock::SetSource.
//
// The first launch date is kept under the hashed key of "first_launch_date" as
// a 64-bit integer and cached for the run. As a scene component, GameTimer
// records it on creation, so a scene that holds one fixes the date early.
//
// Limits: main thread only. The clock is trusted: a device clock set back
// makes TimeSinceFirstLaunch() negative. ToTicks takes the system clock's time
// points, which span the years 1678 to 2262.
#include <chrono>
#include <cstdint>

#include "platform/engine/Component.h"

namespace drivetown {

class GameTimer : public dt::Component {
public:
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;
    // Ticks from 0001-01-01 to the system clock's epoch, 1970-01-01.
    static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

    static std::int64_t ToTicks(std::chrono::system_clock::time_point time);
    static std::int64_t Now();

    // The stored first launch date; on the very first call of the first run it
    // is now, and stored. Cached after the first call of a run.
    static std::int64_t FirstLaunchDate();
    static std::int64_t TimeSinceFirstLaunch() { return Now() - FirstLaunchDate(); }

    // Forgets the cached first launch date, as a new run of the app would.
    static void ResetForTests();

    void OnCreate() override { FirstLaunchDate(); }
};

}  // namespace drivetown
