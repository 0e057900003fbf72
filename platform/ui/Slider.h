#pragma once
// Slider: a value between minValue and maxValue that the player sets by
// pressing or dragging along the slider.
//
// The value is kept inside the range (with wholeNumbers, rounded half away
// from zero to a whole number inside it); a range change moves it inside again. The normalized value
// is its place in the range, 0..1 (0 when the range is empty). Listeners hear
// every change from a set, a range change or the player, not from
// SetValueWithoutNotify.
//
// Pointer: the value follows the pointer's place along the drag area, which is
// the parent's rect of the handle, else of the fill, else the slider's own rect.
// Visuals: the fill's anchors span 0..value and the handle's anchors sit at the
// value along the slider's direction.
//
// Limits: a NaN value or bound is refused with a warning.
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace dt {

class Slider : public Selectable {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetMinValue(float value);
    void SetMaxValue(float value);
    void SetWholeNumbers(bool whole);

    float value() const { return value_; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float normalizedValue() const;
    void SetNormalizedValue(float normalized);

    Direction direction() const { return direction_; }
    void SetDirection(Direction direction);
    RectTransform* fillRect() const { return fillRect_.get(); }
    RectTransform* handleRect() const { return handleRect_.get(); }
    void SetFillRect(RectTransform* fill);
    void SetHandleRect(RectTransform* handle);

    Notification<float> onValueChanged;

    bool TakesDrag() const override { return true; }
    void OnPointerDown(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    void OnEnable() override;

private:
    void Set(float value, bool notify);
    float Clamped(float value) const;
    void FollowPointer(const Vec2& screenPoint);
    void UpdateVisuals();
    bool Refuse(float value, const char* what) const;

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;
    Direction direction_ = Direction::LeftToRight;
    Ref<RectTransform> fillRect_;
    Ref<RectTransform> handleRect_;
};

}  // namespace dt
