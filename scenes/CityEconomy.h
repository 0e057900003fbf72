#pragma once
// The economy of the city scene, built after the rest of the scene (the
// overlays and the game controller exist): the player's money and its
// readouts on both overlays, the daily bonus panel and its button on both
// overlays, the money pickups and the police blinker on their lots, and the
// two gas stations with their pumps and the refuelling panel.
//
// Object names the scenarios use: "Money" (the amount on each overlay),
// "Bonus button", "Daily bonus" (the panel), "Take bonus" (a stage's take
// button), "Close bonus", "Money pickups" (the spawner), "Police blinker",
// "Gas station 1" / "Gas station 2", "Refuelling".
#include "content/city/CityLayout.h"

namespace drivetown {

// Money paid by each money pickup of the city.
inline constexpr int kCityMoneyPickupAmount = 250;

void BuildCityEconomy(const CityLayout& city);

}  // namespace drivetown
