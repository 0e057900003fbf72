#pragma once
// CinematicCamera: a slow turning shot around a car. The component's object
// stays on the car's position and turns about the vertical by turnSpeed; its
// `pivot` child (created as "Pivot" when missing) sits `distance` back and
// `height` up and looks at the car. targetFieldOfView is the field of view
// that keeps about frameHeight metres of the car's surroundings in view at the
// pivot's distance; the car camera eases towards it.
//
// Limits: updated after the frame calls, only while it has a target.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace dt {

class CinematicCamera : public Component {
public:
    Ref<Transform> pivot;
    float targetFieldOfView = 30.0f;
    float distance = 12.0f;
    float height = 2.0f;
    float turnSpeed = 8.0f;    // degrees per second
    float frameHeight = 5.0f;  // metres seen at the pivot's distance
    float minFieldOfView = 10.0f;
    float maxFieldOfView = 60.0f;

    void SetTarget(Transform* target);
    Transform* target() const { return target_.get(); }

    void OnCreate() override;
    void OnLateFrame() override;

private:
    Ref<Transform> target_;
};

}  // namespace dt
