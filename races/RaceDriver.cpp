#include "races/RaceDriver.h"

#include <glm/geometric.hpp>

#include "platform/engine/GameObject.h"

namespace drivetown {

void RaceDriver::OnFixedStep() {
    const dt::WaypointsContainer* path = waypointsContainer.get();
    const int count = path ? path->Count() : 0;
    if (count == 0) return;
    // A car may pass more than one waypoint in a step (close waypoints); a
    // bound keeps a path of coincident points from looping.
    for (int guard = 0; guard < count; ++guard) {
        if (currentWaypoint < 0 || currentWaypoint >= count) currentWaypoint = 0;
        if (glm::distance(transform()->position(), path->At(currentWaypoint)) > path->passDistance) return;
        ++totalWaypointPassed;
        if (++currentWaypoint == count) {
            currentWaypoint = 0;
            ++lap;
        }
    }
}

}  // namespace drivetown
