// The catalogue's cars on the flat test road, against figures of real cars of
// their classes: acceleration, braking, grip on a circle, body roll and
// coasting; and the behaviours of the wheels, the assists and the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "content/cars/CarModels.h"
#include "platform/engine/LogCapture.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "tests/platform/physics/PhysicsFixture.h"
#include "vehicle/catalogue/CarSettings.h"

using namespace drivetown;

namespace cars_test {
namespace {

using dt::Vec3;
// Radians in one degree: divide radians by it to get degrees, multiply degrees by it to get
// radians.
constexpr float kDegree = 0.017453293f;
// Divides accelerations in m/s² to give them in g.
constexpr float kG = 9.81f;

// The shipped catalogue, copied beside the test program.
const CarSettings& Catalogue() {
    // Static, so the file is read and parsed once for the whole program. The path is relative, so
    // the tests must run from the folder that holds "data".
    static const std::optional<CarSettings> catalogue = [] {
        std::ifstream file("data/cars.json", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return CarSettings::Parse(text.str());
    }();
    // Checked on each call, not just the first, so a catalogue that failed to load fails each test
    // that asks for it.
    EXPECT_TRUE(catalogue.has_value());
    // Gives callers a valid reference after a failed load. Their loops over the cars then simply
    // run zero times.
    static const CarSettings empty;
    return catalogue ? *catalogue : empty;
}

// Fixture for driving tests. The helpers set the controls and advance the physics step by step, so
// results are in simulated time. A test lays the road before it calls Car, which already runs the
// simulation while the car settles.
class CarDynamicsTest : public dt::test::PhysicsTest {
protected:
    // The model `name` on the flat road at `position`, heading +Z, with its
    // catalogue engine, running and driven, settled on its wheels.
    dt::VehicleController* Car(const std::string& name, const Vec3& position = Vec3(0.0f, 0.6f, -2800.0f)) {
        const CarModelTraits* traits = CarModels::Find(name);
        EXPECT_NE(traits, nullptr) << name;
        // An unknown model is reported above and returned as null.
        if (!traits) return nullptr;
        dt::GameObject* root = CarModels::Build(*traits, nullptr);
        root->transform()->SetPosition(position);
        auto* car = root->GetComponent<dt::VehicleController>();
        // The catalogue entry is matched by id, not by model name. Without a match the car keeps
        // the engine its model was built with.
        for (const CarState& state : Catalogue().cars)
            if (state.id == traits->carId) state.ApplyEngine(*car);
        car->StartEngine();
        car->canControl = true;
        // The car is set down above the road, so it needs this time to drop and for its springs to
        // come to rest before anything is measured.
        Seconds(2.0f);
        return car;
    }
    static Vec3 Position(const dt::VehicleController* car) { return car->transform()->position(); }
    // Turns a direction from the car's axes to the world's. Position plays no part, so it must not
    // be used for points.
    static Vec3 Axis(const dt::VehicleController* car, const Vec3& local) {
        return car->transform()->rotation() * local;
    }
    static float Yaw(const dt::VehicleController* car) {
        const Vec3 nose = Axis(car, Vec3(0.0f, 0.0f, 1.0f));
        // Zero along +Z and 90 towards +X. The result jumps from 180 to -180, so differences
        // between two yaws must be wrapped.
        return std::atan2(nose.x, nose.z) / kDegree;
    }
    // Full throttle until `kmh`; the seconds taken, or -1 after `limit`.
    float AccelerateTo(dt::VehicleController* car, float kmh, float limit) {
        // The four inputs are throttle, brake, steering and handbrake. They stay as set after the
        // return, so the car is still at full throttle until the caller sets others.
        car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
        // Counting from 1 makes the step just taken part of the time. The result is a whole number
        // of steps, so it is at most one step late.
        for (int i = 1; i <= StepsFor(limit); ++i) {
            Steps(1);
            if (car->speed() >= kmh) return i * dt::Time::fixedDeltaTime();
        }
        return -1.0f;
    }
    // Metres from `kmh` to a stop under full brakes.
    float BrakingDistance(dt::VehicleController* car, float kmh) {
        // A car that never reaches the speed gives -1, which lies below the accepted ranges and so
        // fails the check.
        if (AccelerateTo(car, kmh, 60.0f) < 0.0f) return -1.0f;
        const Vec3 from = Position(car);
        car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
        // Ends at 0.5 km/h instead of zero, so a last slow creep adds neither time nor distance.
        // The 20 s cap keeps a car that does not stop from hanging the test.
        for (int i = 0; i < StepsFor(20.0f) && car->speed() > 0.5f; ++i) Steps(1);
        return glm::length(Position(car) - from);
    }
    // Seconds coasting from 100 to 80 km/h in top gear, the manual gearbox held there.
    float CoastTime(dt::VehicleController* car) {
        // The extra 5 km/h leaves room to change gear and release the throttle before the timed
        // stretch begins at 100.
        if (AccelerateTo(car, 105.0f, 60.0f) < 0.0f) return -1.0f;
        auto settings = car->settings();
        settings.gearbox.mode = dt::TransmissionMode::Manual;
        car->SetSettings(settings);
        // Gears count from 1, with 0 as neutral, so the number of forward ratios is also the top
        // gear: five ratios give gear 5.
        car->SetGear(static_cast<int>(settings.gearbox.forwardRatios.size()));
        car->SetInput({});
        while (car->speed() > 100.0f) Steps(1);
        int steps = 0;
        while (car->speed() > 80.0f && steps < StepsFor(60.0f)) {
            Steps(1);
            ++steps;
        }
        return steps * dt::Time::fixedDeltaTime();
    }
    // Around a circle of `radius` m to the left, speeding up slowly: the
    // highest lateral acceleration (g) held for a second on the circle, and
    // the body's roll per g at moderate cornering.
    void Circle(dt::VehicleController* car, float radius, float& steadyG, float& rollPerG) {
        const Vec3 start = Position(car);
        // The car heads along +Z, so a centre straight to its left puts it on the circle from the
        // start, already pointing along the tangent.
        const Vec3 centre = start - Vec3(radius, 0.0f, 0.0f);
        // Target speed in m/s. It rises by 0.15 each second, from 8 to 26 over the full 120 s. On
        // a 40 m circle that is 0.16 g to 1.7 g, beyond what the table below expects of any car,
        // so the grip limit is met on the way.
        float target = 8.0f;
        float window = 0.0f, windowSum = 0.0f, rollSum = 0.0f, lateralSum = 0.0f;
        int windowSteps = 0;
        steadyG = 0.0f;
        const float dt = dt::Time::fixedDeltaTime();
        for (int i = 0; i < StepsFor(120.0f); ++i) {
            Vec3 p = Position(car) - centre;
            p.y = 0.0f;
            const float r = glm::length(p);
            const Vec3 inward = -p / r;
            // At the start p is (radius, 0, 0) and the cross product points along +Z, the car's
            // heading. Swapping the operands would send it round the other way.
            const Vec3 tangent = glm::normalize(glm::cross(p, Vec3(0.0f, 1.0f, 0.0f)));
            // Steers back to the line by 0.15 rad per metre of error: 2 m too wide turns the
            // wanted heading 0.3 rad inward, 2 m too tight the same outward. The clamp stops a
            // large error from aiming the car straight at the centre.
            const float correction = std::clamp(0.15f * (r - radius), -0.5f, 0.5f);
            const Vec3 wanted = tangent * std::cos(correction) + inward * std::sin(correction);
            Vec3 forward = Axis(car, Vec3(0.0f, 0.0f, 1.0f));
            forward.y = 0.0f;
            forward = glm::normalize(forward);
            // The signed angle from the nose to the wanted heading, positive to the right like the
            // steering input. Using both sine and cosine keeps the sign and covers the full
            // circle.
            const float error = std::atan2(glm::cross(forward, wanted).y, glm::dot(forward, wanted));
            const float v = glm::length(car->gameObject()->GetComponent<dt::Rigidbody>()->velocity());
            target += 0.15f * dt;
            // At the target speed the throttle is 0.3. It reaches full at 1.4 m/s too slow and
            // closes at 0.6 m/s too fast. The brakes are not used, so they take no grip from the
            // tyres.
            const float gas = std::clamp(0.3f + 0.5f * (target - v), 0.0f, 1.0f);
            car->SetInput({gas, 0.0f, std::clamp(3.0f * error, -1.0f, 1.0f), 0.0f});
            Steps(1);
            if (i < StepsFor(5.0f)) continue;  // onto the circle first
            // Uses the radius actually driven, not the nominal one. For example 12 m/s at 40 m
            // gives 144 / 40 / 9.81 = 0.37 g.
            const float lateral = v * v / r / kG;
            const Vec3 right = Axis(car, Vec3(1.0f, 0.0f, 0.0f));
            // The height of the car's unit right axis is the sine of its roll. The clamp keeps a
            // rounding error just beyond 1 from turning asin into NaN.
            const float roll = std::abs(std::asin(std::clamp(right.y, -1.0f, 1.0f))) / kDegree;
            // Roll is sampled only at moderate cornering and close to the line, where a figure per
            // g is meaningful and sliding at the limit does not distort it.
            if (lateral > 0.3f && lateral < 0.6f && std::abs(r - radius) < 1.5f) {
                rollSum += roll;
                lateralSum += lateral;
            }
            if (std::abs(r - radius) < 1.5f) {
                windowSum += lateral;
                window += dt;
                ++windowSteps;
                // Only the mean of an unbroken second on the circle counts, so a short spike
                // cannot set the record. Leaving the 1.5 m band throws away the second in
                // progress.
                if (window >= 1.0f) {
                    steadyG = std::max(steadyG, windowSum / windowSteps);
                    window = windowSum = 0.0f;
                    windowSteps = 0;
                }
            } else {
                window = windowSum = 0.0f;
                windowSteps = 0;
                // Only running wide ends the drive. A car inside the circle is left to steer back
                // out.
                if (r - radius > 6.0f) break;  // off the circle for good: past the limit
            }
        }
        // Without a moderate sample the result is 0, which is below the lowest roll accepted and
        // therefore fails.
        rollPerG = lateralSum > 0.0f ? rollSum / lateralSum : 0.0f;
    }
};

struct Range {
    float low, high;
};
// The accepted figures for one model: seconds to 100 km/h, metres from 100 to rest, lateral g,
// degrees of roll per g, and seconds coasting from 100 to 80.
struct Row {
    const char* model;
    Range toHundred, braking, lateral, roll, coast;
};

// Road tests of ordinary cars of each class.
TEST_F(CarDynamicsTest, EachCarPerformsAsARealCarOfItsClass) {
    const Row rows[] = {
        {"Hatchback", {11.0f, 14.0f}, {36.0f, 43.0f}, {0.75f, 0.9f}, {3.0f, 6.0f}, {5.0f, 12.0f}},
        {"Sedan", {8.5f, 10.5f}, {35.0f, 42.0f}, {0.78f, 0.92f}, {3.0f, 5.5f}, {5.0f, 12.0f}},
        {"Sports Coupe", {4.5f, 6.0f}, {32.0f, 37.0f}, {0.9f, 1.05f}, {1.5f, 3.5f}, {5.0f, 12.0f}},
        {"Pickup", {9.5f, 12.0f}, {38.0f, 45.0f}, {0.68f, 0.82f}, {4.0f, 7.0f}, {4.0f, 10.0f}},
        {"SUV", {7.0f, 9.0f}, {37.0f, 44.0f}, {0.7f, 0.85f}, {4.0f, 7.0f}, {4.0f, 10.0f}},
        {"Police Cruiser", {6.0f, 8.0f}, {34.0f, 40.0f}, {0.8f, 0.95f}, {2.5f, 5.0f}, {5.0f, 12.0f}},
    };
    // Both ends count as inside. The lower bounds are all above zero, so the -1 of a failed run is
    // rejected without a check of its own.
    const auto within = [](float value, Range range) { return value >= range.low && value <= range.high; };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        // Each of the four measurements gets a new world, road and car, so speed, gear or inputs
        // left by one drive cannot affect the next.
        Restart();
        FlatRoad();
        const float toHundred = AccelerateTo(Car(row.model), 100.0f, 30.0f);
        Restart();
        FlatRoad();
        const float braking = BrakingDistance(Car(row.model), 100.0f);
        Restart();
        FlatRoad();
        float lateral = 0.0f, roll = 0.0f;
        Circle(Car(row.model, Vec3(0.0f, 0.6f, 0.0f)), 40.0f, lateral, roll);
        Restart();
        FlatRoad();
        const float coast = CoastTime(Car(row.model));
        std::printf(
            "%-14s 0-100 %5.2f s [%g-%g]  100-0 %5.1f m [%g-%g]  circle %4.2f g [%g-%g]  roll %4.2f deg/g "
            "[%g-%g]  coast %5.2f s [%g-%g]\n",
            row.model, toHundred, row.toHundred.low, row.toHundred.high, braking, row.braking.low,
            row.braking.high, lateral, row.lateral.low, row.lateral.high, roll, row.roll.low, row.roll.high,
            coast, row.coast.low, row.coast.high);
        EXPECT_TRUE(within(toHundred, row.toHundred)) << toHundred;
        EXPECT_TRUE(within(braking, row.braking)) << braking;
        EXPECT_TRUE(within(lateral, row.lateral)) << lateral;
        EXPECT_TRUE(within(roll, row.roll)) << roll;
        EXPECT_TRUE(within(coast, row.coast)) << coast;
    }
}

// Flat out from rest, the sports coupe's rear wheels spin without traction
// control and stay near their grip's peak with it.
TEST_F(CarDynamicsTest, TractionControlStopsTheLaunchWheelSpin) {
    for (const bool control : {false, true}) {
        Restart();
        FlatRoad();
        dt::VehicleController* car = Car("Sports Coupe");
        // This is a copy. A change to it reaches the car only through SetSettings.
        auto settings = car->settings();
        settings.assists.tractionControl = control;
        car->SetSettings(settings);
        car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
        float most = 0.0f;
        for (int i = 0; i < StepsFor(1.0f); ++i) {
            Steps(1);
            // Wheels 2 and 3 are the rear pair, the driven ones here. The worst moment counts, so
            // even a brief spin shows.
            most = std::max({most, car->wheels()[2].slipRatio, car->wheels()[3].slipRatio});
        }
        std::printf("launch, traction control %s: largest rear slip ratio %.2f, %.1f km/h after 1 s\n",
                    control ? "on" : "off", most, car->speed());
        // One limit serves both cases: without the control the slip must exceed it, which proves
        // that the launch is hard enough to test the assist at all.
        if (control)
            EXPECT_LE(most, 0.15f);
        else
            EXPECT_GT(most, 0.15f);
    }
}

// Full brakes from 100 km/h: without ABS the wheels lock, with it they turn.
TEST_F(CarDynamicsTest, WithoutAbsFullBrakesLockTheWheelsAndWithItTheyTurn) {
    for (const bool abs : {false, true}) {
        Restart();
        FlatRoad();
        dt::VehicleController* car = Car("Sedan");
        auto settings = car->settings();
        settings.assists.abs = abs;
        car->SetSettings(settings);
        ASSERT_GT(AccelerateTo(car, 100.0f, 30.0f), 0.0f);
        car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
        // Slip is negative when a wheel turns slower than the road passes, and -1 when it is
        // locked. The minima start at 0 and at a huge value so that the first readings replace
        // them.
        float lowest = 0.0f, slowestSpin = 1e9f;
        // Stops while the car is still moving: from 100 km/h (27.8 m/s) an even stop in 42 m takes
        // about 3 s. Near a standstill the wheels would be slow with ABS too and the comparison
        // would mean nothing.
        for (int i = 0; i < StepsFor(1.5f); ++i) {
            Steps(1);
            for (const dt::WheelState& wheel : car->wheels()) {
                lowest = std::min(lowest, wheel.slipRatio);
                slowestSpin = std::min(slowestSpin, wheel.angularVelocity);
            }
        }
        std::printf("full brakes, ABS %s: lowest slip ratio %.2f, slowest wheel %.1f rad/s at %.0f km/h\n",
                    abs ? "on" : "off", lowest, slowestSpin, car->speed());
        if (abs) {
            EXPECT_GT(lowest, -0.2f);
            EXPECT_GT(slowestSpin, 10.0f);
        } else {
            EXPECT_LT(lowest, -0.99f);
            // Exactly zero, not nearly: a locked wheel is held still, not left with a small
            // remaining spin.
            EXPECT_EQ(slowestSpin, 0.0f);
        }
    }
}

TEST_F(CarDynamicsTest, AHandbrakeTurnAtFiftyYawsPastNinetyDegrees) {
    FlatRoad();
    dt::VehicleController* car = Car("Hatchback", Vec3(0.0f, 0.6f, -2800.0f));
    ASSERT_GT(AccelerateTo(car, 50.0f, 20.0f), 0.0f);
    const float start = Yaw(car);
    // Full left lock and full handbrake with no throttle, so the car turns on the momentum it has.
    car->SetInput({0.0f, 0.0f, -1.0f, 1.0f});
    float turned = 0.0f;
    for (int i = 0; i < StepsFor(4.0f); ++i) {
        Steps(1);
        // Wrapped to within 180 degrees either way: from 170 to -170 the raw difference is -340,
        // which becomes 20. The largest value is kept, so a car that spins on past 180 still
        // counts.
        float yaw = Yaw(car) - start;
        while (yaw > 180.0f) yaw -= 360.0f;
        while (yaw < -180.0f) yaw += 360.0f;
        turned = std::max(turned, std::abs(yaw));
    }
    std::printf("handbrake turn at 50 km/h: yawed %.0f degrees\n", turned);
    EXPECT_GT(turned, 90.0f);
}

// One period of a 0.15 sine on the steering at 80 km/h, then straight: an
// ordinary car peaks moderately and settles on a heading again.
TEST_F(CarDynamicsTest, ASineSteerAtEightyPeaksModeratelyAndComesBackStraight) {
    for (const char* model : {"Hatchback", "Sedan", "SUV"}) {
        SCOPED_TRACE(model);
        Restart();
        FlatRoad();
        dt::VehicleController* car = Car(model, Vec3(0.0f, 0.6f, -2800.0f));
        ASSERT_GT(AccelerateTo(car, 80.0f, 30.0f), 0.0f);
        auto* body = car->gameObject()->GetComponent<dt::Rigidbody>();
        const float dt = dt::Time::fixedDeltaTime();
        Vec3 before = body->velocity();
        float peak = 0.0f;
        for (int i = 0; i < StepsFor(5.0f); ++i) {
            const float t = i * dt;
            // The sine has a period of 2 s: 0.15 one way at 0.5 s, 0.15 the other way at 1.5 s and
            // back to zero at 2 s. The remaining 3 s are for the car to settle.
            const float steer = t < 2.0f ? 0.15f * std::sin(3.14159265f * t) : 0.0f;
            car->SetInput({0.25f, 0.0f, steer, 0.0f});
            Steps(1);
            const Vec3 now = body->velocity();
            // Acceleration from the change of velocity over one step, taken along the car's right
            // axis so that speeding up or slowing down is left out. With a step of 0.02 s, a
            // sideways change of 0.1 m/s would be 5 m/s², or 0.51 g.
            const float lateral = glm::dot((now - before) / dt, Axis(car, Vec3(1.0f, 0.0f, 0.0f))) / kG;
            before = now;
            peak = std::max(peak, std::abs(lateral));
        }
        // Read after the last step only. A car still swaying or sliding 3 s after the steering was
        // centred shows up here.
        const float yawRate = std::abs(body->angularVelocity().y) / kDegree;
        std::printf("%s, sine steer at 80 km/h: peak %.2f g, yaw rate after %.2f deg/s\n", model, peak,
                    yawRate);
        EXPECT_GE(peak, 0.5f);
        EXPECT_LE(peak, 0.8f);
        EXPECT_LT(yawRate, 0.5f);
    }
}

TEST_F(CarDynamicsTest, AnEngineIdlingInNeutralHoldsItsIdleRpm) {
    for (const char* model : {"Hatchback", "Pickup"}) {
        Restart();
        FlatRoad();
        dt::VehicleController* car = Car(model);
        auto settings = car->settings();
        // Manual mode comes first, so that the gearbox does not shift out of the neutral chosen
        // below.
        settings.gearbox.mode = dt::TransmissionMode::Manual;
        car->SetSettings(settings);
        car->SetGear(0);
        Seconds(3.0f);
        const float idle = car->settings().engine.minRpm;
        std::printf("%s idling in neutral: %.0f rpm (idle %.0f)\n", model, car->rpm(), idle);
        EXPECT_NEAR(car->rpm(), idle, 1.0f) << model;
        // With no gear engaged the throttle moves only the engine, so the revs must climb quickly
        // and then fall back to the same idle.
        car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
        Seconds(1.0f);
        EXPECT_GT(car->rpm(), idle + 1000.0f) << model << ": revs freely";
        car->SetInput({});
        Seconds(3.0f);
        EXPECT_NEAR(car->rpm(), idle, 1.0f) << model;
    }
}

// The catalogue's engines: each car its own curve, the diesels pulling low.
TEST_F(CarDynamicsTest, EachCatalogueCarHasItsOwnTorqueCurve) {
    // A set drops equal values, so at the end its size matches the number of cars only if no two
    // share a peak torque.
    std::set<float> peaks;
    for (const CarState& car : Catalogue().cars) {
        SCOPED_TRACE(car.id);
        ASSERT_GE(car.torqueCurve.size(), 3u);
        const auto peak = std::max_element(car.torqueCurve.begin(), car.torqueCurve.end(),
                                           [](const auto& a, const auto& b) { return a.torque < b.torque; });
        dt::EngineSettings engine;
        // Fills the engine from the curve, including the maximum power checked below, and returns
        // false for a curve it cannot use.
        ASSERT_TRUE(dt::SetTorqueCurve(engine, car.torqueCurve));
        std::printf("%-9s %4.0f N m at %4.0f rpm, %5.1f kW (catalogue %d kW)\n", car.id.c_str(), peak->torque,
                    peak->rpm, engine.maxPower, car.enginePower);
        // The power the curve makes is the power the catalogue shows.
        EXPECT_NEAR(engine.maxPower, static_cast<float>(car.enginePower), 0.02f * car.enginePower);
        peaks.insert(peak->torque);
        // Any engine type that contains "diesel" counts, in lower case. Other spellings would be
        // held to the limit for the other engines.
        if (car.engineType.find("diesel") != std::string::npos) {
            EXPECT_GE(peak->torque, 450.0f);
            EXPECT_LE(peak->torque, 560.0f);
            EXPECT_LE(peak->rpm, 2500.0f);
        } else {
            EXPECT_GE(peak->rpm, 3500.0f);
        }
    }
    EXPECT_EQ(peaks.size(), Catalogue().cars.size());
}

TEST_F(CarDynamicsTest, AnUnusableTorqueCurveSkipsItsEntry) {
    dt::LogCapture log;
    // Three of the five entries have bad curves: a negative torque, an rpm that is not a number,
    // and a curve that never rises above zero. Each is dropped with one log line, while the two
    // good ones keep their order. Having no curve at all is allowed.
    const auto settings = CarSettings::Parse(R"({"cars": [
        {"id": "negative", "torqueCurve": [{"rpm": 1000, "torque": -5}]},
        {"id": "words", "torqueCurve": [{"rpm": "low", "torque": 100}]},
        {"id": "flat", "torqueCurve": [{"rpm": 1000, "torque": 0}]},
        {"id": "good", "torqueCurve": [{"rpm": 1000, "torque": 100}, {"rpm": 4000, "torque": 150}]},
        {"id": "none"}
    ]})");
    ASSERT_TRUE(settings);
    ASSERT_EQ(settings->cars.size(), 2u);
    EXPECT_EQ(settings->cars[0].id, "good");
    EXPECT_EQ(log.Lines().size(), 3u);
    // An entry without a curve leaves the car's own engine alone.
    FlatRoad();
    dt::VehicleController* car = Car("Hatchback");
    const float before = car->settings().engine.maxPower;
    settings->cars[1].ApplyEngine(*car);
    // Exact equality is intended, since an entry without a curve must not write to the engine at
    // all.
    EXPECT_EQ(car->settings().engine.maxPower, before);
    settings->cars[0].ApplyEngine(*car);
    // The curve's highest point, 150 at 4000 rpm, becomes the engine's maximum torque.
    EXPECT_NEAR(car->settings().engine.maxTorque, 150.0f, 0.01f);
}

// Standing still on the flat, nothing moves or jitters; parked on a 10 %
// slope with the handbrake, facing up or down, each car stays put for ten minutes.
TEST_F(CarDynamicsTest, StandingCarsStayStill) {
    for (const CarModelTraits& traits : CarModels::All()) {
        SCOPED_TRACE(traits.name);
        Restart();
        FlatRoad();
        dt::VehicleController* car = Car(traits.name, Vec3(0.0f, 0.6f, 0.0f));
        auto* body = car->gameObject()->GetComponent<dt::Rigidbody>();
        float fastest = 0.0f, spin = 0.0f;
        for (int i = 0; i < StepsFor(10.0f); ++i) {
            Steps(1);
            // Linear speed in m/s and turning rate in rad/s share one maximum and one limit, so
            // either kind of jitter fails the check.
            fastest =
                std::max({fastest, glm::length(body->velocity()), glm::length(body->angularVelocity())});
            for (const dt::WheelState& wheel : car->wheels())
                spin = std::max(spin, std::abs(wheel.angularVelocity));
        }
        EXPECT_LT(fastest, 0.01f);
        EXPECT_LT(spin, 0.05f);
        for (const float heading : {0.0f, 180.0f}) {
            Restart();
            FlatRoad(0.1f);
            // The road climbs 0.1 per metre, an angle of 5.7 degrees. The negative turn about X
            // lifts the nose, so heading 0 faces uphill and 180 downhill.
            const dt::Quat tilt = glm::angleAxis(-std::atan(0.1f), Vec3(1.0f, 0.0f, 0.0f));
            const dt::Quat turn = glm::angleAxis(heading * kDegree, Vec3(0.0f, 1.0f, 0.0f));
            // The starting offset is tilted with the road, so the car begins 0.6 away from the
            // surface measured at right angles to it.
            dt::VehicleController* parked = Car(traits.name, tilt * Vec3(0.0f, 0.6f, 0.0f));
            // The car is turned about its own upright first and then laid on the slope. In the
            // reverse order heading 180 would leave it at about 11 degrees to the road surface.
            parked->transform()->SetRotation(tilt * turn);
            parked->SetInput({0.0f, 0.0f, 0.0f, 1.0f});
            Seconds(3.0f);
            // Taken 3 s after the handbrake goes on, so neither the roll before it nor the
            // settling after the turn counts as movement.
            const Vec3 start = Position(parked);
            Seconds(600.0f);
            const float moved = glm::length(Position(parked) - start);
            std::printf("%-14s parked on 10%% slope, heading %3.0f: moved %.4f m in 10 min\n",
                        traits.name.c_str(), heading, moved);
            // Less than 0.1 m in 600 s allows a mean creep of about 0.17 mm per second, slow
            // enough that a shorter test could miss it.
            EXPECT_LT(moved, 0.1f) << heading;
        }
    }
}

}  // namespace
}  // namespace cars_test
