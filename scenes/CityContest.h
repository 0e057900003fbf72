#pragma once
// The online money-pickup contest in the city: three spawn points on the
// player's street (the room size), money items on the streets (the first one
// straight ahead of the second and third spawn points, across both their
// lanes, so two cars driving straight on reach it at once), and its screen:
// the reward range, the player's money, the score rows, the time left and the
// countdown.
//
// It starts at once with the stored nickname when the scene was entered in
// the contest's mode (the level selection's "online contest"); otherwise the
// mission and its screen stay out of the city.
//
// Object names the scenarios use: "Online contest", "Contest item N" (from
// 0), "Contest spawn N", "Contest reward", "Contest range", "Contest timer",
// "Contest score N", "Contest countdown", "Leave contest".
#include <string_view>

#include "content/city/CityLayout.h"

namespace drivetown {

// The scene transaction's mode that starts the contest.
inline constexpr std::string_view kOnlineContestMode = "online_contest";
// Players of one contest.
inline constexpr int kContestPlayers = 3;

void BuildCityContest(const CityLayout& city);

}  // namespace drivetown
