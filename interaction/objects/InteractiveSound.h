#pragma once
// InteractiveSound: plays an opening or closing sound whenever the
// InteractiveObject on the same object starts an interaction, chosen by the
// state being moved to (only for InteractiveTransform and InteractiveCarPart;
// other objects play nothing). Its 3D audio source is added to the object the
// first time the component is enabled and reused on every later enable.
#include "interaction/objects/InteractiveObject.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class InteractiveSound : public dt::Component {
public:
    struct AudioConfig {
        float maxDistance = 50.0f;
        float minDistance = 0.0f;
        float volume = 1.0f;
    };

    dt::AudioClipPtr open;
    dt::AudioClipPtr close;
    AudioConfig audioConfig;
    // The source this component made for itself.
    dt::Ref<dt::AudioSource> source;
    // The InteractiveObject on the same object, taken when enabled.
    dt::Ref<InteractiveObject> interactive;

    void OnEnable() override;
    void OnDisable() override;

    void OnInteraction();

private:
    dt::Ref<InteractiveObject> subscribed_;
    dt::Notification<>::ListenerId listener_ = 0;
};

}  // namespace drivetown
