#pragma once
// Graphic: an interface element that draws in its object's rect (an image, a
// text) and, as a raycast target, catches pointers there.
//
// The drawn colour is `color` times the tint of the selectable element that
// uses the graphic as its target (by state: normal, highlighted, pressed,
// disabled) times the alphas of the canvas groups above. A toggle hides its
// check-mark graphic while off.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace dt {

class RectTransform;
class Selectable;
class UiDrawBuilder;

class Graphic : public Component {
public:
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};  // RGBA, each 0..1
    // Catches pointers (a graphic that does not lets them through to what lies below).
    bool raycastTarget = true;

    // Added when the object has none.
    RectTransform* rectTransform();
    // The tint of the selectable this graphic is the target of (white when none).
    Vec4 tint() const;
    bool hiddenByToggle() const { return hiddenByToggle_; }

    // Adds this graphic's shapes to the builder, which has this graphic's rect
    // and map to the screen set. Called by the interface's drawing pass.
    virtual void Draw(UiDrawBuilder& builder) = 0;

private:
    friend class Selectable;
    friend class Toggle;
    // Held as its base: Selectable's header includes this one.
    Ref<Component> tintSource_;
    bool hiddenByToggle_ = false;
};

}  // namespace dt
