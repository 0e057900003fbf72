/*
 * Works out a canvas's scale, its mapping to the screen and whether it is shown. size, rect and
 * canvasToScreen derive from scale and the screen size on each call, so a resize or a changed
 * setting takes effect at once. Enabling registers the canvas with UiSystem and disabling removes
 * it.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/ui/UiSystem.h"

namespace dt {

float Canvas::scale() const {
    const Vec2 screen = UiSystem::Instance().screenSize();
    float s = scaleFactor;
    if (referenceResolution.x > 0.0f && referenceResolution.y > 0.0f) {
        const float match =
            std::isnan(matchWidthOrHeight) ? 0.0f : std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        // For a 1920 x 1080 reference on a 3840 x 1080 screen the logarithms are 1 and 0; a match
        // of 0.5 gives 2^0.5, about 1.41.
        const float byWidth = std::log2(screen.x / referenceResolution.x);
        const float byHeight = std::log2(screen.y / referenceResolution.y);
        s = std::exp2(byWidth + (byHeight - byWidth) * match);
    }
    // A screen side of 0 makes a logarithm infinite; the fallback keeps the division in size()
    // valid.
    return (s > 0.0f && std::isfinite(s)) ? s : 1.0f;
}

Vec2 Canvas::size() const {
    return UiSystem::Instance().screenSize() / scale();
}

UiRect Canvas::rect() const {
    const Vec2 s = size();
    return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
}

UiMatrix Canvas::canvasToScreen() const {
    const float s = scale();
    return {{s, 0.0f}, {0.0f, s}, UiSystem::Instance().screenSize() * 0.5f};
}

bool Canvas::isRootCanvas() const {
    for (const Transform* p = transform()->parent(); p; p = p->parent()) {
        const Canvas* c = p->gameObject()->GetComponent<Canvas>();
        if (c && c->enabled()) return false;
    }
    return true;
}

bool Canvas::isShown() const {
    if (!isActiveAndEnabled() || !isRootCanvas()) return false;
    if (renderMode == CanvasRenderMode::ScreenSpaceCamera)
        if (const Component* cam = camera.get()) return cam->isActiveAndEnabled();
    return true;
}

void Canvas::OnEnable() {
    static std::uint64_t next = 0;
    // Enabling again takes a new, higher number, so the canvas moves behind its equals in enable
    // order.
    enableOrder_ = ++next;
    UiSystem::Instance().RegisterCanvas(this);
}

void Canvas::OnDisable() {
    UiSystem::Instance().UnregisterCanvas(this);
}

}  // namespace dt
