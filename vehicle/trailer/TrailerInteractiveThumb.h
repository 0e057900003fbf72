#pragma once
// TrailerInteractiveThumb: the trailer's coupling button. While its screen
// element exists it looks every 0.33 s for a hitch (a TrailerConnection on a
// collider of `carLayer`, or on one of its parents) within `distance` of the
// thumb. A tap uncouples a coupled trailer, couples a free one to the hitch
// found, or shows the "no car near" popup. The tap looks again first, so a
// car that drove off since the last look is not coupled from afar.
#include <string>
#include <vector>

#include "interaction/touch/ButtonThumbs.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/physics/PhysicsWorld.h"
#include "vehicle/trailer/Trailer.h"
#include "vehicle/trailer/TrailerConnection.h"

namespace dt {
class Collider;
}

namespace drivetown {

class TrailerInteractiveThumb : public InteractiveButtonThumb {
public:
    static constexpr float kSearchInterval = 0.33f;

    dt::LayerMask carLayer = 0;
    float distance = 10.0f;
    std::string popupTitleTextId;
    std::string noCarsNearMessageTextId;
    dt::Ref<Trailer> trailer;
    dt::Ref<TrailerConnection> connectionNear;

    // One look for the nearest hitch; what the search routine does each time.
    void SearchConnection();

    void OnCreate() override;
    void OnInteract() override;
    void OnThumbCreated(dt::GameObject* element) override;
    void OnThumbDestroyed() override;

private:
    dt::Routine SearchRoutine();

    std::vector<dt::Collider*> connectionColliderBuffer = std::vector<dt::Collider*>(16);
    dt::RoutineHandle search_;
};

}  // namespace drivetown
