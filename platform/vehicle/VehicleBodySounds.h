#pragma once
// VehicleBodySounds: what the car's body makes heard besides its engine. The
// wind, a loop whose volume grows with the square of the speed (as the air's
// force does) and whose pitch rises a little with it; and hits, a one-shot
// whose volume follows the speed change the contact's impulse gave the car,
// silent below a touch and at most one per `impactInterval`, so a scrape
// along a wall does not rattle.
//
// And the tyres: a squealing loop while a grounded wheel slides near or past
// the peak of its tyre's grip (the car's TyreSlide), loud by how far past.
//
// Sits on the car's object (beside its Rigidbody, where contacts arrive).
// Whatever the car or a contact reports (NaN, a zero mass), volumes stay
// within [0, 1].
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/vehicle/VehicleController.h"

namespace dt {

class VehicleBodySounds : public Component {
public:
    AudioClipPtr windClip;
    AudioClipPtr impactClip;
    AudioClipPtr squealClip;
    // Made in the first frame their clip is set.
    Ref<AudioSource> windSource;
    Ref<AudioSource> impactSource;
    Ref<AudioSource> squealSource;
    float windFullSpeed = 160.0f;  // km/h at which the wind reaches windVolume
    float windVolume = 0.55f;
    float impactQuiet = 1.0f;      // m/s of speed change below which a touch is silent
    float impactFull = 10.0f;      // m/s of speed change for a hit at full volume
    float impactInterval = 0.15f;  // s of game time between two hit sounds
    float response = 6.0f;         // share of the wind's gap closed per second (times the frame time)
    // Of a wheel's slip over its tyre's peak: silent below squealFrom, full at squealFull.
    float squealFrom = 0.8f;
    float squealFull = 2.0f;
    float squealVolume = 0.6f;
    float squealResponse = 15.0f;

    float TargetWindVolume() const;
    float TargetSquealVolume() const;
    // The volume of a hit that changed the car's speed by `deltaV` m/s.
    float ImpactVolume(float deltaV) const;
    // The hits heard since creation.
    int impactsPlayed() const { return impactsPlayed_; }

    void OnCreate() override;
    void OnDisable() override;
    void OnFrame() override;
    void OnContactEnter(const Contact& contact) override;

private:
    Ref<VehicleController> car_;
    double lastImpact_ = -1e9;
    int impactsPlayed_ = 0;
};

}  // namespace dt
