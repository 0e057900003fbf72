#pragma once
// Helpers of the audio tests: the loopback device, tone clips and the level of
// what the device rendered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"

namespace dt::test {

// Tests never play on a real output: its mixer runs on the wall clock.
inline void UseLoopback() {
    if (AudioDevice::backend() != AudioBackend::Loopback) AudioDevice::Configure({.allowOutput = false});
    ASSERT_EQ(AudioDevice::Open(), AudioBackend::Loopback);
}

// A sine of `frequency` Hz at `amplitude` (full scale 1), mono, 44.1 kHz.
inline AudioClipPtr ToneClip(std::string name, float seconds, float frequency = 440.0f,
                             float amplitude = 0.5f) {
    constexpr int kRate = 44100;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(std::lround(seconds * kRate)));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(
            std::lround(amplitude * 32767.0 *
                        std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / kRate)));
    return std::make_shared<AudioClip>(std::move(name), kRate, 1, std::move(samples));
}

struct Level {
    double left = 0.0;  // root mean square, full scale 1
    double right = 0.0;
    double both() const { return std::sqrt((left * left + right * right) / 2.0); }
};

// Of the samples rendered at the start of this frame.
inline Level RenderedLevel() {
    const std::vector<float>& s = AudioDevice::renderedFrame();
    Level level;
    const std::size_t frames = s.size() / 2;
    if (frames == 0) return level;
    for (std::size_t i = 0; i < frames; ++i) {
        level.left += double(s[2 * i]) * s[2 * i];
        level.right += double(s[2 * i + 1]) * s[2 * i + 1];
    }
    level.left = std::sqrt(level.left / frames);
    level.right = std::sqrt(level.right / frames);
    return level;
}

// Below this a frame counts as silent (a 0.5 sine is about 0.35).
constexpr double kSilence = 1e-4;

}  // namespace dt::test
