#pragma once
// The city's races: one single-player race on each circuit of the layout
// (CityLayout::circuits), started from the circuit's start lot, and the race
// panel they share. Built after the missions (the race pays through the
// scene's money and hides the other missions while it runs).
//
// Object names the scenarios use: "Race offer" (shown in a start trigger),
// "Start race", "Race locked", "Race countdown" with "Race countdown text",
// "Race game" with "Race lap time", "Race lap time ms", "Race best lap",
// "Race best lap ms", "Race lap", "Race place" and the rows "Race row 1" to
// "Race row 8" (each with "Name", "Place" and "Distance"), "Leave race",
// "Give up race", "Race won", "Race lost", "Race waterfront",
// "Race downtown", "Ghost".
#include "content/city/CityLayout.h"

namespace drivetown {

inline constexpr int kCityRaceLaps = 3;
inline constexpr int kCityRaceReward = 500;
inline constexpr float kCityRaceLockMinutes = 5.0f;

void BuildCityRaces(const CityLayout& city);

}  // namespace drivetown
