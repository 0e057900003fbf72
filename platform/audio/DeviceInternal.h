#pragma once
// Inside the audio module only: the device's OpenAL objects and the voices
// that sources play through. Not for game code.
//
// A Voice plays one clip once (or looped). It is backed by an OpenAL source
// when the device mixes (an output or the loopback device) and the clip has
// samples; then its state and position come from OpenAL. Otherwise it is timed
// by the engine: the frame hook advances it by the frame's real time times the
// pitch, at the start of the frame, as the loopback device renders.
#include <cstdint>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Math.h"

namespace dt {
class AudioSource;
}

namespace dt::audio_internal {

// --- device (AudioDevice.cpp)
// Counts the openings of the device; 0 while none is open.
std::uint32_t DeviceOpening();
// True when OpenAL mixes (opens the device on first use).
bool HasMixer();
// 0 when there is no mixer or the buffer could not be made (logged).
unsigned MakeBuffer(const AudioClip& clip);
// Deletes `buffer` when it belongs to the device still open.
void ReleaseBuffer(unsigned buffer, std::uint32_t opening);
// 0 when there is no mixer or OpenAL has no free source (logged once).
unsigned AcquireSource();
void ReleaseSource(unsigned source);
// Sources the frame hook updates; the hook is registered with the engine again
// on each call (an engine reset forgets it).
void RegisterSource(AudioSource* source);
void UnregisterSource(AudioSource* source);
void EnsureFrameHook();

// Where the active listener is (identity at the origin when there is none).
struct ListenerPose {
    Vec3 position{0.0f};
    Quat rotation = IdentityQuat();
};
ListenerPose ActiveListenerPose();

// The engine system that updates, renders and advances the sources each frame.
class FrameHook;

// What a voice plays with, already checked: gain 0..1, pitch 0..kMaxPitch
// (0 holds the position), `direction` a unit vector in OpenAL's listener
// space (x right, y up, -z ahead).
struct VoiceParams {
    float gain = 1.0f;
    float pitch = 1.0f;
    Vec3 direction{0.0f, 0.0f, -1.0f};
    bool loop = false;
};
constexpr float kMaxPitch = 10.0f;

class Voice {
public:
    Voice() = default;
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // From the start, also when it already plays.
    void Start(AudioClipPtr clip, const VoiceParams& params);
    void Pause();
    void Resume();
    // Rewinds and lets the clip go.
    void Stop();
    void Apply(const VoiceParams& params);
    // Engine-timed voices only; OpenAL advances the others.
    void Advance(float realSeconds);
    // The device closes: keep the state and position, timed by the engine from now on.
    void Detach();

    // Started and not yet at its end (paused counts).
    bool active() const;
    float time() const;

private:
    void SetProperties();
    void SyncHold();

    AudioClipPtr clip_;
    unsigned source_ = 0;
    mutable bool started_ = false;
    bool paused_ = false;
    bool held_ = false;  // OpenAL paused because the pitch is 0
    VoiceParams params_;
    float position_ = 0.0f;  // engine-timed voices
};

}  // namespace dt::audio_internal
