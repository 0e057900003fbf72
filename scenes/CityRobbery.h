#pragma once
// The city's robberies and the trailer job, each on its lot of the layout
// (CityLayout::kRobberyAtmLots and the other robbery and trailer lots): two
// ATMs that pay at once, the ATM torn out onto a trailer, the jewellery store
// with its display glass, the parked car whose wheels are taken, the bandits'
// spot where loot is brought, and the trailer depot with its destination.
// Every current car gets a tow hitch. The store's alarm rings a bell and the
// parked car's beeps while they are on; each job's done panel says what was
// done. Built after the missions (it uses their markers and the panel's look).
//
// Object names the scenarios use: the panels' "Mission offer", "Start
// mission", "Mission locked", "Mission timer", "Mission done", "Mission
// failed"; the world controls "Trailer coupling" (each trailer's button),
// "ATM tear out", "Wheel FL" .. "Wheel RR" (the parked car's wheels).
#include "content/city/CityLayout.h"

namespace drivetown {

// What the jobs pay, and their times (s) and locks (minutes).
inline constexpr int kCityAtmBaseReward = 100;
inline constexpr int kCityAtmTheftReward = 4000;
inline constexpr float kCityAtmTheftSeconds = 240.0f;
inline constexpr int kCityWheelReward = 500;
inline constexpr float kCityWheelSeconds = 180.0f;
inline constexpr int kCityJewelReward = 500;
inline constexpr float kCityJewelrySeconds = 180.0f;
inline constexpr int kCityTrailerReward = 1000;
inline constexpr float kCityTrailerSeconds = 150.0f;
inline constexpr float kCityRobberyLockMinutes = 30.0f;

void BuildCityRobbery(const CityLayout& city);

}  // namespace drivetown
