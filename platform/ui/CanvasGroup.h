#pragma once
// CanvasGroup: settings for an object and everything below it. Alpha
// multiplies the drawn opacity; interactable false makes the selectable
// elements below unusable; blocksRaycasts false lets pointers pass through the
// graphics below. Nested groups combine (alphas multiply) unless a group
// ignores its parent groups.
//
// Add one with GameObject::GetOrAddComponent<CanvasGroup>(). A disabled group
// has no effect.
#include "platform/engine/Component.h"

namespace dt {

class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;  // 0..1 (values outside are clamped when drawn)
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

// RectMask: clips the drawing and hit testing of everything below its object
// to its rect (as seen on screen, an axis-aligned box). Nested masks intersect.
class RectMask final : public Component {};

}  // namespace dt
