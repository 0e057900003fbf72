#pragma once
// AudioClip: a named sound. Most clips hold 16-bit samples (read from a WAV
// file or made in code) and are played by the sound device; a clip made from a
// length alone holds no samples and stands for that much silence, timed by
// the engine the same way on every device. Clips are shared between the
// sources that play them (std::shared_ptr); a clip never changes once made.
//
// Limits: 1 or 2 channels, kMinSampleRate..kMaxSampleRate Hz; the samples stay
// in memory for the clip's life (no streaming). Main thread only: the device's
// copy of the samples is made on first play and released with the clip.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dt {

class AudioClip {
public:
    static constexpr int kMinSampleRate = 1000;
    static constexpr int kMaxSampleRate = 192000;

    // No samples. A negative or non-finite length counts as 0 (an empty clip).
    AudioClip(std::string name, float lengthSeconds);
    // `samples` interleaved by channel. A rate or channel count out of range
    // gives an empty clip, and a partial last frame is dropped, each with a
    // log line.
    AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    float length() const { return length_; }  // seconds
    bool hasSamples() const { return !samples_.empty(); }
    int sampleRate() const { return sampleRate_; }  // 0 without samples
    int channels() const { return channels_; }      // 0 without samples
    std::size_t frameCount() const {
        return channels_ > 0 ? samples_.size() / static_cast<std::size_t>(channels_) : 0;
    }
    const std::vector<std::int16_t>& samples() const { return samples_; }

    // Makes the sound device's copy of the samples now rather than on the
    // first play, so a sound first heard in the middle of a drive (a crash)
    // does not allocate then. False when there is no device to hold it.
    bool LoadAudioData() const { return deviceBuffer() != 0; }

    // The sound device's copy of the samples (an OpenAL buffer), made on first
    // use; 0 when there is none. For the audio module only.
    unsigned deviceBuffer() const;

private:
    std::string name_;
    float length_ = 0.0f;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::vector<std::int16_t> samples_;
    mutable unsigned buffer_ = 0;
    mutable std::uint32_t bufferDevice_ = 0;  // which opening of the device made buffer_
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace dt
