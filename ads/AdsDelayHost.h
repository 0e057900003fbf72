#pragma once
// AdsDelayHost: the main-thread dispatcher of the advertising code. The ad
// SDKs report from their own threads; everything they make the game do is
// posted here and runs on the main thread, in the order it was posted, in the
// frame calls of the next frame the host sees (its OnFrame). InvokeLater waits
// in real time, so a paused game (time scale 0) still gets its adverts' steps.
//
// The queue is the process's, not the component's: Post and InvokeLater are
// safe from any thread at any time, also before Boot() or while the host is
// being replaced; what is posted then waits for the next host's frame.
//
// In scripted runs (dt::AdSdkWorker::UseSteppedClock) the host's frame call
// also advances the SDK stand-ins' clock to the frame clock, so their answers
// come in the same frames every run.
//
// An action that throws is logged as a warning and the next one runs. An
// action posted while the queue is being run waits for the next frame.
#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace drivetown {

class AdsDelayHost : public dt::Component {
public:
    using Action = std::function<void()>;

    // The live host; nullptr before Boot (main thread only).
    static AdsDelayHost* I();
    // Creates the persistent object "AdsDelayHost" with the host once; later
    // calls return the live one (main thread only).
    static AdsDelayHost* Boot();

    // Thread-safe. A missing action is ignored.
    static void Post(Action action);
    // Thread-safe. Runs `action` on the main thread `seconds` of real time
    // after the host takes it from the queue; a wait that is not a positive
    // finite number lasts one frame.
    static void InvokeLater(float seconds, Action action);

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    static void Run(const Action& action);
    dt::Routine RunAfter(float seconds, Action action);

    std::vector<Action> running_;  // the frame's actions, capacity kept between frames
};

}  // namespace drivetown
