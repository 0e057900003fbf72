#pragma once
// The background music: one player for the whole run (StaticSoundManager),
// made by the first scene that asks, playing the game's music loops one after
// another at the stored music volume.
namespace drivetown {

void AddBackgroundMusic();

}  // namespace drivetown
