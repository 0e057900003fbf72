#pragma once
// PointerArea: hands the pointer events of its object (and of children that
// do not take them themselves) to scene-bound listeners: a touch pad for the
// camera, a map's drag surface. It takes presses and drags; a click counts
// only when no drag began.
#include "platform/engine/Notification.h"
#include "platform/ui/Selectable.h"

namespace dt {

class PointerArea : public UiBehaviour {
public:
    Notification<PointerEventData> onPointerDown;
    Notification<PointerEventData> onPointerUp;
    Notification<PointerEventData> onClick;
    Notification<PointerEventData> onBeginDrag;
    Notification<PointerEventData> onDrag;
    Notification<PointerEventData> onEndDrag;

    bool TakesPress() const override { return true; }
    bool TakesDrag() const override { return true; }
    void OnPointerDown(const PointerEventData& e) override { onPointerDown.Invoke(e); }
    void OnPointerUp(const PointerEventData& e) override { onPointerUp.Invoke(e); }
    void OnPointerClick(const PointerEventData& e) override { onClick.Invoke(e); }
    void OnBeginDrag(const PointerEventData& e) override { onBeginDrag.Invoke(e); }
    void OnDrag(const PointerEventData& e) override { onDrag.Invoke(e); }
    void OnEndDrag(const PointerEventData& e) override { onEndDrag.Invoke(e); }
};

}  // namespace dt
