#pragma once
// The background music's volume: stored under "music_volume" (a float 0..1,
// default 0.5) and given to the music player's source (StaticSoundManager).
// MusicVolumeSlider is the settings panel's slider for it: each time it is
// enabled it shows the stored volume; moving it stores the new one and applies it.
//
// Limits: main thread only. A stored value outside 0..1 (or not a number)
// reads as the nearest valid one.
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Slider.h"

namespace drivetown {

class MusicVolume {
public:
    static constexpr const char* kKey = "music_volume";
    static constexpr float kDefault = 0.5f;

    static float Stored();
    // Stores `volume` (clamped to 0..1) and applies it.
    static void Set(float volume);
    // Gives the stored volume to the music player, when there is one.
    static void Apply();
};

class MusicVolumeSlider : public dt::Component {
public:
    dt::Ref<dt::Slider> slider;  // ranging 0..1

    void OnEnable() override;
    void OnDisable() override;

private:
    dt::Notification<float>::ListenerId listener_ = 0;
};

}  // namespace drivetown
