#pragma once
// RaceCar: a car in a race, with its racer and its progress along the race's
// waypoint path, read from the car's driver (the vehicle package's contract): the length of the path
// stretches it has finished plus how far it is into the current one. The race
// sets the driver up before it adds the RaceCar, so both follow one path.
//
// GetTotalPassedDistance is what the leaderboard orders by (metres).
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/vehicle/VehicleAI.h"
#include "platform/vehicle/VehicleController.h"
#include "races/BaseRacer.h"

namespace drivetown {

class RaceCar : public dt::Component {
public:
    bool isPlayerCar = false;
    // Set by the online race's ordering and read by the panel.
    bool Finished = false;
    dt::Ref<dt::WaypointsContainer> waypoints;
    dt::Ref<dt::VehicleAIController> aiController;
    dt::Ref<dt::VehicleController> car;
    std::shared_ptr<BaseRacer> racer;
    int waypointsPassed = 0;
    float distanceToNextWaypoint = 0.0f;
    float passedDistance = 0.0f;
    float totalWaypointsPassedDistance = 0.0f;

    void OnEnable() override;
    void OnFrame() override;
    virtual float GetTotalPassedDistance() const { return totalWaypointsPassedDistance + passedDistance; }
};

}  // namespace drivetown
