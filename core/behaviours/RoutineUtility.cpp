/*
 * Wraps an action in a waiting coroutine and lets the owner component run it.
 */
#include "core/behaviours/RoutineUtility.h"

#include <utility>

#include "platform/engine/Log.h"

namespace drivetown {

dt::RoutineHandle RoutineUtility::Do(dt::Component* owner, std::function<void()> action, float delay) {
    if (!owner) {
        dt::Log::Warning("RoutineUtility.Do without an owner; the action does not run");
        return {};
    }
    return owner->StartRoutine(DelayedAction(delay, std::move(action)));
}

// The action is taken by value, so the coroutine keeps it alive after Do has returned.
dt::Routine RoutineUtility::DelayedAction(float delay, std::function<void()> action) {
    co_await dt::WaitSeconds(delay);
    if (action) action();
}

}  // namespace drivetown
