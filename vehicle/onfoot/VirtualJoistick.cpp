/*
 * Turns touches into a walking direction, once per frame. OnFrame first picks a touch: any one
 * inside the rectangle while the stick is released, or the one nearest the knob while it is
 * pressed. It then decides whether the press holds, places the knob and sends the direction. The
 * Pressed flag and the knob position carry over between frames, so the choice made in one frame
 * steers the search in the next. All positions are in the rectangle's local space.
 */
#include "vehicle/onfoot/VirtualJoistick.h"

#include <glm/glm.hpp>

#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/UiSystem.h"

namespace drivetown {

namespace {

// Shows or hides an element's object, never the joystick's own (that would disable it).
void SetShown(dt::Component* element, const dt::Component& self, bool shown) {
    if (element && element->gameObject() != self.gameObject()) element->gameObject()->SetActive(shown);
}

// Left squared to save the root, so whatever it is compared with must be squared too, as reach is
// below.
float LengthSquared(const dt::Vec2& v) {
    return glm::dot(v, v);
}

}  // namespace

// The canvas is looked up at each enable, from the rectangle first and from the parents only when
// that gives none. OnFrame needs it for its scale and counts 1 without it.
void VirtualJoistick::OnEnable() {
    if (dt::RectTransform* rect = joistick.get()) canvas = rect->canvas();
    if (!canvas) canvas = gameObject()->GetComponentInParent<dt::Canvas>();
    SetShown(joistick.get(), *this, true);
    SetShown(thumb.get(), *this, true);
    Pressed = false;
}

void VirtualJoistick::OnDisable() {
    SetShown(joistick.get(), *this, false);
    SetShown(thumb.get(), *this, false);
    Pressed = false;
}

void VirtualJoistick::OnFrame() {
    dt::RectTransform* rect = joistick.get();
    if (!rect) return;
    const dt::UiRect area = rect->rect();
    // Directions count from the rectangle's centre, wherever its pivot (the local origin) sits.
    const dt::Vec2 centre = area.center();
    const float screenHeight = dt::UiSystem::Instance().screenSize().y;

    isPointDown = false;
    clotherPointDistance = std::numeric_limits<float>::max();
    const int touches = dt::Input::touchCount();
    for (int i = 0; i < touches; ++i) {
        const dt::Touch touch = dt::Input::GetTouch(i);
        // Touches count from the top left; interface points from the bottom left.
        const dt::Vec2 screenPoint(touch.position.x, screenHeight - touch.position.y);
        if (!rect->ScreenPointToLocalPoint(screenPoint, joistickPos)) continue;
        // Pressed still holds last frame's answer here. A held stick looks at every touch and
        // keeps the closest, so a second finger elsewhere does not take the knob. A released one
        // stops at the first touch inside, whether it began there or slid in. The right and top
        // edges count as outside.
        if (Pressed) {
            const float d = LengthSquared(joistickPos - localJoistickPos);
            if (d < clotherPointDistance) {
                clotherPointDistance = d;
                localJoistickPos = joistickPos;
            }
        } else if (joistickPos.x >= area.x && joistickPos.x < area.x + area.width &&
                   joistickPos.y >= area.y && joistickPos.y < area.y + area.height) {
            isPointDown = true;
            localJoistickPos = joistickPos;
            break;
        } else {
            isPointDown = false;
        }
    }

    if (Pressed) {
        const float scale = canvas ? canvas->scale() : 1.0f;
        const float reach = scale * area.width;
        distance = LengthSquared(localJoistickPos - lastJoistickPos);
        // A jump this far is another finger or a lost touch, not the stick moving.
        Pressed = (isPointDown || touches > 0) && distance < reach * reach;
        // The raw point is kept before the clamp below, so next frame's jump is measured from the
        // finger and not from the knob. With a width of 200 the radius is 100: a finger at (120,
        // 160) from the centre is 200 away, and the knob goes to (60, 80).
        lastJoistickPos = localJoistickPos;
        const float radius = area.width * 0.5f;
        const dt::Vec2 offset = localJoistickPos - centre;
        const float length = glm::length(offset);
        if (length > radius && length > 0.0f) localJoistickPos = centre + offset * (radius / length);
    } else {
        Pressed = isPointDown;
    }
    if (!Pressed) {
        localJoistickPos = centre;
        lastJoistickPos = localJoistickPos;
    }

    if (dt::RectTransform* knob = thumb.get()) knob->SetLocalPosition(dt::Vec3(localJoistickPos, 0.0f));
    const dt::Vec2 offset = localJoistickPos - centre;
    const float length = glm::length(offset);
    // The small threshold keeps a resting knob from being divided by a zero length. An offset of
    // (30, 40) has length 50 and is sent as (0.6, 0.8, 0).
    onPositionUpdate.Invoke(length > 0.00001f ? dt::Vec3(offset / length, 0.0f) : dt::Vec3(0.0f));
}

}  // namespace drivetown
