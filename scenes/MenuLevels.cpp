#include "scenes/MenuLevels.h"

#include "scenes/BuildList.h"
#include "scenes/CityContest.h"
#include "scenes/CityOnlineRace.h"

namespace drivetown {

// The city entered for online play: the level selection marks the scene as
// online, and the city's nickname dialog opens free ride.
std::optional<MenuLevel> OnlineFreeRideLevel() {
    return MenuLevel{"Level online free ride", "menu_level_free_ride", build_index::kCity, true, ""};
}

// The city with the online money-pickup contest, started at once with the
// stored nickname (scenes/CityContest.h); free ride stays out.
std::optional<MenuLevel> OnlineContestLevel() {
    return MenuLevel{"Level online contest", "online_contest_menu_level", build_index::kCity, false,
                     std::string(kOnlineContestMode)};
}

// The city with the online race at the waterfront circuit, started at once
// with the stored nickname (scenes/CityOnlineRace.h); free ride stays out.
std::optional<MenuLevel> OnlineRaceLevel() {
    return MenuLevel{"Level online race", "online_race_menu_level", build_index::kCity, false,
                     kOnlineRaceMode};
}

std::vector<MenuLevel> MenuLevels() {
    std::vector<MenuLevel> levels{{"Level city", "menu_level_city", build_index::kCity, false, ""}};
    for (std::optional<MenuLevel> (*hook)() : {&OnlineFreeRideLevel, &OnlineContestLevel, &OnlineRaceLevel})
        if (std::optional<MenuLevel> level = hook()) levels.push_back(std::move(*level));
    return levels;
}

}  // namespace drivetown
