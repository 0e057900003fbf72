#pragma once
// What drives a car without a player, as the rest of the game sees it:
// VehicleAIController is the contract a race or a chase sets and reads (drive
// the car or only follow its progress, the waypoint path and the waypoint it
// heads for, the obstacle layers, smoothed steering, the navigation agent
// with its area mask, and the counters of waypoints and completed circuits).
// WaypointsContainer is the path, BrakeZone a trigger volume that caps a
// driver's speed while it is inside. A driver itself lives above the
// platform (races/ai AICarController) and derives from the contract.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/physics/PhysicsWorld.h"

namespace dt {

class NavMeshAgent;

// An ordered, closed loop of points in the world.
class WaypointsContainer : public Component {
public:
    std::vector<Vec3> waypoints;
    // Metres of path left to a waypoint at which it counts as passed.
    float passDistance = 6.0f;

    int Count() const { return static_cast<int>(waypoints.size()); }
    // Waypoint i taken round the loop (negative counts back from the end);
    // the origin for an empty path.
    Vec3 At(int i) const;
};

// On an object with a trigger collider: a driver inside keeps below targetSpeed (km/h).
class BrakeZone : public Component {
public:
    float targetSpeed = 30.0f;
};

class VehicleAIController : public Component {
public:
    // Drive the car; false: leave its inputs to the player and only count its progress.
    bool ControlCar = true;
    Ref<WaypointsContainer> waypointsContainer;
    int currentWaypoint = 0;  // the waypoint it heads for
    LayerMask obstacleLayers = kAllLayers;
    bool smoothedSteer = true;
    // Seconds a driver keeps the car on the handbrake after the race lets go of it: a field
    // released slot by slot reaches the first corner strung out instead of side by side.
    float startDelay = 0.0f;
    // Completed circuits of the path (from 0) and waypoints passed in total; they only grow.
    int lap = 0;
    int totalWaypointPassed = 0;

    // The navigation agent that plans its way (its area mask is the caller's to set); null before creation.
    virtual NavMeshAgent* navigator() const = 0;
};

}  // namespace dt
