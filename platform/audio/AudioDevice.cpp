/*
 * Keeps the process's one OpenAL device in a single DeviceState and hands its buffers and sources
 * to clips and voices. HasMixer opens the device on first need, and the backend chosen there
 * decides whether OpenAL objects are made at all. Once per frame the hook passes current settings
 * to the sources, renders the frame's time if the device is the loopback one, and then lets the
 * sources advance. Each opening that can mix gets a new number, which ties a buffer to the device
 * that made it. Close must detach the voices before OpenAL's objects go.
 */
#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/DeviceInternal.h"
#include "platform/audio/WavWriter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace dt {

namespace audio_internal {
class FrameHook final : public EngineSystem {
public:
    FrameHook() : EngineSystem(SystemSlot::Audio) {}
    void OnFrameStart() override;
    // Close is no friend of AudioSource, so it reaches the private DetachVoices through this
    // class, which is.
    static void Detach(AudioSource& source) { source.DetachVoices(); }
};
}  // namespace audio_internal

namespace {
constexpr int kRenderChunkFrames = 4096;
// The name OpenAL Soft gives its null back end, which plays nowhere.
constexpr const char* kNullOutputName = "No Output";

struct DeviceState {
    AudioDeviceSettings settings;
    AudioBackend backend = AudioBackend::Closed;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::string name;
    int sampleRate = 0;
    // Close sets this back to 0 while openings keeps counting, so a number is not reused: open,
    // close and open again gives 1, 0, 2.
    std::uint32_t opening = 0;   // 0 while closed
    std::uint32_t openings = 0;  // ever
    std::unordered_set<unsigned> buffers;
    // Sources that voices have given back, rewound and without a buffer. AcquireSource takes from
    // here before it asks OpenAL for another.
    std::vector<unsigned> freeSources;
    bool sourceLimitLogged = false;
    std::vector<AudioSource*> sources;
    std::vector<float> rendered;
    std::vector<float> scratch;
    // Fraction of a sample frame not rendered yet, carried to the next frame so that rounding down
    // does not make the mix fall behind. At 44100 Hz a frame of 0.001 s asks for 44.1: 44 are
    // rendered and 0.1 waits here.
    double pendingFrames = 0.0;
    // Not owned, and left in place by Close, so it also receives what a later loopback opening
    // renders.
    WavWriter* recorder = nullptr;
    audio_internal::FrameHook hook;
};

// Never deleted: clips and sources that outlive main() still find it (closed).
DeviceState& S() {
    static DeviceState* state = new DeviceState;
    return *state;
}

// Closes the device when the program ends, so OpenAL sees its objects released.
struct CloseAtExit {
    ~CloseAtExit() { AudioDevice::Close(); }
} closeAtExit;

// The enumerate-all name is asked for first because it names the actual output, which OpenOutput
// needs to recognise the null back end. The plain specifier is the fallback.
std::string OutputName(ALCdevice* device) {
    const ALCchar* name = nullptr;
    if (alcIsExtensionPresent(device, "ALC_ENUMERATE_ALL_EXT"))
        name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
    if (!name) name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    return name ? name : "";
}

// The context must stop being current before it is destroyed, and it must be gone before its
// device is closed. The backend, name and rate are left to Close.
void Drop(DeviceState& s) {
    if (s.context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s.context);
    }
    if (s.device) alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    s.renderSamples = nullptr;
}

// Writes to the state only once everything has succeeded, so after a failure OpenLoopback starts
// from an untouched state.
bool OpenOutput(DeviceState& s) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return false;
    const std::string name = OutputName(device);
    if (name == kNullOutputName) {
        Log::Info("Sound: the default output plays nowhere; using the loopback device instead");
        alcCloseDevice(device);
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        Log::Warning("Sound: output device '" + name + "' opened but gave no context");
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    // The context was created without attributes, so the rate is the device's own choice and has
    // to be read back.
    ALCint rate = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    s.device = device;
    s.context = context;
    s.name = name;
    s.sampleRate = rate;
    Log::Info("Sound: playing on '" + name + "' at " + std::to_string(rate) + " Hz");
    return true;
}

// Returns an empty string on success, otherwise the reason, which Open puts in its warning. The
// functions belong to an extension and are looked up by name, with a null device because none is
// open yet.
std::string OpenLoopback(DeviceState& s) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return "no loopback extension";
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !supported || !render) return "loopback functions missing";
    ALCdevice* device = open(nullptr);
    if (!device) return "the loopback device did not open";
    const int rate = s.settings.loopbackSampleRate;
    // Render counts on this format: two interleaved floats for each sample frame.
    if (!supported(device, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        return "the loopback device cannot render 32-bit float stereo at " + std::to_string(rate) + " Hz";
    }
    // No HRTF: the same input gives the same samples on every machine.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 rate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return "the loopback device gave no context";
    }
    s.device = device;
    s.context = context;
    s.renderSamples = render;
    s.name = "loopback";
    s.sampleRate = rate;
    s.pendingFrames = 0.0;
    Log::Info("Sound: no output device; mixing on the loopback device at " + std::to_string(rate) + " Hz");
    return {};
}

// Renders the frame's time in two parts. The first goes to rendered, the rest through scratch in
// chunks, so that the mixer still moves on by the whole time. A 5 s frame at 44100 Hz is 220500
// sample frames: 88200 are kept and 132300 pass through scratch in 33 chunks. The recorder gets
// both parts in order.
void Render(DeviceState& s, float seconds) {
    s.rendered.clear();
    // Written as a negation so that NaN returns here too, with rendered already emptied.
    if (!(seconds > 0.0f)) return;
    s.pendingFrames += static_cast<double>(std::min(seconds, AudioDevice::kMaxRenderSeconds)) * s.sampleRate;
    auto frames = static_cast<std::size_t>(std::floor(s.pendingFrames));
    s.pendingFrames -= static_cast<double>(frames);
    const auto keep = std::min(frames, static_cast<std::size_t>(AudioDevice::kCaptureSeconds * s.sampleRate));
    s.rendered.resize(keep * 2);
    if (keep > 0) s.renderSamples(s.device, s.rendered.data(), static_cast<ALCsizei>(keep));
    if (s.recorder) s.recorder->Append(s.rendered);
    for (frames -= keep; frames > 0;) {
        const std::size_t chunk = std::min<std::size_t>(frames, kRenderChunkFrames);
        s.scratch.resize(kRenderChunkFrames * 2);
        s.renderSamples(s.device, s.scratch.data(), static_cast<ALCsizei>(chunk));
        if (s.recorder) s.recorder->Append(std::span<const float>(s.scratch.data(), chunk * 2));
        frames -= chunk;
    }
}
}  // namespace

// --- AudioDevice

void AudioDevice::Configure(const AudioDeviceSettings& settings) {
    Close();
    DeviceState& s = S();
    s.settings = settings;
    if (settings.loopbackSampleRate < 8000 || settings.loopbackSampleRate > 192000) {
        Log::Warning("Sound: loopback rate " + std::to_string(settings.loopbackSampleRate) +
                     " Hz is out of range; using " +
                     std::to_string(AudioDeviceSettings{}.loopbackSampleRate));
        s.settings.loopbackSampleRate = AudioDeviceSettings{}.loopbackSampleRate;
    }
}

AudioBackend AudioDevice::Open() {
    DeviceState& s = S();
    // StateOnly counts as open, so a failed attempt is not repeated for each sound; only Close
    // makes a new attempt possible.
    if (s.backend != AudioBackend::Closed) return s.backend;
    if (s.settings.allowOutput && OpenOutput(s)) {
        s.backend = AudioBackend::Output;
    } else if (const std::string failure = OpenLoopback(s); failure.empty()) {
        s.backend = AudioBackend::Loopback;
    } else {
        Log::Warning("Sound: OpenAL cannot mix (" + failure + "); sounds keep their time without sound");
        s.backend = AudioBackend::StateOnly;
        s.name.clear();
        s.sampleRate = 0;
        return s.backend;
    }
    // Sources are placed relative to the listener and attenuated by their own
    // settings (AudioSource.h), so OpenAL's distance model and Doppler are off.
    alDistanceModel(AL_NONE);
    alDopplerFactor(0.0f);
    // Reached only with a working mixer. In StateOnly the number stays 0, which turns
    // ReleaseBuffer and ReleaseSource into no-ops.
    s.opening = ++s.openings;
    s.sourceLimitLogged = false;
    return s.backend;
}

void AudioDevice::Close() {
    DeviceState& s = S();
    if (s.backend == AudioBackend::Closed) return;
    // Runs while the context is still current, and before the pool is emptied: a source that a
    // voice releases here lands in freeSources and is deleted just below.
    for (AudioSource* source : s.sources) audio_internal::FrameHook::Detach(*source);
    if (s.context) {
        // Sources go before buffers because OpenAL refuses to delete a buffer that is still
        // attached to a source.
        for (unsigned id : s.freeSources) alDeleteSources(1, &id);
        for (unsigned id : s.buffers) alDeleteBuffers(1, &id);
    }
    s.freeSources.clear();
    s.buffers.clear();
    Drop(s);
    s.backend = AudioBackend::Closed;
    s.opening = 0;
    s.name.clear();
    s.sampleRate = 0;
    s.rendered.clear();
}

AudioBackend AudioDevice::backend() {
    return S().backend;
}
const std::string& AudioDevice::deviceName() {
    return S().name;
}
int AudioDevice::sampleRate() {
    return S().sampleRate;
}
const std::vector<float>& AudioDevice::renderedFrame() {
    return S().rendered;
}
void AudioDevice::SetRecorder(WavWriter* recorder) {
    S().recorder = recorder;
    // A run with no sound playing yet still records its silence.
    if (recorder) audio_internal::EnsureFrameHook();
}

// --- inside the module

namespace audio_internal {

std::uint32_t DeviceOpening() {
    return S().opening;
}

bool HasMixer() {
    const AudioBackend backend = AudioDevice::Open();
    return backend == AudioBackend::Output || backend == AudioBackend::Loopback;
}

unsigned MakeBuffer(const AudioClip& clip) {
    if (!HasMixer() || !clip.hasSamples()) return 0;
    // OpenAL keeps an error until it is read. Reading it here discards an older one, so the checks
    // below judge only these calls.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("Sound: no room for clip '" + clip.name() + "'; it plays silent");
        return 0;
    }
    // OpenAL wants bytes, not samples or frames: one second of stereo at 44100 Hz is 88200
    // samples, or 176400 bytes.
    const auto bytes = static_cast<ALsizei>(clip.samples().size() * sizeof(std::int16_t));
    alBufferData(buffer, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples().data(),
                 bytes, clip.sampleRate());
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("Sound: clip '" + clip.name() + "' was refused by the mixer; it plays silent");
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    // Recorded so that Close can delete it even if the clip lives on.
    S().buffers.insert(buffer);
    return buffer;
}

void ReleaseBuffer(unsigned buffer, std::uint32_t opening) {
    DeviceState& s = S();
    // A clip can outlive the device that made its buffer. If buffer 3 came from opening 1 and the
    // device is now at opening 2, id 3 may belong to another clip and must be left alone.
    if (buffer == 0 || opening == 0 || opening != s.opening) return;
    if (s.buffers.erase(buffer) > 0) alDeleteBuffers(1, &buffer);
}

unsigned AcquireSource() {
    DeviceState& s = S();
    if (!HasMixer()) return 0;
    if (!s.freeSources.empty()) {
        const unsigned id = s.freeSources.back();
        s.freeSources.pop_back();
        return id;
    }
    alGetError();
    ALuint id = 0;
    alGenSources(1, &id);
    if (alGetError() == AL_NO_ERROR) {
        // Placed by the listener-relative direction each voice is given.
        alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
        return id;
    }
    if (!s.sourceLimitLogged) {
        Log::Warning("Sound: the mixer has no free voice; further sounds keep their time without sound");
        s.sourceLimitLogged = true;
    }
    return 0;
}

// Returns a source to the pool instead of deleting it. The id carries no opening number, so it
// must come from the device now open.
void ReleaseSource(unsigned source) {
    DeviceState& s = S();
    if (source == 0 || s.opening == 0) return;
    // OpenAL does not let the buffer of a playing or paused source be changed, so the rewind comes
    // first. Taking the buffer off then allows the clip to delete it.
    alSourceRewind(source);
    alSourcei(source, AL_BUFFER, 0);
    s.freeSources.push_back(source);
}

void RegisterSource(AudioSource* source) {
    S().sources.push_back(source);
}

void UnregisterSource(AudioSource* source) {
    std::erase(S().sources, source);
}

void EnsureFrameHook() {
    Engine::Instance().AddSystem(&S().hook);
}

ListenerPose ActiveListenerPose() {
    ListenerPose pose;
    if (AudioListenerComponent* listener = AudioListener::Active()) {
        pose.position = listener->transform()->position();
        pose.rotation = listener->transform()->rotation();
    }
    return pose;
}

// The order matters: settings go in before rendering so that this frame's mix uses them, and
// Advance comes last so that it sees which voices ended in that mix.
void FrameHook::OnFrameStart() {
    DeviceState& s = S();
    const ListenerPose listener = ActiveListenerPose();
    const bool mixing = s.backend == AudioBackend::Output || s.backend == AudioBackend::Loopback;
    // The global volume is applied once, as the listener's gain, which is why the gain in
    // VoiceParams leaves it out.
    if (mixing) alListenerf(AL_GAIN, AudioListener::Volume());
    // Both loops walk the live list, so nothing called from them may create or destroy an
    // AudioSource.
    for (AudioSource* source : s.sources) source->ApplySettings(listener);
    const float seconds = Time::unscaledDeltaTime();
    if (s.backend == AudioBackend::Loopback) Render(s, seconds);
    for (AudioSource* source : s.sources) source->Advance(seconds);
}

}  // namespace audio_internal

}  // namespace dt
