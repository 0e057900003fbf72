#pragma once
// Pointer events and the elements that take them.
//
// UiBehaviour: a component that takes pointer events. The interface sends a
// pointer's events to the components on the object under it (the topmost
// raycast target) or, failing that, on its nearest parent that takes them:
// presses (down, up, click) to the first that takes presses, drags to the
// first that takes drags. A click is a down and an up over the same element
// with no drag begun in between. A drag begins once the pointer has moved the
// drag threshold from where it went down, if something under it takes drags.
//
// Selectable: an element the player uses (button, toggle, slider, drop-down,
// input field). It tints its target graphic by its state and ignores the
// player while not interactable (its own flag, or a canvas group above that
// forbids it). Subclasses that override a pointer call or OnCreate/OnDisable
// call the Selectable version first.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace dt {

class Graphic;

struct PointerEventData {
    int pointerId = 0;
    Vec2 position{0.0f, 0.0f};       // screen points
    Vec2 delta{0.0f, 0.0f};          // moved since this pointer's previous event
    Vec2 pressPosition{0.0f, 0.0f};  // where it went down
};

class UiBehaviour : public Component {
public:
    virtual bool TakesPress() const { return false; }
    virtual bool TakesDrag() const { return false; }

    virtual void OnPointerEnter(const PointerEventData&) {}
    virtual void OnPointerExit(const PointerEventData&) {}
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnEndDrag(const PointerEventData&) {}
};

// Tints by state, multiplied into the target graphic's colour.
struct ColorBlock {
    Vec4 normal{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 highlighted{0.96f, 0.96f, 0.96f, 1.0f};  // a pointer is over it (pressed elsewhere)
    Vec4 pressed{0.78f, 0.78f, 0.78f, 1.0f};      // pressed and the pointer still over it
    Vec4 disabled{0.78f, 0.78f, 0.78f, 0.5f};     // not interactable
};

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

class Selectable : public UiBehaviour {
public:
    bool interactable = true;
    ColorBlock colors;

    // Interactable, and no enabled canvas group above (up to one that ignores
    // its parents) forbids it.
    bool IsInteractable() const;
    SelectionState state() const;
    Vec4 stateTint() const;

    // The graphic tinted by state; on creation, the graphic on the same object
    // when none was set.
    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* graphic);

    bool TakesPress() const override { return true; }
    void OnPointerEnter(const PointerEventData&) override;
    void OnPointerExit(const PointerEventData&) override;
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    void OnCreate() override;
    void OnDisable() override;

private:
    Ref<Component> target_;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
};

}  // namespace dt
