#pragma once
// ScriptedClock: the wall clock of a scripted run. Once installed, the game's
// UTC clock (dt::Clock, which mission locks and the timed bonuses read) tells
// the time of the installation, plus the run's real seconds since
// (dt::Time::unscaledTime: 1/60 s a frame in a headless run, so a run counts
// the same on a fast machine and a slow one), plus whatever the scenario moved
// it forward by (`advance_clock`).
//
// Limits: main thread only; one installed at a time (the last one wins).
#include <chrono>
#include <memory>

namespace drivetown {

namespace scenario {

class ScriptedClock {
public:
    ~ScriptedClock();

    // From now on dt::Clock reads this clock.
    void Install();
    // dt::Clock reads the system clock again (when this one was installed).
    void Uninstall();
    // Moves the clock forward by `seconds` (no less than 0).
    void Advance(double seconds);
    double advancedSeconds() const { return state_ ? state_->advanced : 0.0; }

private:
    struct State {
        std::chrono::system_clock::time_point base;
        double baseRunSeconds = 0.0;
        double advanced = 0.0;
    };
    std::shared_ptr<State> state_;
    bool installed_ = false;
};

}  // namespace scenario

}  // namespace drivetown
