#pragma once
// RoutineUtility: run an action once after a delay of game time, as a routine
// owned by a component. Like every routine it stops without running the action
// when the owner is disabled, its object deactivated or destroyed first.
#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace drivetown {

class RoutineUtility {
public:
    // Starts DelayedAction(delay, action) on `owner`. Without an owner, or on an
    // owner that is not enabled on an active object, nothing runs (logged).
    static dt::RoutineHandle Do(dt::Component* owner, std::function<void()> action, float delay);
    // A routine that waits `delay` seconds of game time, then calls `action`.
    static dt::Routine DelayedAction(float delay, std::function<void()> action);
};

}  // namespace drivetown
