#pragma once
// The platform services: made once per run and kept across scene changes
// ("Platform services": the analytics reporter, the games service with its
// sign-in and the achievement triggers), and each scene's screens for them
// ("Services canvas": the achievements screen "Achievements screen" with a
// row "Achievement <id>" per achievement and "Close achievements"; the rating
// dialog "Rating dialog" with its stars "Star 1".."Star 5", "Write to us",
// "Rate in the store", "Close rating"; the share button's NativeShare).
//
// The main menu reaches them by BuildMenuServices: the buttons
// "Achievements button", "Rate button" and "Share button".
#include <string_view>

namespace drivetown {

// The achievements the city's triggers unlock.
inline constexpr std::string_view kRefuelAchievement = "achievement_refuel";
inline constexpr std::string_view kBlinkerAchievement = "achievement_police_blinker";
inline constexpr std::string_view kDeliveryAchievement = "achievement_delivery";

void BuildPlatformServices();
void BuildServiceScreens();
// The city's: the services once per run and the city's screens for them.
void BuildCityServices();
// The services, their screens and the menu's buttons for them.
void BuildMenuServices();

}  // namespace drivetown
