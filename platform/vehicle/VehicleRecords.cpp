/*
 * Derives, reads and checks a car's tuning values before the vehicle uses them. The engine's
 * maxTorque is never an independent setting here: RecomputeTorqueCurve works it out from maxPower
 * and the curve, and FourWheelCar, SetTorqueCurve and Validate each finish by calling it. Code
 * that changes the power or the curve directly must therefore call it, or Validate, again.
 * TorqueFraction needs the points in ascending rpm, an order that SetTorqueCurve and Validate
 * establish by sorting.
 */
#include "platform/vehicle/VehicleRecords.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"

namespace dt {

namespace {

constexpr float kTwoPi = 6.2831853f;

// Raises `value` to at least `least`, logging the change under `name`.
void AtLeast(float& value, float least, const char* name) {
    // Negated so that NaN, which fails every ordered comparison, is replaced by the limit too.
    if (!(value >= least)) {
        Log::Warning(std::string("Vehicle settings: ") + name + " raised to " + std::to_string(least));
        value = least;
    }
}

void Within(float& value, float low, float high, const char* name) {
    if (!(value >= low && value <= high)) {
        // std::clamp would hand NaN straight back, so NaN takes the low end. It also requires low
        // <= high, so limits taken from other settings must be corrected first.
        const float fixed = std::isnan(value) ? low : std::clamp(value, low, high);
        Log::Warning(std::string("Vehicle settings: ") + name + " clamped to " + std::to_string(fixed));
        value = fixed;
    }
}

bool WheelIndexValid(int index, int count) {
    return index >= 0 && index < count;
}

}  // namespace

// Finds the first point at or above `rpm` and blends from the one before it. With the default
// curve, 3350 rpm is halfway between 2500 (0.9) and 4200 (1.0), so t is 0.5 and the result 0.95.
// Where two points share an rpm, the earlier one answers at exactly that rpm and the later one
// starts the segment above.
float TorqueFraction(const EngineSettings& engine, float rpm) {
    const auto& curve = engine.torqueCurve;
    if (curve.empty()) return 1.0f;
    if (rpm <= curve.front().rpm) return curve.front().fraction;
    for (size_t i = 1; i < curve.size(); ++i) {
        if (rpm <= curve[i].rpm) {
            const float span = curve[i].rpm - curve[i - 1].rpm;
            const float t = span > 0.0f ? (rpm - curve[i - 1].rpm) / span : 1.0f;
            return curve[i - 1].fraction + (curve[i].fraction - curve[i - 1].fraction) * t;
        }
    }
    return curve.back().fraction;
}

// For the default curve the largest product is 0.92 x 5800 = 5336, ahead of 4875 at 6500 rpm, so
// 110 kW gives 110000 / (5336 x 2 pi / 60), about 197 N m.
void RecomputeTorqueCurve(EngineSettings& engine) {
    // Power is torque times angular speed; the best point of the curve is the
    // one where fraction x rpm is largest, so the peak torque follows from it.
    float best = 0.0f;
    for (const auto& point : engine.torqueCurve) best = std::max(best, point.fraction * point.rpm);
    // TorqueFraction reads an empty curve as 1 at any rpm, so full power falls at maxRpm: 110 kW
    // at 6500 rpm gives about 162 N m.
    if (engine.torqueCurve.empty()) best = engine.maxRpm;
    if (best <= 0.0f || engine.maxPower <= 0.0f) {
        engine.maxTorque = 0.0f;
        return;
    }
    engine.maxTorque = engine.maxPower * 1000.0f / (best * kTwoPi / 60.0f);
}

bool SetTorqueCurve(EngineSettings& engine, const std::vector<TorquePoint>& curve) {
    float peak = 0.0f;
    // Every point is checked before the engine is written, so even a bad last point leaves it
    // unchanged.
    for (const auto& point : curve) {
        if (!(point.rpm > 0.0f) || !(point.torque >= 0.0f) || std::isinf(point.rpm) ||
            std::isinf(point.torque))
            return false;
        peak = std::max(peak, point.torque);
    }
    if (!(peak > 0.0f)) return false;
    engine.torqueCurve.clear();
    float power = 0.0f;
    for (const auto& point : curve) {
        engine.torqueCurve.push_back({point.rpm, point.torque / peak});
        power = std::max(power, point.torque * point.rpm * kTwoPi / 60.0f / 1000.0f);
    }
    // The points may come in any order, but TorqueFraction stops at the first one that reaches the
    // rpm. The stable sort keeps points of equal rpm in the order given.
    std::stable_sort(engine.torqueCurve.begin(), engine.torqueCurve.end(),
                     [](const TorqueCurvePoint& a, const TorqueCurvePoint& b) { return a.rpm < b.rpm; });
    engine.maxPower = power;
    // This gives the measured peak back. For 100 N m at 2000 rpm, 200 at 4000 and 150 at 6000, the
    // fractions are 0.5, 1 and 0.75 and the power about 94.2 kW; the best product is 4500, and
    // that power at 4500 rpm is 200 N m again.
    RecomputeTorqueCurve(engine);
    return true;
}

VehicleSettingsRecord VehicleSettingsRecord::FourWheelCar() {
    VehicleSettingsRecord car;
    const float halfTrack = 0.78f;
    const float front = 1.3f;
    const float rear = -1.25f;
    const float height = 0.3f;
    // The order fixes the wheel indices: the i < 2 tests, the differential and the anti-roll bars
    // below count on 0 and 1 being the front pair.
    const Vec3 positions[4] = {{-halfTrack, height, front},
                               {halfTrack, height, front},
                               {-halfTrack, height, rear},
                               {halfTrack, height, rear}};
    for (int i = 0; i < 4; ++i) {
        WheelSettings wheel;
        wheel.position = positions[i];
        wheel.maxSteerAngle = i < 2 ? 35.0f : 0.0f;
        wheel.handbrake = i >= 2;
        car.wheels.push_back(wheel);
    }
    car.differentials.push_back({0, 1, 1.0f});
    car.antiRollBars.push_back({0, 1, 9000.0f});
    car.antiRollBars.push_back({2, 3, 6000.0f});
    RecomputeTorqueCurve(car.engine);
    return car;
}

// Settings that serve as limits are corrected before the checks that use them: radius before
// rollCenterHeight, minRpm before maxRpm, both before the gearbox rpms. Keep that order when
// adding a check, or a bound may come from a bad value.
void VehicleSettingsRecord::Validate() {
    AtLeast(mass, 1.0f, "mass");
    AtLeast(maxSpeed, 1.0f, "maxSpeed");
    AtLeast(brakeTorque, 0.0f, "brakeTorque");
    AtLeast(handbrakeTorque, 0.0f, "handbrakeTorque");
    Within(maxSteerAngleAtSpeed, 0.0f, 1.0f, "maxSteerAngleAtSpeed");
    AtLeast(dragCoefficient, 0.0f, "dragCoefficient");
    AtLeast(rollingResistance, 0.0f, "rollingResistance");
    AtLeast(antiRollHorizontalFront, 0.0f, "antiRollHorizontalFront");
    AtLeast(antiRollHorizontalRear, 0.0f, "antiRollHorizontalRear");
    Within(antiRollVertical, 0.0f, 1.0f, "antiRollVertical");
    for (auto& wheel : wheels) {
        AtLeast(wheel.radius, 0.05f, "wheel radius");
        AtLeast(wheel.width, 0.01f, "wheel width");
        AtLeast(wheel.mass, 0.1f, "wheel mass");
        AtLeast(wheel.suspensionDistance, 0.01f, "suspensionDistance");
        AtLeast(wheel.spring, 0.0f, "spring");
        AtLeast(wheel.damper, 0.0f, "damper");
        Within(wheel.targetPosition, 0.0f, 1.0f, "targetPosition");
        Within(wheel.maxSteerAngle, -80.0f, 80.0f, "maxSteerAngle");
        AtLeast(wheel.longitudinalFriction, 0.0f, "longitudinalFriction");
        AtLeast(wheel.lateralFriction, 0.0f, "lateralFriction");
        Within(wheel.peakSlipRatio, 0.02f, 0.5f, "peakSlipRatio");
        Within(wheel.peakSlipAngle, 1.0f, 30.0f, "peakSlipAngle");
        Within(wheel.slideFriction, 0.1f, 1.0f, "slideFriction");
        Within(wheel.loadSensitivity, 0.0f, 0.5f, "loadSensitivity");
        Within(wheel.rollCenterHeight, 0.0f, 2.0f * wheel.radius, "rollCenterHeight");
    }
    Within(rearBrakeShare, 0.0f, 1.0f, "rearBrakeShare");
    Within(assists.stability, 0.0f, 1.0f, "stability assist");
    AtLeast(engine.maxPower, 0.0f, "maxPower");
    AtLeast(engine.minRpm, 100.0f, "minRpm");
    AtLeast(engine.maxRpm, engine.minRpm + 100.0f, "maxRpm");
    AtLeast(engine.inertia, 0.01f, "engine inertia");
    Within(engine.engineBrake, 0.0f, 1.0f, "engineBrake");
    for (auto& point : engine.torqueCurve) Within(point.fraction, 0.0f, 1.0f, "torque curve fraction");
    if (!std::is_sorted(engine.torqueCurve.begin(), engine.torqueCurve.end(),
                        [](const TorqueCurvePoint& a, const TorqueCurvePoint& b) { return a.rpm < b.rpm; })) {
        Log::Warning("Vehicle settings: torque curve sorted by rpm");
        std::stable_sort(engine.torqueCurve.begin(), engine.torqueCurve.end(),
                         [](const TorqueCurvePoint& a, const TorqueCurvePoint& b) { return a.rpm < b.rpm; });
    }
    if (gearbox.forwardRatios.empty()) {
        Log::Warning("Vehicle settings: no forward gears; one direct gear added");
        gearbox.forwardRatios.push_back(1.0f);
    }
    for (auto& ratio : gearbox.forwardRatios) AtLeast(ratio, 0.1f, "gear ratio");
    AtLeast(gearbox.reverseRatio, 0.1f, "reverseRatio");
    AtLeast(gearbox.finalDrive, 0.1f, "finalDrive");
    AtLeast(gearbox.shiftTime, 0.0f, "shiftTime");
    Within(gearbox.launchRpm, engine.minRpm, engine.maxRpm, "launchRpm");
    Within(gearbox.efficiency, 0.0f, 1.0f, "gearbox efficiency");
    Within(gearbox.shiftDownRpm, engine.minRpm, engine.maxRpm, "shiftDownRpm");
    // Starting the range at shiftDownRpm keeps the two shift points from crossing: with
    // shiftDownRpm at 2200, a shiftUpRpm of 1800 becomes 2200.
    Within(gearbox.shiftUpRpm, gearbox.shiftDownRpm, engine.maxRpm, "shiftUpRpm");
    const int count = static_cast<int>(wheels.size());
    // With four wheels the valid indices are 0..3, so an entry left at the default -1 is dropped,
    // as is one naming the same wheel twice.
    const auto badPair = [count](int left, int right) {
        return !WheelIndexValid(left, count) || !WheelIndexValid(right, count) || left == right;
    };
    const auto before = differentials.size() + antiRollBars.size();
    std::erase_if(differentials,
                  [&](const DifferentialSettings& d) { return badPair(d.leftWheel, d.rightWheel); });
    std::erase_if(antiRollBars,
                  [&](const AntiRollBarSettings& b) { return badPair(b.leftWheel, b.rightWheel); });
    if (differentials.size() + antiRollBars.size() != before)
        Log::Warning("Vehicle settings: differentials or anti-roll bars naming missing wheels removed");
    for (auto& differential : differentials) {
        Within(differential.torqueShare, 0.0f, 1.0f, "torqueShare");
        Within(differential.limitedSlip, 0.0f, 1.0f, "limitedSlip");
    }
    for (auto& bar : antiRollBars) AtLeast(bar.stiffness, 0.0f, "anti-roll stiffness");
    // Comes last because the power, maxRpm and curve it reads may just have changed; it overwrites
    // a maxTorque set by hand.
    RecomputeTorqueCurve(engine);
}

}  // namespace dt
