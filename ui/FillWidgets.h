#pragma once
// Widgets that colour images and texts by a value through a dt::Gradient.
//
// ImageFillGradient (after all frame updates): the image's colour follows the
// gradient at its fill amount, touched only when the fill amount changed
// (beyond float rounding) since the last time.
// SliderFillGradient (every frame): the image's colour is the gradient at the
// slider's value / maximum.
// SliderText (after all frame updates): shows the slider's value on the
// dt::Text of its object, as a percentage, the value and the maximum, or the
// value alone, through `format`; the text's colour is the gradient at
// value / maximum. The text changes only when the value or the maximum did.
// A slider with a maximum of 0 counts as at 0 (0 %, the gradient's start).
//
// The image and the text are on the component's own object, the slider among
// its ancestors; each is found on creation when not set (SliderText finds
// them again whenever it is enabled).
#include <cmath>
#include <limits>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Gradient.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace drivetown {

class ImageFillGradient : public dt::Component {
public:
    dt::Gradient gradient;
    dt::Ref<dt::Image> image;
    float lastFillAmount = std::numeric_limits<float>::quiet_NaN();

    void OnCreate() override;
    void OnLateFrame() override;

    // True when a and b differ by less than float rounding (never for NaN).
    static bool Approximately(float a, float b);
};

class SliderFillGradient : public dt::Component {
public:
    dt::Gradient gradient;
    dt::Ref<dt::Image> image;
    dt::Ref<dt::Slider> slider;

    void OnCreate() override;
    void OnFrame() override;
};

class SliderText : public dt::Component {
public:
    enum class SliderTextType { NONE = 0, PERCENT = 1, SHOW_WITH_MAX = 2, SHOW_VALUE_ONLY = 3 };

    SliderTextType type = SliderTextType::PERCENT;
    // Numbers are cut to whole ones (toward zero) before formatting.
    bool integerOnly = false;
    std::string format = "{0}";
    dt::Gradient gradient;
    dt::Ref<dt::Slider> slider;
    dt::Ref<dt::Text> text;
    bool hasShown = false;
    float shownValue = 0.0f;
    float shownMaxValue = 0.0f;

    void OnEnable() override;
    void OnLateFrame() override;
};

}  // namespace drivetown
