/*
 * Forwards the trigger calls of one water volume to its controller, with the volume's type
 * choosing which of the two reports is made. Entering and leaving share one path, so both pass the
 * same layer filter.
 */
#include "vehicle/water/DrowningTrigger.h"

#include "platform/engine/Log.h"

namespace drivetown {

void DrowningTrigger::OnCreate() {
    ColliderTrigger::OnCreate();
    if (!controller) controller = gameObject()->GetComponentInParent<DrowningController>(true);
    if (!controller)
        dt::Log::Warning("DrowningTrigger: no DrowningController above '" + gameObject()->name() + "'");
}

void DrowningTrigger::OnTriggerEnter(dt::Collider& other) {
    ColliderTrigger::OnTriggerEnter(other);
    Report(true, other);
}

void DrowningTrigger::OnTriggerExit(dt::Collider& other) {
    ColliderTrigger::OnTriggerExit(other);
    Report(false, other);
}

// The filter belongs here because the controller lists whatever it is handed and does not check
// the layer against Watches itself.
void DrowningTrigger::Report(bool inside, dt::Collider& other) {
    DrowningController* owner = controller.get();
    if (!owner || !owner->Watches(other.layer())) return;
    if (type == Type::UnderWater)
        owner->OnPlayerUnderWater(inside, other);
    else
        owner->OnPlayerAboveWater(inside, other);
}

}  // namespace drivetown
