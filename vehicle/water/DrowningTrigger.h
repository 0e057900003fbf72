#pragma once
// DrowningTrigger: one water volume of a DrowningController (its ancestor):
// UnderWater below the surface, Surface at it. It reports the player's and the
// cars' colliders entering and leaving; colliders on other layers are ignored.
#include "core/behaviours/ColliderTrigger.h"
#include "platform/engine/Ref.h"
#include "vehicle/water/DrowningController.h"

namespace drivetown {

class DrowningTrigger : public ColliderTrigger {
public:
    enum class Type { UnderWater = 0, Surface = 1 };

    Type type = Type::UnderWater;
    dt::Ref<DrowningController> controller;  // among the ancestors, found on creation when not set

    void OnCreate() override;
    void OnTriggerEnter(dt::Collider& other) override;
    void OnTriggerExit(dt::Collider& other) override;

private:
    void Report(bool inside, dt::Collider& other);
};

}  // namespace drivetown
