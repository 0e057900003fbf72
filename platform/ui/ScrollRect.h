#pragma once
// ScrollRect: a view (the viewport's rect, by default its own) onto a larger
// content rect that the player drags.
//
// Normalized position, per axis: 0 puts the content's left (bottom) edge at
// the viewport's left (bottom) edge, 1 its right (top) edge at the viewport's
// right (top) edge. Setting it does not clamp (values outside 0..1 show the
// content past its end, as a sweeping animation may want); drags keep the
// content inside its bounds. Along an axis where the content is not larger than
// the viewport the position reads 0 and cannot be changed.
//
// A drag moves the content with the pointer, on the enabled axes. onValueChanged
// hears the normalized position after every move, by drag or by a set.
//
// Limits: the content must lie below the viewport, unrotated; no inertia,
// elastic edges or scroll bars.
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace dt {

class ScrollRect : public UiBehaviour {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // none: this object's rect
    bool horizontal = true;
    bool vertical = true;

    Vec2 normalizedPosition();
    void SetNormalizedPosition(const Vec2& position);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float position);
    void SetVerticalNormalizedPosition(float position);

    Notification<Vec2> onValueChanged;

    bool TakesDrag() const override { return true; }
    void OnBeginDrag(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    void OnEndDrag(const PointerEventData& event) override;

private:
    RectTransform* View();
    // Content and view bounds in the view's local units; false without content.
    bool Bounds(UiRect& contentBounds, UiRect& viewBounds);
    // Moves the content by `delta` view units.
    void MoveContent(const Vec2& delta);
    // Puts one axis at a normalized position; false when it cannot move.
    bool SetAxis(int axis, float position);

    Vec2 dragStartContent_{0.0f};  // content's anchored position when the drag began
    Vec2 dragStartPointer_{0.0f};  // press point in the content parent's local units
    bool dragging_ = false;
};

}  // namespace dt
