/*
 * Follows one car through an approach zone and a control zone by counting its colliders, and holds
 * the state of an arrest. Trigger events keep the two counts, while OnFixedStep checks the speed
 * and calls StopCar. StopCar and OnPolicemanHit both record pendingFine_ before they tell the
 * panel, which reads it back. PayAndGo, once the money is taken, and Release, for a stopped car,
 * undo the arrest through ResetCar.
 */
#include "missions/police/PolicePost.h"

#include "core/behaviours/Utilities.h"
#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "economy/PlayerMoney.h"
#include "interaction/devices/Horn.h"
#include "missions/police/PoliceUI.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

namespace {

// A copy of a random one of `templates` under `spawn` (the post's own object without one).
void SpawnOneOf(const std::vector<dt::Template>& templates, dt::Transform* spawn) {
    if (templates.empty()) return;
    const int pick = dt::Random::Shared().Int(0, static_cast<int>(templates.size()));
    dt::GameObject::InstantiateLocal(templates[static_cast<std::size_t>(pick)], spawn, dt::Vec3(0.0f),
                                     dt::IdentityQuat());
}

}  // namespace

void PolicePost::OnCreate() {
    ColliderTrigger::OnCreate();
    ui = dt::GameObject::FindFirst<PoliceUI>(true);
    money = dt::GameObject::FindFirst<PlayerMoney>(true);
    if (!ui) dt::Log::Warning("PolicePost " + gameObject()->name() + ": no police panel in the scene");
    if (!cars.empty()) {
        SpawnOneOf(cars, carSpawn ? carSpawn.get() : transform());
        // The searches here and below cover only the post's own hierarchy and must follow the
        // spawning, since they look for parts of the spawned copies. A spawn point outside that
        // hierarchy would leave its copy unfound.
        policeHorn = gameObject()->GetComponentInChildren<Horn>(true);
        if (Horn* horn = policeHorn.get())
            if (dt::AudioSource* source = horn->source.get()) source->loop = true;
    }
    SpawnOneOf(policemans, policemanSpawn ? policemanSpawn.get() : transform());
    policeman = gameObject()->GetComponentInChildren<Policeman>(true);
}

bool PolicePost::CarInPost() const {
    // The two zones are counted separately, so the car held by the approach zone must also be the
    // one counted in the control zone.
    return car_ && controlColliders_ > 0 && controlCar_.get() == car_.get();
}

dt::VehicleController* PolicePost::CountedCar(const dt::Collider& other) const {
    if (!Utilities::IsMaskContainsLayer(mask, other.layer())) return nullptr;
    auto* car = other.gameObject()->GetComponentInParent<dt::VehicleController>();
    // Traffic shares the cars' layer: with a current car known, only it counts.
    if (car && PlayerCar::Controller() && car != PlayerCar::Controller()) return nullptr;
    return car;
}

void PolicePost::OnTriggerEnter(dt::Collider& other) {
    ColliderTrigger::OnTriggerEnter(other);
    dt::VehicleController* car = CountedCar(other);
    if (!car) return;
    if (car_ && car_.get() != car) return;  // one car at a time
    // A car with two colliders counts 1, 2 on the way in and 1, 0 on the way out: only the first
    // entry resets the state and attaches the panel, and only the last exit releases.
    if (approachColliders_++ > 0) return;   // another collider of the car already in
    car_ = car;
    stopped_ = false;
    captured_ = false;
    pendingFine_ = 0;
    if (PoliceUI* panel = ui.get()) panel->AttachPost(this);
}

void PolicePost::OnTriggerExit(dt::Collider& other) {
    ColliderTrigger::OnTriggerExit(other);
    dt::VehicleController* car = CountedCar(other);
    if (!car || car != car_.get() || approachColliders_ == 0) return;
    if (--approachColliders_ > 0) return;
    Release();
}

void PolicePost::Release() {
    // ResetCar has to run before the fields are cleared, because it needs car_ and stopped_ to
    // give the controls back.
    if (stopped_) ResetCar();
    car_ = nullptr;
    approachColliders_ = 0;
    stopped_ = false;
    captured_ = false;
    pendingFine_ = 0;
    if (PoliceUI* panel = ui.get())
        if (panel->post() == this) panel->DetachPost();
}

void PolicePost::OnControlZone(dt::VehicleController* car, int change) {
    if (!car) return;
    // A different car entering replaces the counted one and starts again from zero, so colliders
    // left over from the previous car are not added to it.
    if (controlCar_.get() != car) {
        if (change < 0) return;  // an exit of a car never counted
        controlCar_ = car;
        controlColliders_ = 0;
    }
    controlColliders_ = std::max(0, controlColliders_ + change);
}

void PolicePost::OnFixedStep() {
    dt::VehicleController* car = car_.get();
    if (!car) {
        // car_ can turn null without an exit event; a count still above zero reveals that, and
        // Release then clears the stale state once.
        if (approachColliders_ > 0) Release();  // the car is gone
        return;
    }
    // The comparison is strict: with the default limit, 90 passes and 91 is stopped. captured_
    // keeps a driver who has paid from being stopped again on the next step.
    if (!captured_ && CarInPost() && car->speed() > limitSpeed) StopCar();
    if (stopped_)
        if (dt::Rigidbody* body = car->gameObject()->GetComponent<dt::Rigidbody>()) {
            const dt::Vec3 v = body->velocity();
            // Each step removes a share of the velocity equal to the step length: with a step of
            // 0.02 s, 10 becomes 9.8, then 9.604. The car therefore eases down instead of halting
            // at once.
            body->SetVelocity(v - v * dt::Time::fixedDeltaTime());
        }
}

void PolicePost::StopCar() {
    // This also protects heldControl_: a second pass would save the already disabled control as
    // the state to restore.
    if (pendingFine_ > 0) return;  // already arrested
    stopped_ = true;
    pendingFine_ = speedLimitTicket;
    if (dt::VehicleController* car = car_.get()) {
        heldControl_ = car->canControl;
        car->canControl = false;  // the brakes hold until the fine is paid
    }
    if (PoliceUI* panel = ui.get()) panel->OnCarStopped(*this);
    // ResetCar leaves this flag set; only Release or a fresh entry into the approach zone clears
    // it.
    captured_ = true;
    if (Policeman* man = policeman.get()) man->OnCaughtCriminal();
    if (Horn* horn = policeHorn.get()) horn->Play();
    GlobalEvents::OnPlayerArrested(SPEED_LIMIT_REACHED);
}

// Unlike StopCar, this leaves stopped_ alone, so the car is neither slowed nor locked while the
// fine is pending.
void PolicePost::OnPolicemanHit() {
    if (pendingFine_ > 0) return;  // one arrest at a time: a second blow changes nothing
    pendingFine_ = hitPolicemanTicket;
    if (Horn* horn = policeHorn.get()) horn->Play();
    if (Policeman* man = policeman.get()) man->OnCaughtCriminal();
    if (PoliceUI* panel = ui.get()) panel->OnPolicemanHit(*this);
    GlobalEvents::OnPlayerArrested(POLICEMAN_HIT);
}

void PolicePost::PayAndGo() {
    if (pendingFine_ <= 0) return;
    PlayerMoney* account = money.get();
    if (!account) {
        dt::Log::Warning("PolicePost " + gameObject()->name() + ": no money in the scene to pay with");
        return;
    }
    // When GetMoney returns false the arrest stays as it is, and the pay button can be tried
    // again.
    if (account->GetMoney(pendingFine_)) ResetCar();
}

void PolicePost::ResetCar() {
    // Remembered before the flag is cleared, because heldControl_ is meaningful only after a stop.
    // After a mere hit on the policeman, canControl must not be overwritten with an old value.
    const bool wasStopped = stopped_;
    stopped_ = false;
    pendingFine_ = 0;
    if (dt::VehicleController* car = car_.get()) {
        dt::VehicleInput input = car->input();
        input.brake = 0.0f;
        input.handbrake = 0.0f;
        car->SetInput(input);
        if (wasStopped) car->canControl = heldControl_;
    }
    if (PoliceUI* panel = ui.get()) panel->HideStopPanel();
    if (Policeman* man = policeman.get()) man->OnReleased();
    if (Horn* horn = policeHorn.get()) horn->Stop();
}

void PolicePost::MoveCarToThePoliceStation() {
    GlobalEvents::OnRestartPressed();
}

// ---- the control zone

void PolicePostTrigger::OnCreate() {
    ColliderTrigger::OnCreate();
    post = gameObject()->GetComponentInParent<PolicePost>(true);
    if (!post) dt::Log::Warning("PolicePostTrigger " + gameObject()->name() + ": no police post above it");
}

void PolicePostTrigger::OnTriggerEnter(dt::Collider& other) {
    ColliderTrigger::OnTriggerEnter(other);
    // CountedCar returns null for colliders that do not count, and OnControlZone ignores null, so
    // no filter is needed here.
    if (PolicePost* p = post.get()) p->OnControlZone(p->CountedCar(other), +1);
}

void PolicePostTrigger::OnTriggerExit(dt::Collider& other) {
    ColliderTrigger::OnTriggerExit(other);
    if (PolicePost* p = post.get()) p->OnControlZone(p->CountedCar(other), -1);
}

// ---- the policeman

void Policeman::OnCreate() {
    animator = gameObject()->GetComponentInChildren<dt::Animator>(true);
    post_ = gameObject()->GetComponentInParent<PolicePost>(true);
    // Must follow the animator search, as SetStage does nothing without an animator.
    SetStage(defaultStage);
}

void Policeman::SetStage(int stage) {
    if (dt::Animator* a = animator.get()) a->SetInteger(dt::Animator::Hash(kStageParameter), stage);
}

void Policeman::OnCaughtCriminal() {
    SetStage(caughtStage);
}
void Policeman::OnReleased() {
    SetStage(defaultStage);
}

PolicePost* Policeman::post() const {
    return dt::ComponentCast<PolicePost>(post_.get());
}

void Policeman::Hit(Weapon*, dt::GameObject*) {
    // Neither the weapon nor the hitter is examined, so any strike counts; OnPolicemanHit ignores
    // repeats while a fine is pending.
    if (PolicePost* p = post()) p->OnPolicemanHit();
}

}  // namespace drivetown
