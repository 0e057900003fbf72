/*
 * Turns a fill amount or slider reading into a colour, and for SliderText into words too.
 * References are looked up in OnCreate or OnEnable and tested again each frame, so a widget
 * without its image or slider does nothing. ImageFillGradient and SliderText remember the last
 * reading to skip needless writes, while SliderFillGradient writes its colour every frame.
 */
#include "ui/FillWidgets.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

bool ImageFillGradient::Approximately(float a, float b) {
    // The tolerance is a millionth of the larger magnitude: 0.5 and 0.5000001 count as equal. The
    // tiny floor keeps it above zero, so that 0 equals 0 under the strict comparison.
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     8.0f * std::numeric_limits<float>::denorm_min());
    return std::fabs(b - a) < tolerance;
}

void ImageFillGradient::OnCreate() {
    if (!image) image = gameObject()->GetComponent<dt::Image>();
}

void ImageFillGradient::OnLateFrame() {
    dt::Image* img = image.get();
    if (!img) return;
    const float fill = img->fillAmount();
    // lastFillAmount starts as NaN, which equals nothing, so the first frame sets the colour.
    if (Approximately(fill, lastFillAmount)) return;
    lastFillAmount = fill;
    img->color = gradient.Evaluate(fill);
}

void SliderFillGradient::OnCreate() {
    if (!image) image = gameObject()->GetComponent<dt::Image>();
    if (!slider) slider = gameObject()->GetComponentInParent<dt::Slider>();
}

void SliderFillGradient::OnFrame() {
    const dt::Slider* s = slider.get();
    dt::Image* img = image.get();
    if (!s || !img) return;
    img->color = gradient.Evaluate(s->value() / s->maxValue());
}

void SliderText::OnEnable() {
    slider = gameObject()->GetComponentInParent<dt::Slider>();
    text = gameObject()->GetComponent<dt::Text>();
    // Forces a write on the next frame, even if the slider has not moved.
    hasShown = false;
}

void SliderText::OnLateFrame() {
    const dt::Slider* s = slider.get();
    if (!s) return;
    const float value = s->value();
    const float maxValue = s->maxValue();
    if (hasShown && value == shownValue && maxValue == shownMaxValue) return;
    hasShown = true;
    shownValue = value;
    shownMaxValue = maxValue;
    dt::Text* t = text.get();
    if (!t) return;

    // An empty range (a maximum of 0) reads as 0, not as "NaN" or infinity.
    const float fraction = maxValue != 0.0f ? value / maxValue : 0.0f;
    const auto number = [this](float v) { return integerOnly ? std::trunc(v) : v; };
    switch (type) {
        case SliderTextType::PERCENT:
            t->SetText(dt::FormatText(format, number(fraction * 100.0f)));
            break;
        case SliderTextType::SHOW_WITH_MAX:
            t->SetText(dt::FormatText(format, number(value), number(maxValue)));
            break;
        case SliderTextType::SHOW_VALUE_ONLY:
            t->SetText(dt::FormatText(format, number(value)));
            break;
        case SliderTextType::NONE:
            break;
    }
    // The colour follows the fraction for NONE as well, which leaves only the wording alone.
    t->color = gradient.Evaluate(fraction);
}

}  // namespace drivetown
