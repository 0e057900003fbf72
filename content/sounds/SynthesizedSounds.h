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

    // 1 s engine loops: idling (harmonics of 36 Hz, made at 1,080 rpm), under
    // load at 3,000 rpm (100 Hz) and at 6,000 rpm (200 Hz); the car's engine
    // sound pitches each by the rpm over the rpm it was made at.
    static dt::AudioClipPtr EngineLoop();
    static dt::AudioClipPtr EngineLowLoop();
    static dt::AudioClipPtr EngineHighLoop();
    static dt::AudioClipPtr WindLoop();        // 2 s loop of rushing air
    static dt::AudioClipPtr Impact();          // 0.45 s thump and crunch of a car hitting something
    static dt::AudioClipPtr TyreSqueal();      // 1 s loop of a sliding tyre, about 2.9 kHz
    static dt::AudioClipPtr Horn();            // 1 s two-tone horn
    static dt::AudioClipPtr Siren();           // 2 s loop, high-low
    static dt::AudioClipPtr AlarmBell();       // 1 s loop of a shop's electric bell, struck 20 times a second
    static dt::AudioClipPtr CarAlarm();        // 1 s loop of a car alarm's beeps, two tones by turns
    static dt::AudioClipPtr IndicatorTick();   // 0.06 s relay click
    static dt::AudioClipPtr InterfaceClick();  // 0.04 s soft tick of a pressed button
    static dt::AudioClipPtr Coin();            // 0.35 s two bell tones: money paid
    static dt::AudioClipPtr DoorOpen();        // 0.5 s latch and swing
    static dt::AudioClipPtr DoorClose();       // 0.35 s slam
    // kMusicLoopCount loops of 8 s (16 beats at 120 per minute).
    static std::vector<dt::AudioClipPtr> MusicLoops();
};

}  // namespace drivetown
