/*
 * Both widgets keep their own `dot`, move it through MoveDot() each frame and map it to a scale or
 * a colour.
 */
#include "ui/ToggleWidgets.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace drivetown {

// The toggle must not be null; both callers check it first.
float MoveDot(float dot, const dt::Toggle* toggle, float fadeSpeed) {
    const float step = fadeSpeed * dt::Time::deltaTime();
    // At fadeSpeed 10 and frames of 0.02 s the step is 0.2, so a full change takes about five
    // frames. The clamp stops it at the ends.
    return std::clamp(toggle->isOn() ? dot + step : dot - step, 0.0f, 1.0f);
}

void ToggleScaler::OnCreate() {
    if (!toggle) toggle = gameObject()->GetComponent<dt::Toggle>();
    if (!rect) rect = gameObject()->GetOrAddComponent<dt::RectTransform>();
}

void ToggleScaler::OnLateFrame() {
    const dt::Toggle* t = toggle.get();
    dt::RectTransform* r = rect.get();
    if (!t || !r) return;
    dot = MoveDot(dot, t, fadeSpeed);
    // With scales 1 and 1.1, a dot of 0.5 gives 1.05.
    r->SetLocalScale(dt::Vec3(defaultScale + (selectedScale - defaultScale) * dot));
}

void ToggleText::OnCreate() {
    if (!text) text = gameObject()->GetComponent<dt::Text>();
    if (!toggle) toggle = gameObject()->GetComponentInParent<dt::Toggle>();
}

void ToggleText::OnFrame() {
    const dt::Toggle* t = toggle.get();
    dt::Text* label = text.get();
    if (!t || !label) return;
    dot = MoveDot(dot, t, fadeSpeed);
    label->color = gradient.Evaluate(dot);
}

}  // namespace drivetown
