/*
 * Swaps an object for its loose pieces and back. Breakable keeps one broken flag, and
 * UpdateBreakable turns it into active states: the object on and the fragments off, or the
 * reverse. A fragment reacts to being switched: enabling gives it a body and a long hide timer,
 * coming to rest trades the body for a shorter timer, and disabling returns it to its first pose.
 */
#include "vehicle/weapons/Breakable.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Transform.h"

namespace drivetown {

void BrokenFragment::OnCreate() {
    // The pose is stored in world space, so it stays valid when Breakable later moves the fragment
    // to another parent with its world pose kept.
    originPos = transform()->position();
    originEulers = transform()->eulerAngles();
}

void BrokenFragment::OnEnable() {
    RemoveBody();
    auto* body = gameObject()->AddComponent<dt::Rigidbody>();
    body->SetMass(kMass);
    rig = dt::Ref<dt::Rigidbody>(body);
    bodySteps_ = 0;
    hide_ = StartRoutine(HideAfter(kFlyingLifetime));
}

void BrokenFragment::OnFixedStep() {
    if (rig) ++bodySteps_;
}

void BrokenFragment::OnFrame() {
    dt::Rigidbody* body = rig.get();
    // A body that has not been through a physics step stands still only
    // because it has not fallen yet.
    if (!body || bodySteps_ == 0 || body->sqrSpeed() >= kRestSqrSpeed) return;
    // With the body gone rig is empty, so the check above lets this part run only once per body.
    RemoveBody();
    // The 30 s routine has to end before the new one starts, or both would run and the older could
    // hide the piece first. The random part is a third of the draw: a draw of -6 gives 8 s.
    StopRoutine(hide_);
    hide_ = StartRoutine(HideAfter(LIFETIME + dt::Random::Shared().Float(-10.0f, 10.0f) / 3.0f));
}

void BrokenFragment::OnDisable() {
    transform()->SetPosition(originPos);
    transform()->SetEulerAngles(originEulers);
    RemoveBody();
}

void BrokenFragment::RemoveBody() {
    if (dt::Rigidbody* body = rig.get()) gameObject()->RemoveComponent(body);
    rig.Reset();
    bodySteps_ = 0;
}

dt::Routine BrokenFragment::HideAfter(float seconds) {
    co_await dt::WaitSeconds(seconds);
    gameObject()->SetActive(false);
}

void Breakable::OnCreate() {
    if (!fragmentsContainer) fragmentsContainer = dt::Ref<dt::Transform>(transform());
    fragments.clear();
    for (BrokenFragment* f : fragmentsContainer->gameObject()->GetComponentsInChildren<BrokenFragment>(false))
        fragments.emplace_back(f);
    // Needs the filled list, since it moves the fragments listed there and not the container's
    // children in general.
    KeepFragmentsOutside();
    broken_ = false;
}

void Breakable::KeepFragmentsOutside() {
    dt::Transform* container = fragmentsContainer.get();
    if (!container->IsChildOf(transform())) return;
    dt::GameObject* outside =
        dt::GameObject::Create(gameObject()->name() + " fragments", transform()->parent());
    outside->SetLayer(gameObject()->layer());
    outside->transform()->SetPosition(transform()->position());
    outside->transform()->SetRotation(transform()->rotation());
    for (const dt::Ref<BrokenFragment>& f : fragments)
        if (BrokenFragment* fragment = f.get()) fragment->transform()->SetParent(outside->transform(), true);
    // The container now points at the new object, which is no longer inside the one that gets
    // hidden.
    fragmentsContainer = dt::Ref<dt::Transform>(outside->transform());
}

void Breakable::OnEnable() {
    broken_ = false;
    UpdateBreakable();
}

// Breaking hides the object, so a second hit stops at the first check and one break is told once.
// The sound source is moved here before playing, as it may sit elsewhere.
void Breakable::Hit(Weapon*, dt::GameObject*) {
    if (!isActiveAndEnabled()) return;
    broken_ = true;
    if (dt::AudioSource* source = audio.get()) {
        source->transform()->SetPosition(transform()->position());
        if (clip) source->PlayOneShot(clip);
    }
    UpdateBreakable();
    onBrokenStateChanged.Invoke(this, true);
}

// Listeners are told even when nothing was broken.
void Breakable::Reset() {
    broken_ = false;
    UpdateBreakable();
    onBrokenStateChanged.Invoke(this, false);
}

void Breakable::UpdateBreakable() {
    gameObject()->SetActive(!broken_);
    for (const dt::Ref<BrokenFragment>& f : fragments)
        if (BrokenFragment* fragment = f.get()) fragment->gameObject()->SetActive(broken_);
}

}  // namespace drivetown
