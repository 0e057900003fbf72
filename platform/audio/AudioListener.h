#pragma once
// AudioListener: the ear of the game. For now it holds the global volume that
// every source is scaled by (the pause menu turns it down).
//
// Limits: main thread only; the volume is process-wide and survives scene changes.
namespace dt {

class AudioListener {
public:
    // 0 (silent) to 1 (full); other values are clamped, NaN is refused with a warning.
    static void SetVolume(float volume);
    static float Volume();
};

}  // namespace dt
