#include "platform/vehicle/VehicleEngineSound.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

void VehicleEngineSound::OnCreate() {
    car_ = gameObject()->GetComponentInParent<VehicleController>(true);
    if (!source) {
        AudioSource* made = gameObject()->AddComponent<AudioSource>();
        made->loop = true;
        made->spatialBlend = 1.0f;
        made->minDistance = 3.0f;
        made->maxDistance = 150.0f;
        made->playOnCreation = false;
        made->SetClip(engineClip);
        source = made;
    }
}

void VehicleEngineSound::OnEnable() {
    if (AudioSource* s = source.get()) {
        s->pitch = Finite(TargetPitch(), minPitch);
        s->volume = 0.0f;
    }
}

void VehicleEngineSound::OnDisable() {
    if (AudioSource* s = source.get()) s->Stop();
}

float VehicleEngineSound::TargetPitch() const {
    const float low = Finite(minPitch, 1.0f);
    const float high = std::max(low, Finite(maxPitch, low));
    const VehicleController* car = car_.get();
    if (!car || !car->engineRunning()) return low;
    const auto& engine = car->settings().engine;
    const float span = engine.maxRpm - engine.minRpm;
    const float share = span > 0.0f ? Clamp01((car->rpm() - engine.minRpm) / span) : 0.0f;
    return low + (high - low) * share;
}

float VehicleEngineSound::TargetVolume() const {
    const VehicleController* car = car_.get();
    if (!car || !car->engineRunning()) return 0.0f;
    const float gas = car->canControl ? Clamp01(car->input().gas) : 0.0f;
    const float idle = Clamp01(idleVolume);
    return idle + (Clamp01(fullVolume) - idle) * gas;
}

void VehicleEngineSound::OnFrame() {
    AudioSource* s = source.get();
    if (!s) return;
    if (s->clip() != engineClip) s->SetClip(engineClip);
    const float pitch = TargetPitch();
    const float volume = TargetVolume();
    const float step = Clamp01(response * Time::deltaTime());
    // Start from a sane value whatever was left in the source.
    const float nowPitch = Finite(s->pitch, pitch);
    const float nowVolume = Finite(s->volume, volume);
    s->pitch = nowPitch + (pitch - nowPitch) * step;
    s->volume = nowVolume + (volume - nowVolume) * step;
    const bool running = car_ && car_->engineRunning();
    if (running && !s->isPlaying() && s->clip())
        s->Play();
    else if (!running && s->isPlaying() && s->volume < 1e-3f)
        s->Stop();
}

}  // namespace dt
