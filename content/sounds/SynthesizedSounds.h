#pragma once
// SynthesizedSounds: the game's sounds made in code, so every machine has the
// same ones and no sound files ship. All are mono, 16-bit, kSampleRate Hz.
//
// Loops (the engine, the siren, the music) hold whole cycles of every tone
// they use and let each note die away before the end, so they repeat without
// a click. Each call builds a fresh clip: keep the pointer rather than call
// again.
//
// Limits: a few tones each, not recordings. Building is not free (the music
// loops take about a tenth of a second together): build once, at load time.
#include <vector>

#include "platform/audio/AudioClip.h"

namespace drivetown {

class SynthesizedSounds {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kMusicLoopCount = 3;

    static dt::AudioClipPtr EngineLoop();     // 1 s loop of an idling engine
    static dt::AudioClipPtr Horn();           // 1 s two-tone horn
    static dt::AudioClipPtr Siren();          // 2 s loop, high-low
    static dt::AudioClipPtr IndicatorTick();  // 0.06 s relay click
    static dt::AudioClipPtr Coin();           // 0.35 s two bell tones: money paid
    static dt::AudioClipPtr DoorOpen();       // 0.5 s latch and swing
    static dt::AudioClipPtr DoorClose();      // 0.35 s slam
    // kMusicLoopCount loops of 8 s (16 beats at 120 per minute).
    static std::vector<dt::AudioClipPtr> MusicLoops();
};

}  // namespace drivetown
