#include "platform/audio/AudioListener.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"

namespace dt {

namespace {
float& GlobalVolume() {
    static float volume = 1.0f;
    return volume;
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

}  // namespace dt
