#include "core/behaviours/ColliderTrigger.h"

#include <cstddef>
#include <string>
#include <vector>

#include "core/behaviours/RoutineUtility.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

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
    // A parked car inside the volume is asleep and would never be reported.
    const dt::ColliderBounds box = collider->bounds();
    std::vector<dt::Collider*> inside(16);
    int count = 0;
    for (bool full = true; full;) {
        full = false;
        count = dt::Physics::OverlapBox(box.center(), box.extents(), dt::IdentityQuat(), inside,
                                        dt::kAllLayers, &full);
        if (full) inside.resize(inside.size() * 2);
    }
    for (int i = 0; i < count; ++i)
        if (dt::Rigidbody* body = inside[static_cast<std::size_t>(i)]->attachedRigidbody()) body->WakeUp();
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
    if (logCollisions)
        dt::Log::Debug("Trigger [" + gameObject()->name() + "] " + kind + " [" + other.gameObject()->name() +
                       "]");
    listeners.Raise(other);
}
