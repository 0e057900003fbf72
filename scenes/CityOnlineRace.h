#pragma once
// The online race in the city: a race of kOnlineRacePlayers players round the
// waterfront circuit, on the circuit's first grid slots and checkpoints, with
// the circuit's barriers up while it runs, shown on the city's race panel.
//
// It is built only when the city was entered for it (the level selection's
// mode kOnlineRaceMode, taken from the scene transaction, so that the city
// loaded again on leaving the race is the plain city); then it starts at once
// with the stored nickname, and the single-player races stay out of the way.
//
// Object names the scenarios use: "Online race" (the race), and the race
// panel's (scenes/CityRaces.h).
#include "content/city/CityLayout.h"

namespace drivetown {

inline constexpr const char* kOnlineRaceMode = "online_race";
inline constexpr int kOnlineRacePlayers = 3;
inline constexpr int kOnlineRaceLaps = 3;
inline constexpr int kOnlineRaceReward = 500;

void BuildCityOnlineRace(const CityLayout& city);

}  // namespace drivetown
