#pragma once
// Breakable: something a strike breaks, such as a shop window. Hit() breaks
// it: the whole object is hidden, its fragments appear (and fall), the
// breaking sound plays at it and onBrokenStateChanged tells (this, true).
// Reset() mends it and tells (this, false); enabling it mends it silently.
// A disabled breakable ignores hits.
//
// The fragments are the active BrokenFragments under `fragmentsContainer` as
// the breakable is created. They must not sit inside the object that is
// hidden: when the container is the breakable's own object (the default) or
// lies inside it, the fragments move, keeping their world poses, to a sibling
// object "<name> fragments".
//
// BrokenFragment: one piece. While shown it carries a body of 0.1 kg; once
// it lies still (squared speed below 0.0001 after at least one physics step
// with its body) the body goes and the piece vanishes 6.67 to 13.33 s later,
// or 30 s after the break when it never comes to rest. Hidden, it is back at
// the pose it was made with, ready for the next break.
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/weapons/Hittable.h"

namespace drivetown {

class BrokenFragment final : public dt::Component {
public:
    static constexpr float LIFETIME = 10.0f;
    static constexpr float kMass = 0.1f;
    static constexpr float kRestSqrSpeed = 0.0001f;
    static constexpr float kFlyingLifetime = 30.0f;

    dt::Vec3 originPos{0.0f};
    dt::Vec3 originEulers{0.0f};
    dt::Ref<dt::Rigidbody> rig;

    void OnCreate() override;
    void OnEnable() override;
    void OnFixedStep() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    dt::Routine HideAfter(float seconds);
    void RemoveBody();

    dt::RoutineHandle hide_{};
    int bodySteps_ = 0;  // physics steps the body has been through
};

class Breakable : public dt::Component, public Hittable {
public:
    dt::Ref<dt::Transform> fragmentsContainer;
    dt::AudioClipPtr clip;
    dt::Ref<dt::AudioSource> audio;
    dt::Notification<Breakable*, bool> onBrokenStateChanged;
    std::vector<dt::Ref<BrokenFragment>> fragments;

    bool IsBroken() const { return broken_; }

    void OnCreate() override;
    void OnEnable() override;
    virtual void Reset();
    void Hit(Weapon* weapon, dt::GameObject* hitter) override;
    virtual void UpdateBreakable();

private:
    void KeepFragmentsOutside();

    bool broken_ = false;
};

}  // namespace drivetown
