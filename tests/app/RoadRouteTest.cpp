// The scripted driver's route through the city's road graph, driven by a
// simple bicycle model of a car: it follows the lanes round corners, slows
// for turns, and the seed decides the way.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "content/city/CityGenerator.h"
#include "scenes/RoadRoute.h"

using namespace drivetown;

namespace app_test {
namespace {

// Drives the route through a simulated car in fixed steps of a sixtieth of a second. In each step
// the route first advances from the car's position, then turns position, heading and speed into
// controls, and the car moves by them, which feeds the next step. Start has to succeed before that
// loop begins. The long drives use a generated city, while the edge cases use small hand-made
// layouts or none of the road points at all.
constexpr float kStep = 1.0f / 60.0f;
// Used both by the route to work out its steering and by the car to carry it out. The two must
// agree, or the same steer value would mean different wheel angles.
constexpr float kLockDegrees = 35.0f;
// In metres. At full lock the turning radius is 2.6 / tan(35°), about 3.7 m.
constexpr float kWheelBase = 2.6f;

// A car as a point on a bicycle model: gas accelerates, brake decelerates,
// steer turns the front wheels up to the lock.
struct ModelCar {
    dt::Vec3 position{0.0f};
    float yaw = 0.0f;    // radians about +Y, 0 along +Z
    float speed = 0.0f;  // m/s

    // Positive yaw turns to the right: at 0 forward is +Z and right is +X, at 90 degrees forward
    // is +X and right is -Z.
    dt::Vec3 forward() const { return dt::Vec3(std::sin(yaw), 0.0f, std::cos(yaw)); }
    dt::Vec3 right() const { return dt::Vec3(std::cos(yaw), 0.0f, -std::sin(yaw)); }
    void Step(const dt::VehicleInput& in) {
        // Full gas adds 4 m/s per second and full brake takes off 8, stopping at zero so that
        // braking never reverses the car. There is no drag: without either pedal the speed stays
        // as it is.
        speed = std::max(0.0f, speed + (in.gas * 4.0f - in.brake * 8.0f) * kStep);
        const float steer = in.steer * kLockDegrees * 3.14159265f / 180.0f;
        // The turn grows with speed, so a standing car cannot turn. At 10 m/s and full lock it is
        // 10 / 2.6 * 0.7 / 60, about 0.045 radians a step.
        yaw += speed / kWheelBase * std::tan(steer) * kStep;
        position += forward() * speed * kStep;
    }
};

// Horizontal distance to the nearest point, not to the lane between points: with points 10 m
// apart, a car exactly on a straight lane can still read 5 m. Without points it returns the
// largest float.
float NearestRoadPoint(const CityLayout& city, const dt::Vec3& p) {
    float best = std::numeric_limits<float>::max();
    for (const CityRoadPoint& r : city.roadPoints) {
        const dt::Vec3 d = r.position - p;
        best = std::min(best, std::sqrt(d.x * d.x + d.z * d.z));
    }
    return best;
}

struct Drive {
    int passed = 0;
    int streetChanges = 0;
    float metres = 0.0f;
    float worstOffRoad = 0.0f;
    float topKmh = 0.0f;
    // Indices in the order driven. A point is added only when the current one changes, so it can
    // appear again on a later pass.
    std::vector<int> visited;
};

// The seed is the only thing that varies between two drives of the same city and length, so
// differing results come from the route's random choices.
Drive DriveFor(const CityLayout& city, std::uint64_t seed, float seconds) {
    ModelCar car;
    car.position = city.spawn.position;
    car.yaw = city.spawn.yawDegrees * 3.14159265f / 180.0f;
    RoadRoute route(&city);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(route.Start(car.position, car.forward()));
    dt::Random random(seed);
    Drive drive;
    for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) {
        route.Advance(car.position, random);
        if (drive.visited.empty() || drive.visited.back() != route.current()) {
            if (!drive.visited.empty() &&
                city.roadPoints[static_cast<std::size_t>(drive.visited.back())].street !=
                    city.roadPoints[static_cast<std::size_t>(route.current())].street)
                ++drive.streetChanges;
            drive.visited.push_back(route.current());
        }
        // Speed is kept in m/s and handed over in km/h. Advance has already run, so the controls
        // are worked out for the point that is current now.
        car.Step(route.Drive(car.position, car.forward(), car.right(), car.speed * 3.6f, kLockDegrees));
        drive.metres += car.speed * kStep;
        drive.topKmh = std::max(drive.topKmh, car.speed * 3.6f);
        drive.worstOffRoad = std::max(drive.worstOffRoad, NearestRoadPoint(city, car.position));
    }
    drive.passed = route.passed();
    return drive;
}

TEST(RoadRouteTest, FollowsTheLanesThroughJunctionsAtAboutTheCruiseSpeed) {
    const CityLayout city = CityGenerator::Generate(CitySettings{});
    const Drive drive = DriveFor(city, 3, 90.0f);
    // 90 s at up to 40 km/h: most of a kilometre, every point on the way
    // passed (they lie 10 m apart), across several junctions.
    EXPECT_GT(drive.metres, 600.0f);
    // A drive of 800 m must pass at least 80 - 8 = 72 points.
    EXPECT_GE(drive.passed, static_cast<int>(drive.metres / 10.0f) - 8);
    EXPECT_GE(drive.streetChanges, 3);
    // Never farther from a lane than half a street's width.
    EXPECT_LT(drive.worstOffRoad, city.settings.streetWidth * 0.5f);
    EXPECT_GT(drive.topKmh, RoadRoute::kCruiseKmh - 5.0f);
    EXPECT_LT(drive.topKmh, RoadRoute::kCruiseKmh + 8.0f);
}

TEST(RoadRouteTest, TheSeedDecidesTheWayAndTheSameSeedGivesTheSameWay) {
    const CityLayout city = CityGenerator::Generate(CitySettings{});
    EXPECT_EQ(DriveFor(city, 11, 60.0f).visited, DriveFor(city, 11, 60.0f).visited);
    bool anyDiffers = false;
    const std::vector<int> first = DriveFor(city, 1, 60.0f).visited;
    // Two seeds may happen to choose the same way, so one difference from seed 1 among seeds 2 to
    // 5 is enough.
    for (std::uint64_t seed = 2; seed < 6 && !anyDiffers; ++seed)
        anyDiffers = DriveFor(city, seed, 60.0f).visited != first;
    EXPECT_TRUE(anyDiffers);
}

TEST(RoadRouteTest, APlannedWayReachesTheFarthestRoadPointAlongTheLanes) {
    const CityLayout city = CityGenerator::Generate(CitySettings{});
    ModelCar car;
    car.position = city.spawn.position;
    car.yaw = city.spawn.yawDegrees * 3.14159265f / 180.0f;
    // The road point farthest from the start, a little off the road.
    dt::Vec3 goal = city.roadPoints.front().position;
    for (const CityRoadPoint& p : city.roadPoints)
        if (glm::length(p.position - car.position) > glm::length(goal - car.position)) goal = p.position;
    RoadRoute route(&city);
    ASSERT_TRUE(route.Start(car.position, car.forward()));
    ASSERT_TRUE(route.PlanTo(goal + dt::Vec3(1.5f, 0.0f, 0.0f)));
    // The plan ends at the road point itself, not at the place asked for 1.5 m beside it.
    EXPECT_EQ(route.destination(), goal);
    dt::Random random(1);
    float worstOffRoad = 0.0f;
    int steps = 0;
    // At most 600 simulated seconds, so a route that never arrives fails below instead of looping
    // forever.
    for (; steps < static_cast<int>(600.0f / kStep) && !route.arrived(); ++steps) {
        route.Advance(car.position, random);
        car.Step(route.Drive(car.position, car.forward(), car.right(), car.speed * 3.6f, kLockDegrees));
        worstOffRoad = std::max(worstOffRoad, NearestRoadPoint(city, car.position));
    }
    EXPECT_TRUE(route.arrived());
    // The car still moves after Advance within a step, about 0.19 m at 40 km/h, which the extra
    // metre allows for.
    EXPECT_LT(glm::length(car.position - goal), RoadRoute::kPassDistance + 1.0f);
    EXPECT_LT(worstOffRoad, city.settings.streetWidth * 0.5f);
}

TEST(RoadRouteTest, NoWayIsPlannedToAPointNoLaneLeadsTo) {
    CityLayout island;
    // Points 0 and 1 lead to each other, while point 2 has no lane in or out.
    island.roadPoints.resize(3);
    island.roadPoints[0].position = dt::Vec3(0.0f, 0.0f, 10.0f);
    island.roadPoints[0].next = {1};
    island.roadPoints[1].position = dt::Vec3(0.0f, 0.0f, 20.0f);
    island.roadPoints[1].next = {0};
    island.roadPoints[2].position = dt::Vec3(100.0f, 0.0f, 0.0f);
    RoadRoute route(&island);
    ASSERT_TRUE(route.Start(dt::Vec3(0.0f), dt::Vec3(0.0f, 0.0f, 1.0f)));
    EXPECT_FALSE(route.PlanTo(dt::Vec3(100.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(route.arrived());
    // A refused plan leaves the route usable: the goal at z = 21 resolves to point 1 at z = 20.
    EXPECT_TRUE(route.PlanTo(dt::Vec3(0.0f, 0.0f, 21.0f)));
    EXPECT_EQ(route.destination(), island.roadPoints[1].position);
}

TEST(RoadRouteTest, StoppingBrakesWhileMovingThenHoldsTheHandbrakeOnly) {
    const dt::VehicleInput moving = RoadRoute::Stop(20.0f);
    EXPECT_EQ(moving.brake, 1.0f);
    EXPECT_EQ(moving.gas, 0.0f);
    // A held brake at rest would put the automatic gearbox into reverse.
    const dt::VehicleInput still = RoadRoute::Stop(0.2f);
    EXPECT_EQ(still.brake, 0.0f);
    EXPECT_EQ(still.handbrake, 1.0f);
}

TEST(RoadRouteTest, WithoutRoadPointsThereIsNoRouteAndTheDriverBrakes) {
    CityLayout empty;
    RoadRoute route(&empty);
    EXPECT_FALSE(route.Start(dt::Vec3(0.0f), dt::Vec3(0.0f, 0.0f, 1.0f)));
    // Drive may be called even after Start has failed, and must then answer with full brake and no
    // gas.
    const dt::VehicleInput in = route.Drive(dt::Vec3(0.0f), dt::Vec3(0.0f, 0.0f, 1.0f),
                                            dt::Vec3(1.0f, 0.0f, 0.0f), 30.0f, kLockDegrees);
    EXPECT_EQ(in.gas, 0.0f);
    EXPECT_EQ(in.brake, 1.0f);
}

}  // namespace
}  // namespace app_test
