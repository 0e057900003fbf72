#include "core/state/GameTimer.h"

#include <string>

#include "core/prefs/ExtendedPrefs.h"
#include "core/prefs/HashedKey.h"
#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"
#include "platform/engine/Time.h"

namespace drivetown {

namespace {

constexpr std::int64_t kNotLoaded = -1;
std::int64_t firstLaunchDate = kNotLoaded;

const std::string& FirstLaunchDateKey() {
    static const std::string key = HashedKey("first_launch_date");
    return key;
}

}  // namespace

std::int64_t GameTimer::ToTicks(std::chrono::system_clock::time_point time) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>;
    // floor, not a plain cast: a time before 1970 must not round towards the epoch.
    return kUnixEpochTicks + std::chrono::floor<Ticks>(time.time_since_epoch()).count();
}

std::int64_t GameTimer::Now() {
    return ToTicks(dt::Clock::UtcNow());
}

std::int64_t GameTimer::FirstLaunchDate() {
    if (firstLaunchDate != kNotLoaded) return firstLaunchDate;
    std::int64_t stored = ExtendedPrefs::GetLong(FirstLaunchDateKey(), kNotLoaded);
    if (stored < 0 && stored != kNotLoaded) {
        // Only a damaged store holds a date before year 1; start counting again.
        dt::Log::Warning("The stored first launch date " + std::to_string(stored) +
                         " is not a valid date; recording the first launch as now");
        stored = kNotLoaded;
    }
    if (stored == kNotLoaded) {
        stored = Now();
        ExtendedPrefs::SetLong(FirstLaunchDateKey(), stored);
    }
    firstLaunchDate = stored;
    return firstLaunchDate;
}

void GameTimer::ResetForTests() {
    firstLaunchDate = kNotLoaded;
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool gameTimerResetRegistered = dt::TestResets::Add(&GameTimer::ResetForTests);

}  // namespace drivetown
