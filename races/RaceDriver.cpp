#include "races/RaceDriver.h"

#include <glm/geometric.hpp>

#include "platform/engine/GameObject.h"

namespace drivetown {

int RaceDriver::WaypointCount() const {
    const Waypoints* path = waypointsContainer.get();
    return path ? static_cast<int>(path->points.size()) : 0;
}

dt::Vec3 RaceDriver::WaypointPosition(int i) const {
    const int count = WaypointCount();
    if (count == 0) return transform()->position();
    const dt::Transform* point =
        waypointsContainer->points[static_cast<std::size_t>(((i % count) + count) % count)].get();
    return point ? point->position() : transform()->position();
}

void RaceDriver::OnFixedStep() {
    TrackProgress();
}

void RaceDriver::TrackProgress() {
    const int count = WaypointCount();
    if (count == 0) return;
    // A car may pass more than one waypoint in a step (close waypoints); a
    // bound keeps a path of coincident points from looping.
    for (int guard = 0; guard < count; ++guard) {
        if (currentWaypoint < 0 || currentWaypoint >= count) currentWaypoint = 0;
        if (glm::distance(transform()->position(), WaypointPosition(currentWaypoint)) > passDistance) return;
        ++totalWaypointPassed;
        if (++currentWaypoint == count) {
            currentWaypoint = 0;
            ++lap;
        }
    }
}

}  // namespace drivetown
