/*
 * Checks the plain settings data behind a car, with no physics world. Torque curves are either
 * computed from a rated power or built from measured points, and both kinds are read back through
 * TorqueFraction, which scales the engine's largest torque. Validate then repairs a whole record
 * in place and logs when it had to, so the log's content tells a sound record from a mended one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/LogCapture.h"
#include "platform/vehicle/VehicleRecords.h"

namespace dt {
namespace {

// One turn is 2 pi radians and a minute is 60 seconds, so 3600 rpm is about 377 rad/s. Torque
// times this speed gives watts.
constexpr float kRadPerRpm = 6.2831853f / 60.0f;

TEST(VehicleSettings, TorqueCurveReachesTheRatedPowerAtItsBestPoint) {
    EngineSettings engine;
    engine.maxPower = 110.0f;
    RecomputeTorqueCurve(engine);
    float best = 0.0f;
    // Sweeps the rev range in steps of 10 rpm and keeps the highest power, since the curve's best
    // point is not known beforehand.
    for (float rpm = engine.minRpm; rpm <= engine.maxRpm; rpm += 10.0f)
        best = std::max(best, engine.maxTorque * TorqueFraction(engine, rpm) * rpm * kRadPerRpm);
    EXPECT_NEAR(best / 1000.0f, 110.0f, 0.5f);

    // Tuning that raises the power raises the torque in proportion.
    const float before = engine.maxTorque;
    engine.maxPower = 165.0f;
    RecomputeTorqueCurve(engine);
    EXPECT_NEAR(engine.maxTorque / before, 1.5f, 1e-3f);
}

TEST(VehicleSettings, AMeasuredTorqueCurveGivesItsOwnPeakAndPower) {
    EngineSettings engine;
    // Given out of order: sorted by rpm.
    ASSERT_TRUE(SetTorqueCurve(engine, {{3600.0f, 400.0f}, {800.0f, 300.0f}, {2000.0f, 500.0f}}));
    ASSERT_EQ(engine.torqueCurve.size(), 3u);
    EXPECT_FLOAT_EQ(engine.torqueCurve[0].rpm, 800.0f);
    EXPECT_FLOAT_EQ(engine.torqueCurve[1].fraction, 1.0f);
    EXPECT_NEAR(engine.maxTorque, 500.0f, 0.01f);
    // Power peaks at the last point although torque does not: 400 at 3600 rpm gives about 150.8
    // kW, against 104.7 kW for 500 at 2000 rpm.
    EXPECT_NEAR(engine.maxPower, 400.0f * 3600.0f * kRadPerRpm / 1000.0f, 0.01f);
    // 2800 rpm is midway between 2000 and 3600, so the torque is midway between 500 and 400.
    EXPECT_NEAR(engine.maxTorque * TorqueFraction(engine, 2800.0f), 450.0f, 0.01f);

    // Unusable curves leave the engine as it was.
    const EngineSettings before = engine;
    // In turn: a point at zero rpm, a negative torque, a curve with no torque at all, a NaN and an
    // empty list.
    for (const auto& bad :
         {std::vector<TorquePoint>{{0.0f, 100.0f}}, std::vector<TorquePoint>{{1000.0f, -1.0f}},
          std::vector<TorquePoint>{{1000.0f, 0.0f}, {2000.0f, 0.0f}},
          std::vector<TorquePoint>{{1000.0f, std::nanf("")}}, std::vector<TorquePoint>{}}) {
        EXPECT_FALSE(SetTorqueCurve(engine, bad));
        EXPECT_EQ(engine.maxPower, before.maxPower);
        EXPECT_EQ(engine.torqueCurve.size(), before.torqueCurve.size());
    }
}

TEST(VehicleSettings, TorqueFractionReadsBetweenPointsAndHoldsAtTheEnds) {
    EngineSettings engine;
    engine.torqueCurve = {{1000.0f, 0.5f}, {3000.0f, 1.0f}};
    struct Case {
        float rpm, fraction;
    };
    for (const Case& c : {Case{0.0f, 0.5f}, Case{1000.0f, 0.5f}, Case{2000.0f, 0.75f}, Case{3000.0f, 1.0f},
                          Case{9000.0f, 1.0f}})
        EXPECT_FLOAT_EQ(TorqueFraction(engine, c.rpm), c.fraction) << c.rpm;
    // With no curve the fraction is 1, so the engine gives its full torque at any speed.
    engine.torqueCurve.clear();
    EXPECT_FLOAT_EQ(TorqueFraction(engine, 2000.0f), 1.0f);
}

TEST(VehicleSettings, FourWheelCarIsValidAsItStands) {
    // Validate reports what it mends, so an empty log means the preset needed no repair.
    LogCapture capture;
    auto car = VehicleSettingsRecord::FourWheelCar();
    car.Validate();
    EXPECT_TRUE(capture.Lines().empty());
    ASSERT_EQ(car.wheels.size(), 4u);
    EXPECT_GT(car.wheels[0].maxSteerAngle, 0.0f);
    EXPECT_EQ(car.wheels[2].maxSteerAngle, 0.0f);
    EXPECT_TRUE(car.wheels[3].handbrake);
    EXPECT_GT(car.engine.maxTorque, 0.0f);
}

TEST(VehicleSettings, ValidateMendsValuesThatWouldBreakTheModel) {
    LogCapture capture;
    auto car = VehicleSettingsRecord::FourWheelCar();
    car.mass = -5.0f;
    car.wheels[0].radius = 0.0f;
    car.wheels[1].targetPosition = NAN;
    car.gearbox.forwardRatios.clear();
    car.engine.torqueCurve = {{4000.0f, 1.0f}, {1000.0f, 0.5f}};
    // The bar names a wheel 7 that a four-wheeled car lacks, and the differential joins wheel 2 to
    // itself. Neither can be mended, so both are to be dropped.
    car.antiRollBars.push_back({1, 7, 100.0f});
    car.differentials.push_back({2, 2, 0.5f});
    car.Validate();
    EXPECT_GE(car.mass, 1.0f);
    EXPECT_GE(car.wheels[0].radius, 0.05f);
    EXPECT_FALSE(std::isnan(car.wheels[1].targetPosition));
    EXPECT_EQ(car.gearbox.forwardRatios.size(), 1u);
    EXPECT_LT(car.engine.torqueCurve.front().rpm, car.engine.torqueCurve.back().rpm);
    EXPECT_EQ(car.antiRollBars.size(), 2u);
    EXPECT_EQ(car.differentials.size(), 1u);
    EXPECT_FALSE(capture.Lines().empty());
}

}  // namespace
}  // namespace dt
