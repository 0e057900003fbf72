#pragma once
// VirtualJoistick: the on-screen stick of the walking player. Every frame it
// reads the touches from dt::Input, converts them into the local space of the
// `joistick` rectangle (through its canvas) and moves the `thumb` knob; it
// then sends onPositionUpdate a unit direction (x, y, 0) while the knob is off
// the rectangle's centre, the zero vector otherwise: any displacement means
// full speed. The centre counts, not the local origin, so a rectangle whose
// pivot sits at a corner rests at zero as well.
//
// A touch that starts inside the rectangle presses the stick; while pressed
// it follows the touch nearest to the knob, clamped to a circle of half the
// rectangle's width around the centre. A jump of the followed point farther than the rectangle's
// scaled width in one frame, or no touch left, releases it and the knob
// returns to the centre.
//
// Limits: the knob is placed in its parent's local space, so it is meant to
// be a child of the rectangle; enabling shows the rectangle and the knob,
// disabling hides them.
#include <limits>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace drivetown {

class VirtualJoistick : public dt::Component {
public:
    dt::Ref<dt::RectTransform> joistick;
    dt::Ref<dt::RectTransform> thumb;
    dt::Notification<dt::Vec3> onPositionUpdate;
    dt::Ref<dt::Canvas> canvas;  // found when enabled

    bool Pressed = false;
    dt::Vec2 localJoistickPos{0.0f};
    dt::Vec2 lastJoistickPos{0.0f};
    dt::Vec2 joistickPos{0.0f};
    bool isPointDown = false;
    float clotherPointDistance = std::numeric_limits<float>::max();
    float distance = 0.0f;

    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;
};

}  // namespace drivetown
