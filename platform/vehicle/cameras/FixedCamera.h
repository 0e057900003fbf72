#pragma once
// FixedCamera: a roadside camera of the scene that watches a car go by. While
// tracking is allowed it looks at its target every frame after the frame
// calls; when the target is farther than maxDistance (or on the first frame of
// tracking) it moves to a new post ahead of the car along the car's heading,
// sideOffset to the side and height above the road, so the car drives past it.
//
// Limits: the post is placed by the car's heading alone, not by the road.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace dt {

class FixedCamera : public Component {
public:
    float maxDistance = 50.0f;  // metres from the car before the camera moves on
    float aheadDistance = 30.0f;
    float sideOffset = 6.0f;
    float height = 2.5f;

    void SetTarget(Transform* target);
    Transform* target() const { return target_.get(); }
    void StartTracking();
    void StopTracking();
    bool isTracking() const { return tracking_; }

    void OnLateFrame() override;

private:
    void Relocate(const Transform& target);

    Ref<Transform> target_;
    bool tracking_ = false;
    bool placed_ = false;
};

}  // namespace dt
