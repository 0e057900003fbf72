#pragma once
// RoadRoute: a way through the city's road-point graph for a scripted driver,
// and the driver's inputs that keep a car on it.
//
// The route starts at the road point nearest to the car that lies ahead of
// it, aims at a point a few metres down the lane and, at the end of a lane,
// takes one of the successors (across the junction into another street),
// chosen by the random source it is given, so the seed decides the way; or,
// once PlanTo has found a way to a place, the successors along that way.
//
// Drive() is a pursuit steer towards the aim point with a speed goal that
// drops before a turn; it hands out gas, brake and steer for a
// dt::VehicleInput. Limits: no traffic, no obstacles: the graph is followed
// as if the streets were empty.
#include <vector>

#include "content/city/CityLayout.h"
#include "platform/engine/Math.h"
#include "platform/engine/Random.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

class RoadRoute {
public:
    // Reach within which a point counts as passed, metres.
    static constexpr float kPassDistance = 5.0f;
    static constexpr float kCruiseKmh = 40.0f;
    static constexpr float kTurnKmh = 18.0f;

    explicit RoadRoute(const CityLayout* layout = nullptr) : layout_(layout) {}

    // Picks the nearest road point ahead of `position` along `forward`
    // (any nearest one when none lies ahead). False with no road points.
    bool Start(const dt::Vec3& position, const dt::Vec3& forward);
    bool started() const { return current_ >= 0; }
    int current() const { return current_; }
    // Road points passed since Start.
    int passed() const { return passed_; }

    // After Start: the shortest way along the graph (by road-point distance)
    // from the current point to the road point nearest to `place`. False when
    // that point cannot be reached; the route then goes on at random.
    bool PlanTo(const dt::Vec3& place);
    // A planned way was driven to its end (its last point passed).
    bool arrived() const { return arrived_; }
    // The planned way's last point, or the origin without a plan.
    dt::Vec3 destination() const;

    // Moves on past every point within reach of `position`; the successor of
    // a point with several is the planned one, else drawn from `random`.
    void Advance(const dt::Vec3& position, dt::Random& random);

    // Inputs that drive a car at `position`, heading `forward` (horizontal),
    // with `right` its right-hand direction, at `speedKmh`, along the route.
    // `maxSteerDegrees` is the car's full steering lock.
    dt::VehicleInput Drive(const dt::Vec3& position, const dt::Vec3& forward, const dt::Vec3& right,
                           float speedKmh, float maxSteerDegrees) const;

    // What stops the car where it is and keeps it there: the brakes while it
    // moves, then only the handbrake (the automatic gearbox takes a held
    // brake at rest as a wish to reverse).
    static dt::VehicleInput Stop(float speedKmh);

private:
    const CityRoadPoint& Point(int index) const;
    // The successor of `index` the route takes (its first one while not decided).
    int Next(int index) const;

    const CityLayout* layout_;
    int current_ = -1;
    int chosenNext_ = -1;  // successor picked for the current point
    int passed_ = 0;
    bool planned_ = false;
    bool arrived_ = false;
    std::vector<int> plan_;  // the planned points after the current one, in order
    dt::Vec3 destination_{0.0f};
};

}  // namespace drivetown
