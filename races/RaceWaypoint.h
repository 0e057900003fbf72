#pragma once
// RaceWaypoint: a checkpoint of a race, a trigger volume with a direction
// arrow and a finish flag to show. It reports the player's race car entering
// it (onWaypointReached); other cars pass through unnoticed. The collider on
// its object is made a trigger on creation.
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class RaceWaypoint : public dt::Component {
public:
    dt::Ref<dt::GameObject> arrow, finish;
    // Kept with the scene data; entering is decided by the race car alone.
    std::uint32_t collisionMask = 0;
    dt::Notification<> onWaypointReached;

    void OnCreate() override;
    void OnTriggerEnter(dt::Collider& other) override;

    void ShowArrow(bool shown);
    void ShowFinish(bool shown);
    bool ArrowShown() const;
    bool FinishShown() const;
};

}  // namespace drivetown
