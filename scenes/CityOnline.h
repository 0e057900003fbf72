#pragma once
// Online free ride in the city: the packing settings of the networked cars
// (quantizer entry 0: -100..100 at 0.01, 15 bits, the same on every client),
// the free-ride mission with ten spawn points along the player's street, and
// its screen: the nickname dialog, the players label, the chat (rows with
// an avatar). Online, the scene's NetworkUtility hands out the avatar
// placeholder and the sun carries a scene view with a NetworkSun, so the
// master's time of day shows in every game.
//
// The mission starts when the scene was entered for online play: with the
// scene transaction's "online" flag the nickname dialog shows and confirming
// starts it; with "online_start" as well (the --online option) it starts at
// once with the stored nickname.
//
// Object names the scenarios use: "Online free ride", "Nickname dialog",
// "Nickname field", "Nickname confirm", "Players label", "Open chat",
// "New messages", "Chat", "Chat message field", "Send chat", "Close chat",
// "Server field", "Server invalid".
#include "content/city/CityLayout.h"

namespace drivetown {

// The scene transaction key that starts free ride without the dialog.
inline constexpr const char* kOnlineStartTag = "online_start";
// Spawn points of free ride: its room size.
inline constexpr int kFreeRideSpawnPoints = 10;

void BuildCityOnline(const CityLayout& city);

// What the menu's online entry calls: marks the next scene as online and
// loads the city, where the nickname dialog opens free ride.
void StartOnlineFreeRide();

}  // namespace drivetown
