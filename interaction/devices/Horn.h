#pragma once
// Horn: the car's horn, played through the audio source on its own object.
// A horn without a source does nothing.
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class Horn : public dt::Component {
public:
    // Found on the same object on creation.
    dt::Ref<dt::AudioSource> source;

    // Starts the source's clip (looped or not, as the source says).
    void Play();
    void Stop();
    // Plays the source's own clip once over whatever it plays.
    void PlayOnShot();

    void OnCreate() override;
};

}  // namespace drivetown
