#pragma once
// The ear of the game: the global volume that every source is scaled by (the
// pause menu turns it down), and the listener component whose object's
// position and rotation 3D sources are heard from.
//
// The active listener is the most recently enabled AudioListenerComponent
// that is still enabled; when it goes, the one enabled before it takes over.
// With none, sources are heard from the world origin, facing +Z.
//
// Limits: main thread only; the volume is process-wide and survives scene changes.
#include "platform/engine/Component.h"

namespace dt {

class AudioListenerComponent;

class AudioListener {
public:
    // 0 (silent) to 1 (full); other values are clamped, NaN is refused with a warning.
    static void SetVolume(float volume);
    static float Volume();
    // The listener sources are heard from, or nullptr.
    static AudioListenerComponent* Active();
};

// Put it on the camera (or the player): it follows its object's transform.
class AudioListenerComponent : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace dt
