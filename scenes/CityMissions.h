#pragma once
// The city's missions, built after the economy (a mission finds the money and
// the sun when it is created): the mission manager, the mission panel, the
// navigation markers' canvas, and the delivery job from the delivery_start lot
// to the delivery_finish lot.
//
// Object names the scenarios use: "Mission offer" (the panel shown in a start
// trigger), "Start mission" (its button), "Mission locked" (the lock timer
// shown instead while the job is locked), "Mission timer", "Give up mission",
// "Mission done", "Mission failed", "Delivery mission", "Target marker".
#include "content/city/CityLayout.h"

namespace drivetown {

// What the delivery job pays, and its time and lock.
inline constexpr int kCityDeliveryReward = 500;
inline constexpr float kCityDeliverySeconds = 240.0f;
inline constexpr float kCityDeliveryLockMinutes = 30.0f;

void BuildCityMissions(const CityLayout& city);

class MissionUI;
// A mission panel of the same look for another job: its title and offer are
// localization ids.
MissionUI* BuildCityMissionPanel(const char* titleId, const char* offerId);

}  // namespace drivetown
