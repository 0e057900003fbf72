#pragma once
// Canvas: the root of a screen of interface objects. Its object and everything
// below it are laid out, hit-tested and drawn together, over the 3D picture.
//
// Order: canvases drawn with a camera come first, overlays last (on top);
// within each kind, by sortingOrder (higher on top), then in the order they
// were enabled. Hit testing asks the topmost first.
//
// Scale: screen pixels per canvas unit. With a reference resolution, the scale
// follows the screen: the width ratio, the height ratio, or between them on a
// logarithmic scale by matchWidthOrHeight (0 width, 1 height); otherwise
// scaleFactor. The canvas's rect is the whole screen in canvas units, with the
// pivot at its centre.
//
// Limits: a canvas inside another canvas is drawn as part of that one (its own
// order and scale are not used). Cameras have no viewport rectangles, so a
// camera canvas covers the whole screen; it is drawn only while its camera
// is enabled on an active object, and like an overlay when it has no camera.
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/ui/RectTransform.h"

namespace dt {

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

class Canvas final : public Component {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    Ref<Component> camera;  // for ScreenSpaceCamera
    int sortingOrder = 0;
    float scaleFactor = 1.0f;              // used without a reference resolution
    Vec2 referenceResolution{0.0f, 0.0f};  // pixels; zero: not used
    float matchWidthOrHeight = 0.0f;       // 0..1

    // Screen pixels per canvas unit, always positive (a bad setting counts as 1).
    float scale() const;
    // The screen in canvas units.
    Vec2 size() const;
    UiRect rect() const;
    // Canvas units (relative to the screen's centre) -> screen points.
    UiMatrix canvasToScreen() const;
    // No canvas among the parents.
    bool isRootCanvas() const;
    // Drawn and hit-tested now: a root canvas, enabled on an active object, with
    // its camera (if it names one) enabled.
    bool isShown() const;
    std::uint64_t enableOrder() const { return enableOrder_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    std::uint64_t enableOrder_ = 0;
};

}  // namespace dt
