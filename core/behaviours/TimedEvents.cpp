#include "core/behaviours/TimedEvents.h"

#include "core/behaviours/RoutineUtility.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

void TimedEvents::OnEnable() {
    onStart.Invoke();
    // A listener of onStart may have switched this component off again.
    if (isActiveAndEnabled()) StartRoutine(Run());
}

dt::Routine TimedEvents::Run() {
    co_await dt::WaitSeconds(duration);
    onFinish.Invoke();
}

void TimedObjectDisabler::OnEnable() {
    RoutineUtility::Do(
        this, [this] { gameObject()->SetActive(false); }, time);
}

}  // namespace drivetown
