#pragma once
// The city's first-run tutorial ("City tutorial", stored as seen under
// "tutorial_city"): walk up to the car, open the driver's door, get in (the
// "Enter car button" highlighted over the dimmed screen), drive off, open the
// map (the "Map button" highlighted). Each stage explains itself in a popup at
// the top of the screen with a "Skip tutorial" button, which ends the tutorial
// as seen. A stage whose goal the player reaches another way (the F key, say)
// completes all the same, so the tutorial follows the player, never the
// other way round.
//
// Object names the scenarios use: "Tutorial canvas", "Tutorial overlay",
// "Skip tutorial", and the stand-ins of the highlighted controls, which carry
// the controls' own names ("Enter car button", "Map button") above the dimming.
namespace drivetown {

// The key the tutorial's completion is stored under.
inline constexpr const char* kCityTutorialKey = "tutorial_city";

// After the overlays and the map are built.
void BuildCityTutorial();

}  // namespace drivetown
