#pragma once
// RaceStandings: what the race panel reads of the race it is attached to,
// the single-player race and the online race alike: the cars in place order,
// the player's car, the lap the player is on and how many there are, and how
// the race is left.
#include <vector>

#include "platform/engine/Ref.h"

namespace drivetown {

class RaceCar;

class RaceStandings {
public:
    virtual ~RaceStandings() = default;
    virtual const std::vector<dt::Ref<RaceCar>>& Standings() const = 0;
    virtual RaceCar* StandingsPlayerCar() const = 0;
    // The lap the player is on, from 1; 0 before the race runs.
    virtual int CurrentLap() const = 0;
    virtual int LapCount() const = 0;
    // Takes the player out of the race (the leave control).
    virtual void ExitRace() = 0;
    // Whether leaving the race also leaves the scene (an online race does).
    virtual bool LeavesScene() const { return false; }
};

}  // namespace drivetown
