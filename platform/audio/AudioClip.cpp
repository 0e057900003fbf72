/*
 * Holds a sound either as a bare length or as 16-bit samples, and makes its device buffer on the
 * first deviceBuffer call. The buffer is kept with the device opening it belongs to and released
 * by the destructor.
 */
#include "platform/audio/AudioClip.h"

#include <cmath>
#include <utility>

#include "platform/audio/DeviceInternal.h"
#include "platform/engine/Log.h"

namespace dt {

AudioClip::AudioClip(std::string name, float lengthSeconds)
    : name_(std::move(name)),
      length_(std::isfinite(lengthSeconds) && lengthSeconds > 0.0f ? lengthSeconds : 0.0f) {}

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : name_(std::move(name)) {
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate || channels < 1 || channels > 2) {
        Log::Error("Audio clip '" + name_ + "': " + std::to_string(channels) + " channel(s) at " +
                   std::to_string(sampleRate) + " Hz cannot be played; the clip is empty");
        return;
    }
    // Samples of the channels are interleaved, so the count must be a multiple of channels: 7
    // stereo samples become 6, or 3 frames.
    if (const std::size_t partial = samples.size() % static_cast<std::size_t>(channels); partial != 0) {
        Log::Warning("Audio clip '" + name_ + "': partial last frame dropped");
        samples.resize(samples.size() - partial);
    }
    sampleRate_ = sampleRate;
    channels_ = channels;
    samples_ = std::move(samples);
    length_ = static_cast<float>(static_cast<double>(frameCount()) / sampleRate_);
    if (samples_.empty()) sampleRate_ = channels_ = 0;
}

AudioClip::~AudioClip() {
    audio_internal::ReleaseBuffer(buffer_, bufferDevice_);
}

unsigned AudioClip::deviceBuffer() const {
    if (!hasSamples()) return 0;
    // A buffer from an earlier device opening is replaced by a new one. After a result of 0 the
    // next call tries again.
    if (buffer_ == 0 || bufferDevice_ != audio_internal::DeviceOpening()) {
        buffer_ = audio_internal::MakeBuffer(*this);
        bufferDevice_ = audio_internal::DeviceOpening();
    }
    return buffer_;
}

}  // namespace dt
