/*
 * Scrolls by changing the content's anchored position, comparing content and view as boxes in the
 * view's local units. A normalized position of 0 puts their left or bottom edges together, 1 their
 * right or top edges. Bounds feeds both reading and setting. Dragging works in the units of the
 * content's parent instead, then uses SetAxis to bring the content back over the view.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>

#include "platform/engine/GameObject.h"

namespace dt {

namespace {
constexpr float kMinHidden = 0.001f;  // canvas units; less counts as content that fits
}

RectTransform* ScrollRect::View() {
    if (RectTransform* v = viewport.get()) return v;
    // Without a viewport the object's own rect serves as the view.
    return gameObject()->GetOrAddComponent<RectTransform>();
}

bool ScrollRect::Bounds(UiRect& contentBounds, UiRect& viewBounds) {
    RectTransform* c = content.get();
    if (!c) return false;
    RectTransform* view = View();
    UiMatrix toView;
    if (!view->localToScreen().Invert(toView)) return false;
    viewBounds = view->rect();
    const auto corners = c->screenCorners();
    Vec2 lo = toView.Apply(corners[0]);
    Vec2 hi = lo;
    for (const Vec2& corner : corners) {
        lo = glm::min(lo, toView.Apply(corner));
        hi = glm::max(hi, toView.Apply(corner));
    }
    contentBounds = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return true;
}

Vec2 ScrollRect::normalizedPosition() {
    UiRect c, v;
    Vec2 n(0.0f);
    if (!Bounds(c, v)) return n;
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = c.size()[axis] - v.size()[axis];
        // A view from -100 to 100 over content from -300 to 150 hides 250 units, so the position
        // is 200 / 250 = 0.8. An axis whose content fits stays at 0.
        if (hidden > kMinHidden) n[axis] = (v.min()[axis] - c.min()[axis]) / hidden;
    }
    return n;
}

void ScrollRect::MoveContent(const Vec2& delta) {
    RectTransform* c = content.get();
    UiMatrix toParent;
    if (!c || !c->parentToScreen().Invert(toParent)) return;
    // The delta is a displacement, so it goes from view to screen to parent units by ApplyVector,
    // which leaves the origins out.
    const Vec2 screenDelta = View()->localToScreen().ApplyVector(delta);
    c->SetAnchoredPosition(c->anchoredPosition() + toParent.ApplyVector(screenDelta));
}

bool ScrollRect::SetAxis(int axis, float position) {
    UiRect c, v;
    if (!Bounds(c, v)) return false;
    const float hidden = c.size()[axis] - v.size()[axis];
    if (!(hidden > kMinHidden)) return false;
    Vec2 delta(0.0f);
    // Solves normalizedPosition for the content's lower edge. In the same example, position 0.5
    // wants that edge at -100 - 125 = -225, a move of 75.
    delta[axis] = (v.min()[axis] - position * hidden) - c.min()[axis];
    if (delta[axis] == 0.0f) return false;
    MoveContent(delta);
    return true;
}

void ScrollRect::SetNormalizedPosition(const Vec2& position) {
    // Both axes move before listeners are told, so they get one call with the final position.
    const bool x = SetAxis(0, position.x);
    const bool y = SetAxis(1, position.y);
    if (x || y) onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::SetHorizontalNormalizedPosition(float position) {
    if (SetAxis(0, position)) onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::SetVerticalNormalizedPosition(float position) {
    if (SetAxis(1, position)) onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnBeginDrag(const PointerEventData& event) {
    RectTransform* c = content.get();
    UiMatrix toParent;
    dragging_ = c && c->parentToScreen().Invert(toParent);
    if (!dragging_) return;
    dragStartContent_ = c->anchoredPosition();
    // Measured from the press point, so the distance covered before the drag began counts too.
    dragStartPointer_ = toParent.Apply(event.pressPosition);
}

void ScrollRect::OnDrag(const PointerEventData& event) {
    RectTransform* c = content.get();
    UiMatrix toParent;
    UiRect contentBounds, viewBounds;
    if (!dragging_ || !c || !c->parentToScreen().Invert(toParent) || !Bounds(contentBounds, viewBounds))
        return;
    const Vec2 before = c->anchoredPosition();
    // The offset is taken from the start of the drag, not summed per event: a pointer that
    // overshoots the edge must come back before the content follows again.
    Vec2 offset = toParent.Apply(event.position) - dragStartPointer_;
    const bool free[2] = {horizontal, vertical};
    for (int axis = 0; axis < 2; ++axis)
        if (!free[axis] || !(contentBounds.size()[axis] - viewBounds.size()[axis] > kMinHidden))
            offset[axis] = 0.0f;
    Vec2 target = dragStartContent_ + offset;
    // A locked or fitting axis keeps its present position, not the one from the start of the drag.
    for (int axis = 0; axis < 2; ++axis)
        if (offset[axis] == 0.0f) target[axis] = before[axis];
    c->SetAnchoredPosition(target);
    // Keep the content over the view.
    const Vec2 n = normalizedPosition();
    // SetAxis itself does not notify, so a position of 1.2 is pulled back to 1 before the single
    // call below.
    for (int axis = 0; axis < 2; ++axis)
        if (free[axis] && (n[axis] < 0.0f || n[axis] > 1.0f)) SetAxis(axis, std::clamp(n[axis], 0.0f, 1.0f));
    if (c->anchoredPosition() != before) onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnEndDrag(const PointerEventData&) {
    dragging_ = false;
}

}  // namespace dt
