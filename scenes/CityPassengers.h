#pragma once
// The city's passenger job and street people, built after the missions (the
// jobs find the money when they are created): the passenger job from the
// passenger_start lot to the passenger_end lot, the homeless man on the
// homeless lot, and the victim job (bandits on the victim_bandits lot, the
// airport and the huckster), each with its own mission panel.
//
// Object names the scenarios use are the mission panel's ("Mission offer",
// "Start mission", "Mission locked", "Mission done", "Mission failed") in
// each job's own canvas ("Passenger panel", "Homeless panel", "Victim panel"),
// and "Passenger", "Homeless man", "Victim", "Bandit 1", "Bandit 2"; the world
// controls "Take hat money" (the beaten man's hat) and "Load victim" (her body).
// The people's bodies are triggers on the pedestrians' layer, which the bat meets.
#include "content/city/CityLayout.h"

namespace drivetown {

inline constexpr float kCityPassengerLockMinutes = 30.0f;
inline constexpr int kCityCharity = 100;
inline constexpr int kCityHatMoney = 500;

void BuildCityPassengers(const CityLayout& city);

}  // namespace drivetown
