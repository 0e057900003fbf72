#include "platform/audio/AudioListener.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"

namespace dt {

namespace {
float& GlobalVolume() {
    static float volume = 1.0f;
    return volume;
}

// In the order they were enabled; the last live one is active.
std::vector<Ref<AudioListenerComponent>>& Listeners() {
    static std::vector<Ref<AudioListenerComponent>> listeners;
    return listeners;
}
}  // namespace

void AudioListener::SetVolume(float volume) {
    if (std::isnan(volume)) {
        Log::Warning("Global volume NaN refused; it stays " + std::to_string(GlobalVolume()));
        return;
    }
    GlobalVolume() = std::clamp(volume, 0.0f, 1.0f);
}

float AudioListener::Volume() {
    return GlobalVolume();
}

AudioListenerComponent* AudioListener::Active() {
    auto& listeners = Listeners();
    // A listener destroyed without being disabled (an engine reset) reads as none.
    std::erase_if(listeners, [](const Ref<AudioListenerComponent>& l) { return !l; });
    return listeners.empty() ? nullptr : listeners.back().get();
}

void AudioListenerComponent::OnEnable() {
    Listeners().push_back(this);
}

void AudioListenerComponent::OnDisable() {
    std::erase_if(Listeners(),
                  [this](const Ref<AudioListenerComponent>& l) { return !l || l.get() == this; });
}

}  // namespace dt
