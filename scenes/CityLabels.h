#pragma once
// The city's fixed labels in the player's language: every label the city's
// builders write in English gets its text id here, by where it sits (canvas
// and path), so the language chosen in the settings reaches all of them.
// A label that is not where the table says is logged, never guessed.
namespace drivetown {

// After the city's canvases are built.
void LocalizeCityLabels();

}  // namespace drivetown
