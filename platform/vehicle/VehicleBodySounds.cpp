/*
 * Turns the car's speed, tyre slide and contacts into three sounds. OnFrame makes each source once
 * its clip is set, then eases the wind and squeal loops towards their target volumes.
 * OnContactEnter only plays the source OnFrame made, so a hit that arrives before it exists is
 * silent.
 */
#include "platform/vehicle/VehicleBodySounds.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace dt {

namespace {

// std::clamp would pass NaN through, so it is turned into silence first.
float ClampShare(float value) {
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

AudioSource* MakeSource(GameObject* object, const AudioClipPtr& clip, bool loop) {
    AudioSource* made = object->AddComponent<AudioSource>();
    made->loop = loop;
    made->spatialBlend = 1.0f;
    made->minDistance = 3.0f;
    made->maxDistance = 120.0f;
    made->playOnCreation = false;
    made->volume = 0.0f;
    made->SetClip(clip);
    return made;
}

}  // namespace

void VehicleBodySounds::OnCreate() {
    car_ = gameObject()->GetComponentInParent<VehicleController>(true);
}

// The volumes are kept, so a loop that was audible starts again in the next OnFrame.
void VehicleBodySounds::OnDisable() {
    if (AudioSource* s = windSource.get()) s->Stop();
    if (AudioSource* s = squealSource.get()) s->Stop();
}

float VehicleBodySounds::TargetSquealVolume() const {
    const float span = squealFull - squealFrom;
    // Written as a negation so that NaN is refused too, along with an empty or reversed range.
    if (!(span > 0.0f)) return 0.0f;
    // With the defaults a slide of 1.4 is halfway from 0.8 to 2.0, giving 0.6 x 0.5 = 0.3.
    return ClampShare(squealVolume) * ClampShare(((car_ ? car_->TyreSlide() : 0.0f) - squealFrom) / span);
}

float VehicleBodySounds::TargetWindVolume() const {
    const VehicleController* car = car_.get();
    if (!car || !(windFullSpeed > 0.0f)) return 0.0f;
    // At 80 of 160 km/h the share is 0.5, so the volume is a quarter of windVolume.
    const float share = ClampShare(car->speed() / windFullSpeed);
    return ClampShare(windVolume) * share * share;
}

float VehicleBodySounds::ImpactVolume(float deltaV) const {
    const float span = impactFull - impactQuiet;
    if (!(deltaV > impactQuiet) || !(span > 0.0f)) return 0.0f;
    return ClampShare((deltaV - impactQuiet) / span);
}

void VehicleBodySounds::OnFrame() {
    // Sources are made here, never inside the physics step's contact calls.
    if (impactClip && !impactSource) {
        impactSource = MakeSource(gameObject(), impactClip, false);
        impactClip->LoadAudioData();
    }
    if (windClip && !windSource) windSource = MakeSource(gameObject(), windClip, true);
    if (squealClip && !squealSource) squealSource = MakeSource(gameObject(), squealClip, true);
    if (AudioSource* squeal = squealSource.get()) {
        const float target = TargetSquealVolume();
        // Easing from NaN would stay NaN for good, so a broken volume restarts at the target.
        const float now = std::isfinite(squeal->volume) ? squeal->volume : target;
        // At 60 frames a second 15 / 60 closes a quarter of the gap; the clamp keeps a long frame
        // from overshooting.
        squeal->volume = now + (target - now) * ClampShare(squealResponse * Time::deltaTime());
        // A tyre sings a little higher the harder it slides.
        squeal->pitch = 0.95f + 0.1f * ClampShare(target / std::max(1e-3f, ClampShare(squealVolume)));
        // Easing only creeps towards zero, so the loop stops at a small threshold.
        if (squeal->volume > 1e-3f && !squeal->isPlaying())
            squeal->Play();
        else if (squeal->volume <= 1e-3f && squeal->isPlaying())
            squeal->Stop();
    }
    AudioSource* s = windSource.get();
    // Leaves the whole method, so code that does not depend on the wind belongs above.
    if (!s) return;
    const float target = TargetWindVolume();
    const float now = std::isfinite(s->volume) ? s->volume : target;
    s->volume = now + (target - now) * ClampShare(response * Time::deltaTime());
    // The root undoes the squared share, so pitch rises evenly with speed, from 0.85 to 1.2.
    s->pitch = 0.85f + 0.35f * std::sqrt(ClampShare(target / std::max(1e-3f, ClampShare(windVolume))));
    if (s->volume > 1e-3f && !s->isPlaying())
        s->Play();
    else if (s->volume <= 1e-3f && s->isPlaying())
        s->Stop();
}

void VehicleBodySounds::OnContactEnter(const Contact& contact) {
    if (!impactClip) return;
    const Rigidbody* body = gameObject()->GetComponent<Rigidbody>();
    const float mass = body ? body->mass() : 0.0f;
    if (!(mass > 0.0f)) return;
    // Impulse over mass is the speed change: 6600 N s on 1200 kg is 5.5 m/s, half volume by
    // default.
    const float volume = ImpactVolume(contact.impulseMagnitude / mass);
    if (volume <= 0.0f || Time::time() - lastImpact_ < impactInterval) return;
    AudioSource* s = impactSource.get();
    if (!s) return;
    lastImpact_ = Time::time();
    {
        // The source's own voice, started again: a one-shot would allocate a voice per hit.
        s->volume = volume;
        // A harder hit sounds deeper.
        s->pitch = 1.1f - 0.25f * volume;
        s->Play();
        ++impactsPlayed_;
    }
}

}  // namespace dt
