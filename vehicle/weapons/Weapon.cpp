/*
 * Runs a strike as two routines that Fire starts together: one keeps firing_ set for fireTime, the
 * other waits timeToHit and then asks OnHit. Weapon handles timing, sounds and counters, while a
 * derived class supplies the effect through OnFire and OnHit. WeaponMelee answers with an animator
 * trigger and a ray cast that passes the strike to the nearest target.
 */
#include "vehicle/weapons/Weapon.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "vehicle/weapons/Hittable.h"

namespace drivetown {

void Weapon::OnCreate() {
    dt::GameObject* object = dt::GameObject::Create("FireAudio", transform());
    object->transform()->SetLocalPosition(dt::Vec3(0.0f));
    object->transform()->SetLocalRotation(dt::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    auto* source = object->AddComponent<dt::AudioSource>();
    source->minDistance = 0.5f;
    source->maxDistance = 5.0f;
    source->loop = false;
    source->playOnCreation = false;
    source->spatialBlend = 1.0f;
    // The volume is read only here, so changing fireSoundVolume later does not reach the source.
    // The fire sound itself is passed again with each strike.
    source->volume = fireSoundVolume;
    source->SetClip(fireSound);
    fireAudio = dt::Ref<dt::AudioSource>(source);
}

void Weapon::OnDisable() {
    // The routines stop with the component; the strike ends with them.
    firing_ = false;
}

// The routines do not wait for each other. With the defaults the hit is judged at 0.5 s and the
// next strike may start at 1 s; a timeToHit above fireTime would let a new strike begin before the
// last one is judged.
void Weapon::Fire() {
    if (firing_ || !isActiveAndEnabled()) return;
    StartRoutine(FireRoutine());
    StartRoutine(HitRoutine());
}

dt::Routine Weapon::FireRoutine() {
    firing_ = true;
    ++strikes_;
    if (dt::AudioSource* source = fireAudio.get(); source && fireSound) source->PlayOneShot(fireSound);
    OnFire();
    co_await dt::WaitSeconds(fireTime);
    firing_ = false;
}

dt::Routine Weapon::HitRoutine() {
    co_await dt::WaitSeconds(timeToHit);
    if (!OnHit()) co_return;
    ++hits_;
    if (dt::AudioSource* source = fireAudio.get(); source && hitSound) source->PlayOneShot(hitSound);
}

void WeaponMelee::OnCreate() {
    Weapon::OnCreate();
    if (!animator) animator = dt::Ref<dt::Animator>(gameObject()->GetComponentInChildren<dt::Animator>(true));
}

void WeaponMelee::OnFire() {
    dt::Animator* a = animator.get();
    if (!a) return;
    const std::uint32_t trigger = dt::Animator::Hash(fireTriggerName);
    // An animator without this trigger is left alone, and the strike goes on to its ray cast all
    // the same.
    if (!a->HasParameter(trigger)) return;
    a->ResetTrigger(trigger);
    a->SetTrigger(trigger);
}

bool WeaponMelee::OnHit() {
    const dt::Vec3 origin = transform()->position();
    // hits_ here is this class's vector, not the private counter of the same name in Weapon. Only
    // the first count entries are read below, whatever the vector's size.
    const int count = dt::Physics::RaycastAll(origin, transform()->forward(), range, mask, hits_);
    const int triggers = triggerMask
                             ? dt::Physics::RaycastAll(origin, transform()->forward(), range, triggerMask,
                                                       triggerHits_, dt::TriggerQuery::Collide)
                             : 0;
    if (count <= 0 && triggers <= 0) return false;
    // The nearest of everything met is what the strike meets.
    const auto closer = [](const dt::RaycastHit& a, const dt::RaycastHit& b) {
        return a.distance < b.distance;
    };
    const dt::RaycastHit* nearest = nullptr;
    if (count > 0) nearest = &*std::min_element(hits_.begin(), hits_.begin() + count, closer);
    if (triggers > 0) {
        const dt::RaycastHit* met =
            &*std::min_element(triggerHits_.begin(), triggerHits_.begin() + triggers, closer);
        // A trigger wins only when strictly nearer. A wall at 0.4 m beats a character's trigger at
        // 0.7 m, and at equal distance the hit from mask stays.
        if (!nearest || closer(*met, *nearest)) nearest = met;
    }
    dt::Transform* target = nearest->transform();
    // Meeting something without a target or a Hittable still returns true, so it counts as a hit
    // and plays the hit sound.
    if (!target) return true;
    if (auto* hittable = target->gameObject()->GetComponentInParent<Hittable>())
        hittable->Hit(this, gameObject());
    return true;
}

}  // namespace drivetown
