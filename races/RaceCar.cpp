#include "races/RaceCar.h"

#include <glm/geometric.hpp>

#include "platform/engine/GameObject.h"

namespace drivetown {

void RaceCar::OnEnable() {
    aiController = gameObject()->GetComponent<RaceDriver>();
    if (RaceDriver* driver = aiController.get()) {
        waypoints = driver->waypointsContainer;
        waypointsPassed = -1;
    }
    car = gameObject()->GetComponent<dt::VehicleController>();
}

void RaceCar::OnFrame() {
    const RaceDriver* driver = aiController.get();
    if (!driver || driver->WaypointCount() == 0) return;
    const int target = driver->currentWaypoint;
    if (driver->totalWaypointPassed != waypointsPassed) {
        waypointsPassed = driver->totalWaypointPassed;
        totalWaypointsPassedDistance += distanceToNextWaypoint;
        // The stretch now driven runs from the waypoint just passed to the target.
        distanceToNextWaypoint =
            glm::distance(driver->WaypointPosition(target), driver->WaypointPosition(target - 1));
    }
    passedDistance =
        distanceToNextWaypoint - glm::distance(driver->WaypointPosition(target), transform()->position());
}

}  // namespace drivetown
