#pragma once
// The city's pause menu ("Pause menu": "Resume", "Pause settings", "Restart",
// "To main menu") over the game with its time stopped, opened by the "Pause
// button" of both overlays or the back key (Escape). The back key closes the
// top panel first: the settings over the pause menu, then the pause menu.
// Also the background music and the music volume in the settings panel.
namespace drivetown {

// After the overlays and the settings panel are built.
void BuildCityPause();

}  // namespace drivetown
