#pragma once
// Image: a sprite (or a flat colour when there is none) stretched over the
// object's rect, tinted by `color`.
//
// Filled images show only a part, fillAmount (0..1), growing from one side
// (Horizontal: origin 0 left, 1 right; Vertical: 0 bottom, 1 top) or sweeping
// round the centre (Radial: origin 0 bottom, 1 right, 2 top, 3 left;
// clockwise or not). With preserveAspect the sprite keeps the proportions of
// its pixel size, fitted inside the rect and placed by the pivot.
#include <string_view>

#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace dt {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial };

class Image : public Graphic {
public:
    Sprite sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to [0, 1]; NaN counts as 0.
    void SetFillAmount(float amount);
    // The registered sprite of that name; an unknown name clears the sprite,
    // with a warning.
    void SetSprite(std::string_view name);

    void Draw(UiDrawBuilder& builder) override;

private:
    float fillAmount_ = 1.0f;
};

}  // namespace dt
