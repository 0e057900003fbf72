#include "platform/audio/AudioClip.h"

#include <cmath>
#include <utility>

namespace dt {

AudioClip::AudioClip(std::string name, float lengthSeconds)
    : name_(std::move(name)),
      length_(std::isfinite(lengthSeconds) && lengthSeconds > 0.0f ? lengthSeconds : 0.0f) {}

}  // namespace dt
