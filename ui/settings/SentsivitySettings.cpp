/*
 * Turns two stored slider positions into look and steering sensitivities. Creation applies the
 * stored positions and then shows them on the sliders; while enabled, a slider change is applied
 * first and stored second. Positions are what is kept, so the sensitivity ranges can change
 * without converting stored data.
 */
#include "ui/settings/SentsivitySettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/character/FirstPersonController.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/vehicle/VehicleSettings.h"

namespace drivetown {

namespace {

constexpr float kSliderMin = 1.0f;
constexpr float kSliderMax = 10.0f;

float StoredPosition(const char* key) {
    const float position = dt::Prefs::GetFloat(key, SentsivitySettings::kDefaultPosition);
    // A NaN or infinity would otherwise pass into the sensitivity calculations and the slider.
    if (std::isfinite(position)) return position;
    dt::Log::Warning(std::string("SentsivitySettings: stored ") + key +
                     " is not a number, using the default");
    return SentsivitySettings::kDefaultPosition;
}

float Map(float position, float min, float max) {
    // Written as a negated comparison so that NaN also ends here and gives the minimum.
    if (!(position >= 0.0f)) return min;
    // Position 0.5 in the range 1.0 to 2.2 gives 1.0 + 1.2 * 0.5 = 1.6.
    return min + (max - min) * std::min(position, 1.0f);
}

void ShowOn(dt::Slider* slider, float position) {
    if (!slider) return;
    slider->SetMinValue(kSliderMin);
    slider->SetMaxValue(kSliderMax);
    // Position 0.5 shows as 1 + 9 * 0.5 = 5.5. No notification is sent, so showing a position does
    // not store it again.
    slider->SetValueWithoutNotify(kSliderMin + (kSliderMax - kSliderMin) * std::clamp(position, 0.0f, 1.0f));
}

}  // namespace

float SentsivitySettings::FpsSentsivity() {
    return StoredPosition(kLookKey);
}

void SentsivitySettings::SetFpsSentsivity(float position) {
    dt::Prefs::SetFloat(kLookKey, position);
}

float SentsivitySettings::CarSentsivity() {
    return StoredPosition(kCarKey);
}

void SentsivitySettings::SetCarSentsivity(float position) {
    dt::Prefs::SetFloat(kCarKey, position);
}

float SentsivitySettings::LookSensitivityFor(float position) {
    return Map(position, FPS_SENTS_MIN, FPS_SENTS_MAX);
}

float SentsivitySettings::CarSensitivityFor(float position) {
    return Map(position, CAR_SENTS_MIN, CAR_SENTS_MAX);
}

void SentsivitySettings::ApplyLook(float position) {
    dt::FirstPersonController::SetSharedAimSensitivity(LookSensitivityFor(position));
}

void SentsivitySettings::ApplyCar(float position) {
    // Tilt and on-screen buttons share one value, so a single slider steers both.
    const float sensitivity = CarSensitivityFor(position);
    dt::VehicleSettings& settings = dt::VehicleSettings::Instance();
    settings.gyroSensitivity = sensitivity;
    settings.uiButtonSensitivity = sensitivity;
}

void SentsivitySettings::ApplySettings() {
    ApplyLook(FpsSentsivity());
    ApplyCar(CarSentsivity());
}

void SentsivitySettings::OnCreate() {
    ApplySettings();
    ShowOn(fpsLook.get(), FpsSentsivity());
    ShowOn(carControls.get(), CarSentsivity());
}

void SentsivitySettings::OnEnable() {
    if (dt::Slider* slider = fpsLook.get()) {
        lookListener_ = slider->onValueChanged.AddListener([this](float) {
            // The listener's raw value (1 to 10) is ignored; storage and mapping expect 0 to 1, so
            // 5.5 is read as 0.5.
            const float position = fpsLook ? fpsLook->normalizedValue() : kDefaultPosition;
            ApplyLook(position);
            SetFpsSentsivity(position);
        });
    }
    if (dt::Slider* slider = carControls.get()) {
        carListener_ = slider->onValueChanged.AddListener([this](float) {
            const float position = carControls ? carControls->normalizedValue() : kDefaultPosition;
            ApplyCar(position);
            SetCarSentsivity(position);
        });
    }
}

void SentsivitySettings::OnDisable() {
    if (dt::Slider* slider = fpsLook.get()) slider->onValueChanged.RemoveListener(lookListener_);
    if (dt::Slider* slider = carControls.get()) slider->onValueChanged.RemoveListener(carListener_);
}

}  // namespace drivetown
