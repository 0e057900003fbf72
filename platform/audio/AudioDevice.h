#pragma once
// AudioDevice: where sounds go. Opened on first use (the first sound played),
// in this order:
//   1. the system's default output device (unless settings forbid it); one
//      that plays nowhere (OpenAL's null back end) counts as none;
//   2. OpenAL's loopback device (ALC_SOFT_loopback), rendered by the engine
//      at the start of every frame for the frame's real time, so playback
//      positions and the ends of clips come from OpenAL's mixer, in step with
//      the frames (headless runs and tests);
//   3. when OpenAL cannot mix at all, no device: every source keeps its state
//      and position, timed by the engine (see DeviceInternal.h).
// Each choice is logged once.
//
// Limits: main thread only; one device per process; closing it leaves the
// playing sources timed by the engine. A frame renders at most
// kMaxRenderSeconds on the loopback device and keeps the first
// kCaptureSeconds of it for renderedFrame().
#include <cstdint>
#include <string>
#include <vector>

namespace dt {

class WavWriter;

enum class AudioBackend : std::uint8_t {
    Closed,     // not opened yet
    Output,     // a real output device
    Loopback,   // mixed by OpenAL, rendered by the engine each frame
    StateOnly,  // no mixer; sources keep state and time
};

struct AudioDeviceSettings {
    bool allowOutput = true;         // try the default output device first (off for headless runs)
    int loopbackSampleRate = 44100;  // Hz, 8000..192000
};

class AudioDevice {
public:
    static constexpr float kMaxRenderSeconds = 60.0f;
    static constexpr float kCaptureSeconds = 2.0f;

    // Closes the device if open; the next Open uses `settings`. Values out of
    // range are replaced by the defaults, with a warning.
    static void Configure(const AudioDeviceSettings& settings);
    // Opens the device if it is closed; returns what it got.
    static AudioBackend Open();
    static void Close();

    static AudioBackend backend();
    // What the device calls itself; empty when there is none.
    static const std::string& deviceName();
    // Of the mix, in Hz; 0 without a mixer.
    static int sampleRate();
    // Loopback device only: the stereo samples (left, right, left, ...; full
    // scale is 1) rendered at the start of this frame. Empty otherwise.
    static const std::vector<float>& renderedFrame();
    // Loopback device only: every sample rendered from now on is also handed
    // to `recorder` (none: nullptr), all of each frame's render, not just the
    // part renderedFrame() keeps. The caller keeps the writer alive until it
    // sets another.
    static void SetRecorder(WavWriter* recorder);
};

}  // namespace dt
