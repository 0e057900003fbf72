/*
 * Feeds rpm and speed to two needle gauges in the late frame. Both readings pass through one
 * helper, which turns the needle and updates the text. While there is no car that can be
 * controlled, the gauges keep their last state.
 */
#include "interaction/touch/Dashboard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/GameObject.h"

namespace drivetown {

namespace {

// Truncated toward zero; NaN gives 0 and the range is that of the texts.
int WholeNumber(float value) {
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, -999999.0f, 9999999.0f));
}

float Share(float value, float maximum) {
    // The negated test also catches a NaN maximum, which `maximum <= 0` would let through.
    if (!(maximum > 0.0f) || std::isnan(value)) return 0.0f;
    return std::clamp(value / maximum, 0.0f, 1.0f);
}

void Drive(Dashboard::Controller& gauge, float share, float value, int& last) {
    if (dt::Transform* needle = gauge.transform.get()) {
        // Angles 0 and 100 with a share of 0.25 give 25 degrees.
        const float degrees = gauge.minAngle + (gauge.maxAngle - gauge.minAngle) * share;
        needle->SetLocalRotation(glm::angleAxis(glm::radians(degrees), dt::Vec3(0.0f, 0.0f, 1.0f)));
    }
    const int shown = WholeNumber(value);
    // INT_MIN, the initial last value, lies outside WholeNumber's range, so the first reading is
    // always written.
    if (dt::Text* text = gauge.text.get(); text && shown != last) {
        last = shown;
        text->SetText(std::to_string(shown));
    }
}

}  // namespace

void Dashboard::OnCreate() {
    car = gameObject()->GetComponentInParent<dt::VehicleController>(true);
}

void Dashboard::OnLateFrame() {
    dt::VehicleController* c = car.get();
    if (!c || !c->canControl) return;
    const dt::VehicleSettingsRecord& s = c->settings();
    Drive(rpm, Share(c->rpm(), s.engine.maxRpm), c->rpm(), lastRpm);
    Drive(speed, Share(c->speed(), s.maxSpeed), c->speed(), lastSpeed);
}

}  // namespace drivetown
