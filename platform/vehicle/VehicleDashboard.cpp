/*
 * Copies one car's instruments into plain fields for display. Setting a car reads it at once and
 * each late frame reads it again, both through Read, which fills every field either way: from the
 * car, or with resting values when there is none.
 */
#include "platform/vehicle/VehicleDashboard.h"

#include <algorithm>
#include <cmath>

namespace dt {

namespace {

// value / limit in 0..1; 0 for a NaN or a limit that is not positive.
float Fraction(float value, float limit) {
    // Written as !(limit > 0) so that a NaN limit is caught too, since comparisons with NaN are
    // false.
    if (!(limit > 0.0f) || std::isnan(value)) return 0.0f;
    return std::clamp(value / limit, 0.0f, 1.0f);
}

std::string GearText(int gear) {
    if (gear < 0) return std::string(1, 'R');
    if (gear == 0) return std::string(1, 'N');
    return std::to_string(gear);
}

}  // namespace

void VehicleDashboard::SetVehicle(VehicleController* vehicle) {
    vehicle_ = vehicle;
    Read();
}

void VehicleDashboard::OnLateFrame() {
    Read();
}

void VehicleDashboard::Read() {
    const VehicleController* car = vehicle_.get();
    if (!car) {
        speed = maxSpeed = speedFraction = rpm = maxRpm = rpmFraction = damage = 0.0f;
        gear = 0;
        gearText = GearText(0);
        direction = 1;
        engineRunning = leftIndicatorLit = rightIndicatorLit = lowBeam = highBeam = handbrake = false;
        indicator = IndicatorState::Off;
        return;
    }
    speed = car->speed();
    maxSpeed = car->maxSpeed();
    speedFraction = Fraction(speed, maxSpeed);
    rpm = car->rpm();
    maxRpm = car->settings().engine.maxRpm;
    rpmFraction = Fraction(rpm, maxRpm);
    // The text is rebuilt only when the gear changes or the text is empty, which spares a string
    // per read; gear and gearText therefore have to change together, as they do in the branch
    // above.
    if (gear != car->gear() || gearText.empty()) {
        gear = car->gear();
        gearText = GearText(gear);
    }
    direction = car->direction();
    engineRunning = car->engineRunning();
    indicator = car->indicator();
    const bool lit = car->indicatorLampOn();
    leftIndicatorLit = lit && (indicator == IndicatorState::Left || indicator == IndicatorState::All);
    rightIndicatorLit = lit && (indicator == IndicatorState::Right || indicator == IndicatorState::All);
    lowBeam = car->lowBeam;
    highBeam = car->highBeam;
    handbrake = car->canControl && car->input().handbrake > 0.1f;
    damage = car->damage();
}

}  // namespace dt
