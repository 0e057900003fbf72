#pragma once
// The levels the main menu's level selection offers, in the order shown.
//
// The city played alone, online free ride, the online money contest and the
// online race; each online entry comes from its hook below.
#include <optional>
#include <string>
#include <vector>

namespace drivetown {

struct MenuLevel {
    std::string name;    // the toggle's object name (scenarios tap it)
    std::string textId;  // its localized label
    int buildIndex = 0;
    bool online = false;
    std::string mode;  // the game mode the level starts in its scene, if any
};

// Online free ride: the entry the online mode gives (its scene and the label),
// or none while it is not built.
std::optional<MenuLevel> OnlineFreeRideLevel();
// The online money contest and the online race, the same way.
std::optional<MenuLevel> OnlineContestLevel();
std::optional<MenuLevel> OnlineRaceLevel();

// The city alone, then every online entry that exists.
std::vector<MenuLevel> MenuLevels();

}  // namespace drivetown
