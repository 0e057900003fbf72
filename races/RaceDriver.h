#pragma once
// RaceDriver: what a race needs of the driver of each of its cars. The race
// configures it (drive or only follow, the waypoint path, where to start, the
// obstacle rays and layers, the navigation area) and reads back how far the
// car got: the waypoint it heads for, the waypoints passed in total and the
// completed circuits of the path.
//
// This class itself only follows: each physics step, while the car is within
// passDistance of the waypoint it heads for, that waypoint counts as passed
// and the next one becomes the target; passing the last one completes a
// circuit. The player's car is followed this way (ControlCar false). A driver
// that steers the car derives from it and keeps the same counters.
//
// Limits: main thread only; a path with no waypoints counts nothing.
#include <cstdint>

#include "core/behaviours/Points.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class RaceDriver : public dt::Component {
public:
    bool ControlCar = false;
    dt::Ref<Waypoints> waypointsContainer;
    int currentWaypoint = 0;
    float sideRayLength = 2.0f;
    float wideRayLength = 6.0f;
    float tightRayLength = 15.0f;
    std::uint32_t obstacleLayers = 0;
    bool smoothedSteer = true;
    int navigationAreaMask = -1;
    // Completed circuits of the path, from 0, and waypoints passed in total.
    int lap = 0;
    int totalWaypointPassed = 0;
    // Metres from a waypoint at which it counts as passed.
    float passDistance = 8.0f;

    dt::FixedStepOrder fixedStepOrder() const override { return dt::FixedStepOrder::DriverInput; }
    void OnFixedStep() override;

    int WaypointCount() const;
    // The position of waypoint i (taken modulo the count); the car's own
    // position when the path is empty or the waypoint is gone.
    dt::Vec3 WaypointPosition(int i) const;

protected:
    // Counts the waypoints the car has reached since the last step.
    void TrackProgress();
};

}  // namespace drivetown
