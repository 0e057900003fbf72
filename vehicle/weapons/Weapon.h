#pragma once
// Weapon: a carried weapon. Fire() starts a strike, ignored while one is in
// progress: the fire sound plays at once and OnFire() runs; `timeToHit`
// seconds later OnHit() decides whether something was hit (then the hit sound
// plays); `fireTime` seconds after the start a new strike may begin.
// Disabling the weapon stops a strike where it is.
//
// WeaponMelee: a strike sets the animator's `fireTriggerName` trigger and casts
// a ray `range` long from the weapon along its forward against `mask`. Only
// the nearest collider the ray meets counts: when its object (or a parent) carries a
// Hittable, that is hit; a wall in front of a window shields it (the hit sound
// still plays). Triggers are not hit, except those on the layers of
// `triggerMask` (characters that cars pass through but a blow finds).
//
// On creation a weapon makes its child "FireAudio", a fully 3D source heard
// from 0.5 to 5 m.
#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Sprite.h"

namespace drivetown {

class Weapon : public dt::Component {
public:
    std::string id;
    dt::Sprite fireIcon;
    float range = 1.0f;
    int damage = 10;
    float timeToHit = 0.5f;
    float fireTime = 1.0f;
    dt::AudioClipPtr fireSound;
    dt::AudioClipPtr hitSound;
    float fireSoundVolume = 0.5f;
    dt::Ref<dt::AudioSource> fireAudio;

    bool IsFiring() const { return firing_; }
    // Strikes made and strikes that hit something, since creation.
    int strikes() const { return strikes_; }
    int hits() const { return hits_; }

    void Fire();

    void OnCreate() override;
    void OnDisable() override;

protected:
    virtual void OnFire() = 0;
    // Whether the strike met anything.
    virtual bool OnHit() = 0;

private:
    dt::Routine FireRoutine();
    dt::Routine HitRoutine();

    bool firing_ = false;
    int strikes_ = 0;
    int hits_ = 0;
};

class WeaponMelee final : public Weapon {
public:
    unsigned mask = 0;
    unsigned triggerMask = 0;  // layers whose trigger volumes a strike meets too
    std::string fireTriggerName = "fire";
    dt::Ref<dt::Animator> animator;  // found among the descendants on creation

    void OnCreate() override;

protected:
    void OnFire() override;
    bool OnHit() override;

private:
    std::vector<dt::RaycastHit> hits_;
    std::vector<dt::RaycastHit> triggerHits_;
};

}  // namespace drivetown
