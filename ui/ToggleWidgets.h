#pragma once
// Widgets that follow a toggle smoothly: `dot` moves towards 1 while the toggle
// is on and towards 0 while it is off, by fadeSpeed per second of game time.
//
// ToggleScaler (after all frame updates; toggle and rect on its own object):
// the uniform scale goes from defaultScale (off) to selectedScale (on).
// ToggleText (every frame; the toggle among its ancestors, the dt::Text on its
// own object): the text's colour is the gradient at `dot`.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Gradient.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace drivetown {

class ToggleScaler : public dt::Component {
public:
    float defaultScale = 1.0f;
    float selectedScale = 1.1f;
    float fadeSpeed = 1.0f;
    dt::Ref<dt::Toggle> toggle;
    dt::Ref<dt::RectTransform> rect;
    float dot = 0.0f;

    void OnCreate() override;
    void OnLateFrame() override;
};

class ToggleText : public dt::Component {
public:
    float fadeSpeed = 10.0f;
    dt::Gradient gradient;
    dt::Ref<dt::Text> text;
    dt::Ref<dt::Toggle> toggle;
    float dot = 0.0f;

    void OnCreate() override;
    void OnFrame() override;
};

// `dot` one frame further towards the toggle's state.
float MoveDot(float dot, const dt::Toggle* toggle, float fadeSpeed);

}  // namespace drivetown
