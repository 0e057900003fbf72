#pragma once
// The toolkit demo scene: a localized title and label, a button that switches
// to the next offered language, a message popup shown at start (and again by
// a button), a slider coloured by a gradient that a timer empties over 30 s,
// and a localized version line. Layout in ToolkitDemoLayout.h.
#include "localization/LocalizationManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Scene.h"
#include "ui/LocalizedFormatText.h"
#include "ui/SliderTimer.h"

namespace drivetown {

// The demo's own wiring: starts the popup, loops the timer, switches language.
class ToolkitDemo : public dt::Component {
public:
    static constexpr float kTimerSeconds = 30.0f;

    dt::Ref<SliderTimer> timer;
    dt::Ref<LocalizedFormatText> version;

    // Shows the welcome message (8 s, 0.2 s fades).
    void ShowMessage();
    // Switches to the offered language after the current one.
    void NextLanguage();

    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

private:
    dt::Ref<Lexicor::TextLocalizationManager> manager_;
    dt::Notification<Lexicor::Language>::ListenerId listener_ = 0;
};

void BuildToolkitDemoScene(dt::Scene& scene);

}  // namespace drivetown
