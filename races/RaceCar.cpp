#include "races/RaceCar.h"

#include <glm/geometric.hpp>

#include "platform/engine/GameObject.h"

namespace drivetown {

void RaceCar::OnEnable() {
    aiController = gameObject()->GetComponent<dt::VehicleAIController>();
    if (dt::VehicleAIController* driver = aiController.get()) {
        waypoints = driver->waypointsContainer;
        waypointsPassed = -1;
    }
    car = gameObject()->GetComponent<dt::VehicleController>();
}

void RaceCar::OnFrame() {
    const dt::VehicleAIController* driver = aiController.get();
    const dt::WaypointsContainer* path = driver ? driver->waypointsContainer.get() : nullptr;
    if (!path || path->Count() == 0) return;
    const int target = driver->currentWaypoint;
    if (driver->totalWaypointPassed != waypointsPassed) {
        waypointsPassed = driver->totalWaypointPassed;
        totalWaypointsPassedDistance += distanceToNextWaypoint;
        // The stretch now driven runs from the waypoint just passed to the target.
        distanceToNextWaypoint = glm::distance(path->At(target), path->At(target - 1));
    }
    passedDistance = distanceToNextWaypoint - glm::distance(path->At(target), transform()->position());
}

}  // namespace drivetown
