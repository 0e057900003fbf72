#pragma once
// Trigger volumes.
//
// ColliderTrigger is the base of every trigger-volume component: on creation
// it makes the collider on its object a trigger; each time it is enabled it
// switches that collider off and, 1 s of game time later, on again, so that
// whatever is already inside reports a fresh entry (and nothing counts during
// that second). Switching the collider off reports an exit for what was
// inside. Disabling the component first stops the pending switch-on: the
// collider stays off until the component is enabled again.
//
// Derived components extend OnTriggerEnter / OnTriggerStay / OnTriggerExit and
// call the ColliderTrigger version first, so listeners hear of a collider
// before the derived handling runs.
//
// ColliderEventTrigger passes every enter, stay and exit to scene-bound
// notifications, with no logging and no re-arming.
#include "core/events/GlobalEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Collider.h"

namespace drivetown {

class ColliderTrigger : public dt::Component {
public:
    // Listener lists with the rules of the event bus: subscribe when enabled,
    // unsubscribe when disabled, with the same (object, operation) pair.
    using Listener = GlobalEvents::GlobalDelegate<dt::Collider&>;
    GlobalEvents::Event<dt::Collider&> onTriggerEnter;
    GlobalEvents::Event<dt::Collider&> onTriggerExit;
    GlobalEvents::Event<dt::Collider&> onTriggerStay;
    bool logCollisions = false;  // a debug line for every enter, stay and exit

    // How long the collider stays off after the component is enabled.
    static constexpr float REARM_DELAY = 1.0f;

    void OnCreate() override;
    void OnEnable() override;
    void OnTriggerEnter(dt::Collider& other) override;
    void OnTriggerStay(dt::Collider& other) override;
    void OnTriggerExit(dt::Collider& other) override;

protected:
    // The trigger collider on this object; null when it has none.
    dt::Collider* TriggerCollider() const { return collider_.get(); }

private:
    void Rearm();
    void Report(const char* kind, dt::Collider& other, const GlobalEvents::Event<dt::Collider&>& listeners);

    dt::Ref<dt::Collider> collider_;
};

class ColliderEventTrigger : public dt::Component {
public:
    dt::Notification<dt::Collider&> onEnter;
    dt::Notification<dt::Collider&> onStay;
    dt::Notification<dt::Collider&> onExit;

    void OnTriggerEnter(dt::Collider& other) override { onEnter.Invoke(other); }
    void OnTriggerStay(dt::Collider& other) override { onStay.Invoke(other); }
    void OnTriggerExit(dt::Collider& other) override { onExit.Invoke(other); }
};

}  // namespace drivetown
