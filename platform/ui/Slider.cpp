/*
 * Turns a number, a pointer position or a range change into one stored value, and moves the fill
 * and handle to match. All of these end in Set, which refuses NaN, clamps, stores, updates the
 * visuals and only then tells listeners. Pointer events reach it through FollowPointer and
 * SetNormalizedValue.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/RectTransform.h"

namespace dt {

bool Slider::Refuse(float value, const char* what) const {
    if (!std::isnan(value)) return false;
    Log::Warning("Slider " + gameObject()->name() + ": NaN refused as its " + what);
    return true;
}

void Slider::SetMinValue(float value) {
    if (Refuse(value, "minimum") || value == minValue_) return;
    minValue_ = value;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetMaxValue(float value) {
    if (Refuse(value, "maximum") || value == maxValue_) return;
    maxValue_ = value;
    Set(value_, true);
    // Set returns early when the value still fits, yet its place has moved: 5 sits at 0.5 of 0..10
    // but at 0.25 of 0..20.
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
    if (whole == wholeNumbers_) return;
    wholeNumbers_ = whole;
    Set(value_, true);
}

float Slider::Clamped(float value) const {
    // The minimum may be above the maximum, and std::clamp needs its bounds in order.
    const float lo = std::min(minValue_, maxValue_);
    const float hi = std::max(minValue_, maxValue_);
    value = std::clamp(value, lo, hi);
    if (!wholeNumbers_) return value;
    // Rounding must not leave a range with fractional ends.
    const float wholeLo = std::ceil(lo);
    const float wholeHi = std::floor(hi);
    // In 0.5..2.5 the value 2.5 rounds to 3 and is brought back to 2. A range such as 0.2..0.8
    // holds no whole number, so the value stays fractional.
    return wholeLo <= wholeHi ? std::clamp(std::round(value), wholeLo, wholeHi) : value;
}

void Slider::SetValue(float value) {
    Set(value, true);
}

void Slider::SetValueWithoutNotify(float value) {
    Set(value, false);
}

void Slider::Set(float value, bool notify) {
    if (Refuse(value, "value")) return;
    value = Clamped(value);
    // Listeners hear nothing when the clamped value is the same, so one that sets the current
    // value again does not start a loop.
    if (value == value_) return;
    value_ = value;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
    const float range = maxValue_ - minValue_;
    if (!(std::fabs(range) > 0.0f)) return 0.0f;
    // The signed range also serves reversed bounds: with minimum 10 and maximum 0, the value 8
    // gives -2 / -10 = 0.2.
    return std::clamp((value_ - minValue_) / range, 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float normalized) {
    if (Refuse(normalized, "normalized value")) return;
    SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(normalized, 0.0f, 1.0f));
}

void Slider::SetDirection(Direction direction) {
    direction_ = direction;
    UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* fill) {
    fillRect_ = fill;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* handle) {
    handleRect_ = handle;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    const bool horizontal = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
    const bool reversed = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    const int axis = horizontal ? 0 : 1;
    if (RectTransform* fill = fillRect_.get()) {
        Vec2 lo(0.0f), hi(1.0f);
        // At 0.3 a reversed fill spans 0.7..1, growing from the far end.
        if (reversed)
            lo[axis] = 1.0f - n;
        else
            hi[axis] = n;
        fill->SetAnchors(lo, hi);
    }
    if (RectTransform* handle = handleRect_.get()) {
        Vec2 lo(0.0f), hi(1.0f);
        // Equal anchors pin the handle to one point along the axis; across it the anchors span the
        // whole parent.
        lo[axis] = hi[axis] = reversed ? 1.0f - n : n;
        handle->SetAnchors(lo, hi);
    }
}

void Slider::FollowPointer(const Vec2& screenPoint) {
    RectTransform* area = nullptr;
    // The handle comes first; a part whose parent has no RectTransform is passed over for the next
    // one.
    for (RectTransform* part : {handleRect_.get(), fillRect_.get()}) {
        if (!part || area) continue;
        if (Transform* parent = part->transform()->parent())
            area = parent->gameObject()->GetComponent<RectTransform>();
    }
    if (!area) area = gameObject()->GetOrAddComponent<RectTransform>();
    Vec2 local;
    if (!area->ScreenPointToLocalPoint(screenPoint, local)) return;
    const UiRect r = area->rect();
    const bool horizontal = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
    const float length = horizontal ? r.width : r.height;
    if (!(length > 0.0f)) return;
    float t = horizontal ? (local.x - r.x) / length : (local.y - r.y) / length;
    // The place is measured from the left or bottom, so reversed directions flip it: 0.2 becomes
    // 0.8.
    if (direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom) t = 1.0f - t;
    SetNormalizedValue(std::clamp(t, 0.0f, 1.0f));
}

void Slider::OnPointerDown(const PointerEventData& event) {
    Selectable::OnPointerDown(event);
    if (IsInteractable()) FollowPointer(event.position);
}

void Slider::OnDrag(const PointerEventData& event) {
    if (IsInteractable()) FollowPointer(event.position);
}

void Slider::OnEnable() {
    UpdateVisuals();
}

}  // namespace dt
