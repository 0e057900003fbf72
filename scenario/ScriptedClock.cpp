/*
 * Feeds dt::Clock from a State shared between this object and the installed source. Install fills
 * that state on its first call and reuses it later, so a second Install keeps the original base
 * time and the seconds already advanced. With 10 s run and 60 s advanced, the clock reads base
 * plus 70 s.
 */
#include "scenario/ScriptedClock.h"

#include <algorithm>

#include "platform/engine/Time.h"

namespace drivetown {

namespace scenario {

ScriptedClock::~ScriptedClock() {
    Uninstall();
}

void ScriptedClock::Install() {
    if (!state_) {
        state_ = std::make_shared<State>();
        state_->base = std::chrono::system_clock::now();
        state_->baseRunSeconds = dt::Time::unscaledTime();
    }
    // The source keeps its state alive: a copy of the clock left installed stays valid.
    const std::shared_ptr<const State> state = state_;
    dt::Clock::SetSource([state] {
        const double seconds = dt::Time::unscaledTime() - state->baseRunSeconds + state->advanced;
        return state->base + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                 std::chrono::duration<double>(seconds));
    });
    installed_ = true;
}

void ScriptedClock::Uninstall() {
    if (!installed_) return;
    installed_ = false;
    dt::Clock::SetSource({});
}

void ScriptedClock::Advance(double seconds) {
    // Once a state exists this line does not install again, even after Uninstall.
    if (!state_) Install();
    state_->advanced += std::max(seconds, 0.0);
}

}  // namespace scenario

}  // namespace drivetown
