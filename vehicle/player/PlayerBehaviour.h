#pragma once
// PlayerBehaviour: the proximity scan around the player. Every UPDATE_TIME
// seconds of game time, while enabled, it shows the touch controls (thumbs) of
// the interactive objects within `radius` and hides those that left, and
// remembers the enterable car within half that radius (the last one the query
// found wins). It sits on the walking player, and inside the car camera for
// the driver.
//
// Limits: a thumb is found by the trigger sphere on its object. The result
// buffers grow by doubling whenever a query fills them, so no result is lost.
// Disabling hides every shown thumb; CarNear keeps its last value.
#include <vector>

#include "interaction/touch/InteractiveThumb.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/physics/Collider.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/player/EnterExitCar.h"

namespace drivetown {

class PlayerBehaviour : public dt::Component {
public:
    static constexpr float UPDATE_TIME = 0.3333f;  // seconds between two scans

    float radius = 3.0f;                   // m; the car scan reaches half as far
    dt::LayerMask interactiveLayer = ~1u;  // every layer but 0
    dt::LayerMask carLayer = 0;            // none until the scene sets it

    // A thumb shown by the scan and the collider it was found by.
    struct ShownThumb {
        dt::Ref<dt::Collider> collider;
        dt::Ref<InteractiveThumb> thumb;
    };
    std::vector<ShownThumb> interactiveThumbs;
    // The colliders found by the last scan.
    std::vector<dt::Ref<dt::Collider>> interactiveColliders;

    EnterExitCar* CarNear() const { return carNear_.get(); }
    CarBehaviour* CarBehaviourNear() const { return carBehaviourNear_.get(); }

    // One scan, as the routine runs it.
    void Scan();

    // Current sizes of the query buffers (32 and 16 at first).
    int interactiveBufferSize() const { return static_cast<int>(interactiveColliderBuffer_.size()); }
    int carBufferSize() const { return static_cast<int>(carColliderBuffer_.size()); }

    void OnEnable() override;
    void OnDisable() override;

private:
    dt::Routine ScanLoop();
    // Overlap query into `buffer`, doubled until the results fit; returns the count.
    int Query(float queryRadius, dt::LayerMask mask, dt::TriggerQuery triggers,
              std::vector<dt::Collider*>& buffer);
    void ScanThumbs(int found);
    void ScanCars(int found);

    // Scratch space of one scan; emptied before the scan returns.
    std::vector<dt::Collider*> interactiveColliderBuffer_ = std::vector<dt::Collider*>(32, nullptr);
    std::vector<dt::Collider*> carColliderBuffer_ = std::vector<dt::Collider*>(16, nullptr);
    std::vector<dt::Ref<InteractiveThumb>> leavingThumbs_;
    dt::Ref<EnterExitCar> carNear_;
    dt::Ref<CarBehaviour> carBehaviourNear_;
};

}  // namespace drivetown
