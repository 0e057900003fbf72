/*
 * Poses, kills and walks a mission character. MoveTo starts a routine that follows a navigation
 * agent and changes to a straight walk if the agent cannot get there; both routes finish in
 * Arrive, which tells the listeners. Setup is lazy: Initialize runs at the first start, stage
 * change, reset or walk, and records the pose that Reset restores. dead_ follows the stage, so
 * changing the stage is also what kills or revives.
 */
#include "missions/passengers/MissionHuman.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/nav/NavMeshObstacle.h"

namespace drivetown {

namespace {

// How near a straight walk counts as there, metres.
constexpr float kArrivedWithin = 0.1f;
// Updates an agent may take to join the mesh before the walk goes straight.
constexpr int kJoinChecks = 5;

// Length on the ground plane, ignoring height.
float Flat(const dt::Vec3& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

}  // namespace

void MissionHuman::OnCreate() {
    dead_ = false;
}

void MissionHuman::OnStart() {
    if (!initialized_) Initialize();
}

// The origin is taken once, at the first call. Whoever places the character before that call
// decides where Reset returns it.
void MissionHuman::Initialize() {
    initialized_ = true;
    if (!animator) animator = gameObject()->GetComponentInChildren<dt::Animator>(true);
    originRot = transform()->rotation();
    originPos = transform()->position();
    if (!audio) audio = gameObject()->GetComponent<dt::AudioSource>();
    // Without a source of its own the character gets a child one, so the death sound comes from
    // where it stands and fades with distance.
    if (!audio) {
        dt::GameObject* sound = dt::GameObject::Create("Audio", transform());
        auto* source = sound->AddComponent<dt::AudioSource>();
        source->spatialBlend = 1.0f;
        source->volume = 1.0f;
        source->minDistance = 0.5f;
        source->maxDistance = 10.0f;
        source->loop = false;
        source->playOnCreation = false;
        audio = source;
    }
}

// The stage changes before onDead is raised, so listeners already see IsDead() as true. The dead_
// check keeps further blows from raising the event again.
void MissionHuman::Hit(Weapon*, dt::GameObject*) {
    if (!hittable || dead_) return;
    SetStage(kDeadStage);
    StopWalking();
    onDead.Invoke(this);
    if (!die.empty())
        if (dt::AudioSource* source = audio.get())
            source->PlayOneShot(
                die[static_cast<std::size_t>(dt::Random::Shared().Int(0, static_cast<int>(die.size())))]);
}

void MissionHuman::SetStage(int stage) {
    if (!initialized_) Initialize();
    stage_ = stage;
    // A stage other than kDeadStage clears dead_, which is how Reset revives a character whose
    // default stage is not the dead one.
    dead_ = stage == kDeadStage;
    if (dt::Animator* a = animator.get()) a->SetInteger(StageHash, stage);
}

void MissionHuman::Reset() {
    if (!initialized_) Initialize();
    // The walk ends before the pose is restored; otherwise it would carry the character off again
    // from its origin. The parent is not changed here.
    StopWalking();
    SetStage(defaultStage);
    transform()->SetPositionAndRotation(originPos, originRot);
}

// The settings are written only to an agent created here; one that already exists keeps its own.
// The obstacle is off during a walk, so the character does not block its own path, and Arrive
// turns it on again.
void MissionHuman::EnsureAgent() {
    if (!agent) {
        auto* a = gameObject()->AddComponent<dt::NavMeshAgent>();
        a->SetSpeed(walkSpeed);
        a->SetAcceleration(10.0f);
        a->SetAngularSpeed(100.0f);
        a->SetStoppingDistance(0.1f);
        agent = a;
    }
    if (dt::NavMeshObstacle* obstacle = gameObject()->GetComponent<dt::NavMeshObstacle>())
        obstacle->SetEnabled(false);
    agent->SetEnabled(true);
}

void MissionHuman::MoveTo(const dt::Vec3& position) {
    if (!walkable) return;
    if (!initialized_) Initialize();
    // A new walk replaces the old one, so two routines do not move the character at once.
    StopWalking();
    EnsureAgent();
    agent->SetDestination(position);
    walk_ = StartRoutine(Walk(position));
}

void MissionHuman::StopWalking() {
    // From an arrival handler the walk is ending by itself: it is not stopped under its own feet.
    if (!arriving_) StopRoutine(walk_);
    if (dt::Animator* a = animator.get()) a->SetFloat(SpeedHash, 0.0f);
}

// The target is passed by value because the routine outlives the call that started it, and a
// reference could dangle after the first wait.
dt::Routine MissionHuman::Walk(dt::Vec3 target) {
    co_await dt::NextFrame();
    int checks = 0;
    // On the mesh: the agent walks, the animation follows its speed.
    while (dt::NavMeshAgent* a = agent.get()) {
        // Being off the mesh, or having no path and none pending, counts as a failed check. The
        // count is not cleared between checks; the fifth failure, about 0.4 seconds after the
        // first when they come in a row, changes to the straight walk.
        if (!a->isOnNavMesh() || (!a->pathPending() && !a->hasPath())) {
            if (++checks >= kJoinChecks) break;
        } else if (!a->pathPending() && a->remainingDistance() <= a->stoppingDistance()) {
            Arrive();
            co_return;
        } else if (!a->pathPending() && a->isPathPartial() && a->velocity() == dt::Vec3(0.0f)) {
            break;  // stuck at the end of what the mesh reaches
        } else if (dt::Animator* anim = animator.get()) {
            // Scales the animation to the walk: a desired speed of 3 with walkSpeed 3 gives 1, and
            // 0.5 on an off-mesh link. The lower limit of 0.01 avoids dividing by zero.
            const float share = a->isOnOffMeshLink() ? 0.5f : 1.0f;
            anim->SetFloat(SpeedHash, glm::length(a->desiredVelocity()) * share / std::max(walkSpeed, 0.01f));
        }
        co_await dt::WaitSeconds(kDestinationUpdateWait);
    }
    // Off the mesh: straight there, each frame.
    if (dt::NavMeshAgent* a = agent.get()) a->SetEnabled(false);
    if (dt::Animator* anim = animator.get()) anim->SetFloat(SpeedHash, 1.0f);
    for (;;) {
        dt::Vec3 to = target - transform()->position();
        to.y = 0.0f;
        const float distance = Flat(to);
        const float step = walkSpeed * dt::Time::deltaTime();
        // A long frame widens the limit so that the walk cannot overshoot: at speed 3 a 0.1 second
        // frame steps 0.3 metres, so 0.3 counts as there. Past this test distance is above 0.1, so
        // the divisions below are valid.
        if (distance <= std::max(kArrivedWithin, step)) {
            // Only x and z are taken from the target; the character keeps its own height.
            transform()->SetPosition(dt::Vec3(target.x, transform()->position().y, target.z));
            break;
        }
        transform()->SetPosition(transform()->position() + to * (step / distance));
        transform()->SetRotation(dt::LookRotation(to / distance, dt::Vec3(0.0f, 1.0f, 0.0f)));
        co_await dt::NextFrame();
    }
    Arrive();
}

// Agent and obstacle are switched before the event, so a handler may attach the character
// elsewhere. arriving_ is up only during the event and keeps StopWalking from stopping the routine
// that is raising it.
void MissionHuman::Arrive() {
    if (dt::Animator* a = animator.get()) a->SetFloat(SpeedHash, 0.0f);
    if (dt::NavMeshAgent* a = agent.get()) a->SetEnabled(false);
    if (dt::NavMeshObstacle* obstacle = gameObject()->GetComponent<dt::NavMeshObstacle>())
        obstacle->SetEnabled(true);
    arriving_ = true;
    onReachDestination.Invoke(this);
    arriving_ = false;
}

}  // namespace drivetown
