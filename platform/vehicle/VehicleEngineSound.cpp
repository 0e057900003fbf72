/*
 * Blends looping engine clips by rpm and gas. For each layer, OnFrame creates a missing source,
 * works out a target pitch from the rpm and a target volume from the load and the cross-fade
 * share, eases the source towards both, then starts or stops it. The car is looked up once, on
 * creation. The eased values live in the sources themselves, so OnEnable presets them there and
 * OnFrame carries on from what it finds.
 */
#include "platform/vehicle/VehicleEngineSound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace dt {

namespace {

float Clamp01(float value) {
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// A finite value, or `fallback`.
float Finite(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

// Equal-power fade: the two shares' squares add up to one.
float FadeIn(float x) {
    return std::sin(0.5f * std::numbers::pi_v<float> * Clamp01(x));
}
float FadeOut(float x) {
    return std::cos(0.5f * std::numbers::pi_v<float> * Clamp01(x));
}

}  // namespace

void VehicleEngineSound::OnCreate() {
    car_ = gameObject()->GetComponentInParent<VehicleController>(true);
    for (int i = 0; i < LayerCount; ++i) EnsureSource(static_cast<Layer>(i));
}

void VehicleEngineSound::EnsureSource(Layer layer) {
    // Does nothing for a layer that has a source or lacks a clip, so it can be called every frame,
    // and a source assigned from outside keeps its own settings.
    if (sources[layer] || !clips[layer]) return;
    AudioSource* made = gameObject()->AddComponent<AudioSource>();
    made->loop = true;
    made->spatialBlend = 1.0f;
    made->minDistance = 3.0f;
    made->maxDistance = 150.0f;
    made->playOnCreation = false;
    made->volume = 0.0f;
    made->SetClip(clips[layer]);
    sources[layer] = made;
}

void VehicleEngineSound::OnEnable() {
    for (int i = 0; i < LayerCount; ++i)
        if (AudioSource* s = sources[i].get()) {
            // Pitch jumps to its target while volume starts at 0, so the fade-in carries no
            // audible pitch glide.
            s->pitch = TargetPitch(static_cast<Layer>(i));
            s->volume = 0.0f;
        }
}

void VehicleEngineSound::OnDisable() {
    for (auto& source : sources)
        if (AudioSource* s = source.get()) s->Stop();
}

float VehicleEngineSound::RevShare() const {
    const VehicleController* car = car_.get();
    if (!car) return 0.0f;
    const auto& engine = car->settings().engine;
    const float span = engine.maxRpm - engine.minRpm;
    return span > 0.0f ? Clamp01((car->rpm() - engine.minRpm) / span) : 0.0f;
}

float VehicleEngineSound::TargetPitch(Layer layer) const {
    // Forces 0.01 <= low <= high, since std::clamp has undefined behaviour when its bounds are
    // crossed.
    const float low = std::max(0.01f, Finite(minPitch, 0.1f));
    const float high = std::max(low, Finite(maxPitch, low));
    const VehicleController* car = car_.get();
    const float made = clipRpm[layer];
    if (!car || !(made > 0.0f) || !std::isfinite(made)) return std::clamp(1.0f, low, high);
    const auto& engine = car->settings().engine;
    // A stopped engine holds its idle pitch while it fades out.
    const float rpm = car->engineRunning() ? Finite(car->rpm(), engine.minRpm) : engine.minRpm;
    // At 3000 rpm the default loops, made at 1080, 3000 and 6000 rpm, get pitches of about 2.78, 1
    // and 0.5.
    return std::clamp(Finite(rpm / made, 1.0f), low, high);
}

float VehicleEngineSound::LayerShare(Layer layer) const {
    const bool hasLow = clips[Low] != nullptr, hasHigh = clips[High] != nullptr;
    const float r = RevShare();
    const float split = std::clamp(Finite(lowShare, 0.4f), 0.05f, 0.95f);
    // Only the layers that are there share the range.
    if (!hasLow && !hasHigh) return layer == Idle ? 1.0f : 0.0f;
    if (!hasLow) return layer == Idle ? FadeOut(r) : layer == High ? FadeIn(r) : 0.0f;
    // With split 0.4 and r 0.2, below is 0.5, so idle and low each get about 0.71 and high gets 0;
    // at r 0.7, above is 0.5 and low and high share likewise. The fades clamp values outside 0..1.
    const float below = r / split, above = (r - split) / (1.0f - split);
    switch (layer) {
        case Idle:
            return FadeOut(below);
        case Low:
            return r <= split ? FadeIn(below) : hasHigh ? FadeOut(above) : 1.0f;
        case High:
            return hasHigh ? FadeIn(above) : 0.0f;
        default:
            return 0.0f;
    }
}

float VehicleEngineSound::TargetVolume() const {
    const VehicleController* car = car_.get();
    if (!car || !car->engineRunning()) return 0.0f;
    const float gas = car->canControl ? Clamp01(car->input().gas) : 0.0f;
    const float idle = Clamp01(idleVolume);
    return idle + (Clamp01(fullVolume) - idle) * gas;
}

float VehicleEngineSound::TargetVolume(Layer layer) const {
    return clips[layer] ? TargetVolume() * LayerShare(layer) : 0.0f;
}

void VehicleEngineSound::OnFrame() {
    // Capped at 1 so that a long frame lands on the target instead of overshooting it: at response
    // 8 that is any frame of 0.125 s or more.
    const float step = Clamp01(response * Time::deltaTime());
    const bool running = car_ && car_->engineRunning();
    for (int i = 0; i < LayerCount; ++i) {
        const auto layer = static_cast<Layer>(i);
        // Clips set after creation get their source here, once.
        EnsureSource(layer);
        AudioSource* s = sources[i].get();
        if (!s) continue;
        if (s->clip() != clips[i]) s->SetClip(clips[i]);
        const float pitch = TargetPitch(layer);
        // With the engine off this target is 0, and the source is stopped below only once its
        // volume has eased under 0.001, so a shutdown fades out.
        const float volume = TargetVolume(layer);
        // Start from a sane value whatever was left in the source.
        const float nowPitch = Finite(s->pitch, pitch);
        const float nowVolume = Finite(s->volume, volume);
        s->pitch = nowPitch + (pitch - nowPitch) * step;
        s->volume = nowVolume + (volume - nowVolume) * step;
        // Every layer keeps playing while the engine runs, so a fade never restarts a loop.
        if (running && !s->isPlaying() && s->clip())
            s->Play();
        else if (!running && s->isPlaying() && s->volume < 1e-3f)
            s->Stop();
    }
}

}  // namespace dt
