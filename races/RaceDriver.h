#pragma once
// RaceDriver: a driver of the vehicle package's contract that does not
// drive: it only follows a car's progress along the waypoint path, with no
// navigation agent, so it counts wherever the car goes (on the navigation
// mesh or not); its ControlCar means nothing to it. The race gives one to
// the player's car. Each physics step,
// while the car is within the path's passDistance of the waypoint it heads
// for, that waypoint counts as passed and the next one becomes the target;
// passing the last one completes a circuit.
//
// Limits: main thread only; a path with no waypoints counts nothing.
#include "platform/engine/Component.h"
#include "platform/vehicle/VehicleAI.h"

namespace drivetown {

class RaceDriver : public dt::VehicleAIController {
public:
    RaceDriver() { ControlCar = false; }

    dt::NavMeshAgent* navigator() const override { return nullptr; }
    dt::FixedStepOrder fixedStepOrder() const override { return dt::FixedStepOrder::DriverInput; }
    void OnFixedStep() override;
};

}  // namespace drivetown
