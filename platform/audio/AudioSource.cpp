/*
 * Turns a source's settings and the listener's pose into voice parameters, and plays them through
 * one main voice and a list of one-shot voices. Params is worked out when a voice starts and again
 * every frame in ApplySettings; Advance then moves the voices on and drops finished one-shots. A
 * single paused flag covers the main voice and the one-shots together. The constructor and
 * destructor keep the source in the device's list, which is how the frame hook finds it.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/Transform.h"

namespace dt {

namespace {
float Clamp01(float value) {
    // std::clamp would pass NaN through, so it is tested first.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

float Attenuation(float distance, float minDistance, float maxDistance, bool linear) {
    // The floor of 0.01 keeps the division below away from zero. With distances 1 and 500 and the
    // listener 10 away, the logarithmic result is 0.1 and the linear one about 0.98.
    const float nearest = std::isfinite(minDistance) && minDistance > 0.01f ? minDistance : 0.01f;
    const float farthest = std::isfinite(maxDistance) && maxDistance > nearest ? maxDistance : nearest;
    const float d = std::clamp(distance, nearest, farthest);
    if (!linear) return nearest / d;
    if (farthest <= nearest) return d <= nearest ? 1.0f : 0.0f;
    return 1.0f - (d - nearest) / (farthest - nearest);
}

// Engine space is left-handed with +Z ahead; OpenAL's listener space is
// right-handed with -Z ahead, so z flips.
Vec3 ToListenerSpace(const Vec3& local) {
    return Vec3(local.x, local.y, -local.z);
}

Vec3 NormalizedOr(const Vec3& v, const Vec3& fallback) {
    const float length = glm::length(v);
    return length > 1e-5f && std::isfinite(length) ? v / length : fallback;
}
}  // namespace

AudioSource::AudioSource() {
    audio_internal::RegisterSource(this);
    audio_internal::EnsureFrameHook();
}

AudioSource::~AudioSource() {
    audio_internal::UnregisterSource(this);
}

audio_internal::VoiceParams AudioSource::Params(const audio_internal::ListenerPose& listener,
                                                float volumeScale) const {
    const Vec3 ahead(0.0f, 0.0f, -1.0f);
    audio_internal::VoiceParams p;
    const float blend = Clamp01(spatialBlend);
    const float side = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    // A unit vector on the half circle ahead of the listener: a pan of 0.6 gives (0.6, 0, -0.8).
    const Vec3 flat(side, 0.0f, -std::sqrt(1.0f - side * side));
    Vec3 direction = flat;
    float attenuation = 1.0f;
    if (blend > 0.0f) {
        const Vec3 offset = transform()->position() - listener.position;
        const Vec3 local = ToListenerSpace(glm::inverse(listener.rotation) * offset);
        attenuation = Attenuation(glm::length(offset), minDistance, maxDistance, linearRolloff);
        direction = flat + (NormalizedOr(local, ahead) - flat) * blend;
    }
    // The mix can cancel out: pan 0, a source straight behind and a blend of 0.5 give a zero
    // vector, which becomes straight ahead.
    p.direction = NormalizedOr(direction, ahead);
    // The blend fades the attenuation in: 0.1 at a blend of 0.5 scales the gain by 0.55.
    p.gain = Clamp01(volume) * Clamp01(volumeScale) * (1.0f + (attenuation - 1.0f) * blend);
    p.pitch = std::isnan(pitch) ? 0.0f : std::clamp(pitch, 0.0f, audio_internal::kMaxPitch);
    p.loop = loop;
    return p;
}

void AudioSource::SetClip(AudioClipPtr clip) {
    main_.Stop();
    // One-shots still held keep the source paused.
    if (oneShots_.empty()) paused_ = false;
    clip_ = std::move(clip);
}

void AudioSource::Play() {
    if (!clip_ || !isActiveAndEnabled()) return;
    audio_internal::EnsureFrameHook();
    // Read before UnPause clears the flag. If only one-shots were paused, they resume and the main
    // clip still starts from the beginning.
    const bool resume = paused_ && main_.active();
    if (paused_) UnPause();
    if (resume) return;
    main_.Start(clip_, Params(audio_internal::ActiveListenerPose(), 1.0f));
}

void AudioSource::Pause() {
    if (!isPlaying()) return;
    paused_ = true;
    main_.Pause();
    for (OneShot& shot : oneShots_) shot.voice->Pause();
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    main_.Resume();
    for (OneShot& shot : oneShots_) shot.voice->Resume();
}

void AudioSource::Stop() {
    main_.Stop();
    oneShots_.clear();
    paused_ = false;
}

void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
    if (!clip || !isActiveAndEnabled()) return;
    audio_internal::EnsureFrameHook();
    OneShot shot{std::make_unique<audio_internal::Voice>(), volumeScale};
    shot.voice->Start(std::move(clip), Params(audio_internal::ActiveListenerPose(), volumeScale));
    // Joins the others on hold, so that UnPause releases them together.
    if (paused_) shot.voice->Pause();
    oneShots_.push_back(std::move(shot));
}

bool AudioSource::isPlaying() const {
    if (paused_) return false;
    if (main_.active()) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [](const OneShot& s) { return s.voice->active(); });
}

float AudioSource::time() const {
    return main_.time();
}

void AudioSource::OnEnable() {
    if (playOnCreation) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::ApplySettings(const audio_internal::ListenerPose& listener) {
    if (main_.active()) main_.Apply(Params(listener, 1.0f));
    for (OneShot& shot : oneShots_) shot.voice->Apply(Params(listener, shot.volumeScale));
}

void AudioSource::Advance(float realSeconds) {
    main_.Advance(realSeconds);
    for (OneShot& shot : oneShots_) shot.voice->Advance(realSeconds);
    std::erase_if(oneShots_, [](const OneShot& s) { return !s.voice->active(); });
}

void AudioSource::DetachVoices() {
    main_.Detach();
    for (OneShot& shot : oneShots_) shot.voice->Detach();
}

}  // namespace dt
