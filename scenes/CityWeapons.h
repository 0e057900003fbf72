#pragma once
// The walking player's melee weapon and the city's breakable shop windows:
// a display pane at every shop front downtown (falling apart into fragments
// when struck), the bat the walker carries under the view, the bat lying on
// the sidewalk in front of the shop nearest the spawn with its touch control,
// and the fire button on the on-foot overlay.
#include "content/city/CityLayout.h"

namespace drivetown {

// Names scenarios and missions find these by.
inline constexpr const char* kWeaponPlaceName = "Bat place";
inline constexpr const char* kWeaponThumbElementName = "Weapon thumb";
inline constexpr const char* kFireButtonName = "Fire button";
inline constexpr const char* kShopWindowPrefix = "Shop window ";

// After the walking player and the on-foot overlay are built.
void BuildCityWeapons(const CityLayout& city);

}  // namespace drivetown
