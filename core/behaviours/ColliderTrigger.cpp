/*
 * Turns the engine's trigger callbacks into listener calls through one shared Report, and restarts
 * the collider on enable by a delayed action that this component owns. The collider found at
 * creation is held by a reference that can become null, so it is checked again before use.
 */
#include "core/behaviours/ColliderTrigger.h"

#include <string>

#include "core/behaviours/RoutineUtility.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace drivetown {

void ColliderTrigger::OnCreate() {
    collider_ = gameObject()->GetComponent<dt::Collider>();
    if (dt::Collider* collider = collider_.get()) collider->SetTrigger(true);
}

void ColliderTrigger::OnEnable() {
    dt::Collider* collider = collider_.get();
    if (!collider) return;
    collider->SetEnabled(false);
    RoutineUtility::Do(
        this, [this] { Rearm(); }, REARM_DELAY);
}

void ColliderTrigger::Rearm() {
    dt::Collider* collider = collider_.get();
    if (!collider) return;
    collider->SetEnabled(true);
}

void ColliderTrigger::OnTriggerEnter(dt::Collider& other) {
    Report("enter", other, onTriggerEnter);
}
void ColliderTrigger::OnTriggerStay(dt::Collider& other) {
    Report("stay", other, onTriggerStay);
}
void ColliderTrigger::OnTriggerExit(dt::Collider& other) {
    Report("exit", other, onTriggerExit);
}

void ColliderTrigger::Report(const char* kind, dt::Collider& other,
                             const GlobalEvents::Event<dt::Collider&>& listeners) {
    // Tested before the text is built, so a stay reported over and over costs no string work while
    // logging is off.
    if (logCollisions)
        dt::Log::Debug("Trigger [" + gameObject()->name() + "] " + kind + " [" + other.gameObject()->name() +
                       "]");
    listeners.Raise(other);
}

}  // namespace drivetown
