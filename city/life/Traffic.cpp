/*
 * Drives traffic cars from road point to road point on the navigation mesh. TrafficController
 * gives a new car its road point, heading and top speed. The car's Destinations routine then sets
 * the agent's targets and measures obstacles into `stoppingSpeed`, which OnLateFrame combines with
 * the steering to set the agent's speed before it updates wheels, chassis, animator and engine
 * sound. A hard enough Hit sets `destroyed_` and stops the routine; OnLateFrame then brakes the
 * car to a halt, and ComeBack calls Reset to put it back on the road.
 */
#include "city/life/Traffic.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/events/GlobalEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

namespace {

constexpr std::uint32_t kSpeedHash = dt::Animator::Hash("speed");

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// ---- TrafficRoadPoint

void TrafficRoadPoint::OnCreate() {
    auto* sphere = gameObject()->AddComponent<dt::SphereCollider>();
    sphere->SetRadius(kTriggerRadius);
    sphere->SetTrigger(true);
}

// Picks evenly among the live links by counting them first, then walking to the chosen one. With
// links A, empty, B there are two live; a pick of 1 passes A, skips the empty slot without
// counting it, and returns B. No live link gives null, a dead end.
TrafficRoadPoint* TrafficRoadPoint::GetNextPoint() const {
    int live = 0;
    for (const auto& p : nextPoints)
        if (p) ++live;
    if (live == 0) return nullptr;
    int pick = dt::Random::Shared().Int(0, live);
    for (const auto& p : nextPoints)
        if (p && pick-- == 0) return p.get();
    return nullptr;
}

// ---- TrafficCarWheel

void TrafficCarWheel::OnCreate() {
    if (!r) r = dt::Ref<dt::MeshRenderer>(gameObject()->GetComponentInChildren<dt::MeshRenderer>(true));
}

bool TrafficCarWheel::IsVisible() const {
    const dt::MeshRenderer* renderer = r.get();
    // A wheel without a renderer counts as visible, so it is still turned.
    return !renderer || renderer->isVisible();
}

// ---- TrafficCar

float TrafficCar::speed() const {
    const dt::NavMeshAgent* a = agent.get();
    // Written as a negated test so that a NaN top speed also gives 0 instead of spreading through
    // the division.
    if (!a || !(maxCarSpeed > 0.0f)) return 0.0f;
    return glm::length(a->velocity()) / maxCarSpeed;
}

void TrafficCar::JitterMaxSpeed(float jitter) {
    // The floor keeps the top speed above zero for a slow base, since speed() divides by it. The
    // agent is not told here; OnLateFrame passes the new value on.
    maxCarSpeed = std::max(kMinCarSpeed, baseMaxCarSpeed_ + jitter);
}

void TrafficCar::OnCreate() {
    // The negated comparison catches NaN along with zero and negative speeds; the second test
    // catches infinity. It must run before the base is stored, or each later jitter would start
    // from the bad value.
    if (!(maxCarSpeed > 0.0f) || !std::isfinite(maxCarSpeed)) {
        dt::Log::Warning("TrafficCar [" + gameObject()->name() + "]: a top speed of " +
                         dt::FormatText("{0}", maxCarSpeed) + " is refused; " +
                         dt::FormatText("{0}", kMinCarSpeed) + " m/s");
        maxCarSpeed = kMinCarSpeed;
    }
    baseMaxCarSpeed_ = maxCarSpeed;
    agent = dt::Ref<dt::NavMeshAgent>(gameObject()->GetComponent<dt::NavMeshAgent>());
    obstacle = dt::Ref<dt::NavMeshObstacle>(gameObject()->GetComponent<dt::NavMeshObstacle>());
    animator = dt::Ref<dt::Animator>(gameObject()->GetComponentInChildren<dt::Animator>(true));
    if (dt::Transform* body = chassis.get()) {
        renderer =
            dt::Ref<dt::MeshRenderer>(body->gameObject()->GetComponentInChildren<dt::MeshRenderer>(true));
        // The chassis's place in the prefab is kept as its rest position; CorrectChassis steers
        // back to its x and z and measures height from its y.
        chassisOriginPosition_ = chassisPosition_ = body->localPosition();
    }
    for (TrafficCarWheel* wheel : gameObject()->GetComponentsInChildren<TrafficCarWheel>(true))
        wheels.emplace_back(wheel);

    dt::AudioSource* engine = soundConfig.source.get();
    if (!engine) {
        dt::GameObject* sound = dt::GameObject::Create("Sound", transform());
        sound->transform()->SetLocalPosition(dt::Vec3(0.0f));
        engine = sound->AddComponent<dt::AudioSource>();
        engine->maxDistance = 40.0f;
        engine->minDistance = 0.5f;
        soundConfig.source = dt::Ref<dt::AudioSource>(engine);
    }
    // These settings apply to a source given in the config as well as to one made above. The
    // volume starts at zero and OnLateFrame fades it in.
    engine->spatialBlend = 1.0f;
    engine->loop = true;
    engine->volume = 0.0f;
    engine->pitch = 1.0f;
    engine->SetClip(soundConfig.clip);

    dt::GameObject* hornObject = dt::GameObject::Create("Horn", transform());
    hornObject->transform()->SetLocalPosition(dt::Vec3(0.0f));
    auto* hornSource = hornObject->AddComponent<dt::AudioSource>();
    hornSource->playOnCreation = false;
    hornSource->maxDistance = 40.0f;
    hornSource->minDistance = 0.3f;
    hornSource->spatialBlend = 1.0f;
    hornSource->volume = 1.0f;
    hornSource->loop = false;
    hornSource->SetClip(hornClip);
    horn = dt::Ref<Horn>(hornObject->AddComponent<Horn>());

    if (dt::NavMeshAgent* a = agent.get()) a->SetSpeed(maxCarSpeed);
}

void TrafficCar::OnEnable() {
    Reset();
}

void TrafficCar::OnDisable() {
    if (dt::AudioSource* engine = soundConfig.source.get()) engine->Stop();
    if (Horn* h = horn.get()) h->Stop();
    // Also ends a pending ComeBack, so a car put away while destroyed is restored by OnEnable
    // instead.
    StopAllRoutines();
}

// Agent and obstacle are switched as opposites: a car whose agent is off stands as a carving
// obstacle, and one that drives has its obstacle off.
void TrafficCar::SetAgentOn(bool on) {
    if (dt::NavMeshAgent* a = agent.get()) a->SetEnabled(on);
    if (dt::NavMeshObstacle* o = obstacle.get()) {
        o->SetCarving(true);
        o->SetEnabled(!on);
    }
}

void TrafficCar::Reset() {
    destroyed_ = false;
    SetAgentOn(true);
    if (dt::AudioSource* engine = soundConfig.source.get()) engine->Play();
    stoppingSpeed = 0.0f;
    // Stops just the destination loop. ComeBack calls Reset from inside its own routine, so
    // stopping them all here would include the caller.
    StopRoutine(destinations_);
    destinations_ = StartRoutine(Destinations());
}

// Moves the current road point on first and then drives to it, so after the call CurrentRoadPoint
// is the target. At a dead end it becomes null and the car is sent to its own position; later
// calls keep it there until a new road point is set.
void TrafficCar::UpdateDestination() {
    dt::NavMeshAgent* a = agent.get();
    if (!a || !a->isOnNavMesh()) return;
    if (TrafficRoadPoint* current = CurrentRoadPoint()) SetCurrentRoadPoint(current->GetNextPoint());
    TrafficRoadPoint* target = CurrentRoadPoint();
    a->SetDestination(target ? target->transform()->position() : transform()->position());
}

bool TrafficCar::BodyVisible() const {
    const dt::MeshRenderer* body = renderer.get();
    return !body || body->isVisible();
}

void TrafficCar::CheckObstacle() {
    // Cleared first, so a road that has become free releases the brake, as does a car going out of
    // view. With a top speed of 10, a ray of 8 and a hit at 2, the amount taken off is 10 x (1 -
    // 0.25) = 7.5, leaving 2.5 on a straight.
    stoppingSpeed = 0.0f;
    if (!BodyVisible() || !(rayWidth > 0.0f)) return;
    const dt::NavMeshAgent* a = agent.get();
    const float lift = a ? a->height() * 0.5f : 0.0f;
    const dt::Vec3 origin = transform()->position() + transform()->up() * lift;
    dt::RaycastHit hit;
    // The nearer the obstacle, the more of the top speed is taken off: none at the
    // ray's end, all of it at the obstacle.
    if (dt::Physics::Raycast(origin, transform()->forward(), rayWidth, collisionMask, hit))
        stoppingSpeed = maxCarSpeed * (1.0f - std::clamp(hit.distance / rayWidth, 0.0f, 1.0f));
}

dt::Routine TrafficCar::Destinations() {
    co_await dt::NextFrame();
    dt::NavMeshAgent* a = agent.get();
    if (a && a->isOnNavMesh())
        UpdateDestination();
    else
        SetAgentOn(false);
    for (;;) {
        CheckObstacle();
        co_await dt::WaitSeconds(UPDATE_TIME);
        a = agent.get();
        // Without an agent the loop still goes round, so the obstacle check goes on.
        if (!a) continue;
        if (!a->enabled()) {
            // Switched on now and asked for its state at the next pass, half of the work being
            // left for when the agent has had time to settle.
            SetAgentOn(true);
        } else if (a->isOnNavMesh() &&
                   ((!a->pathPending() && a->remainingDistance() <= updateDestinationDistance) ||
                    !a->hasPath() || a->isStopped() || a->isPathStale())) {
            UpdateDestination();
        }
    }
}

void TrafficCar::OnLateFrame() {
    const float dt = dt::Time::deltaTime();
    currentDotSpeed = speed();
    // The remainder keeps the angle within one turn, so it does not grow until a float loses its
    // fine steps.
    wheelRotation = std::fmod(wheelRotation + currentDotSpeed * maxCarSpeed, 360.0f);

    dt::NavMeshAgent* a = agent.get();
    // A car standing still steers straight (its velocity has no direction to steer along).
    float angle = 90.0f;
    if (a) {
        const dt::Vec3 velocity = a->velocity();
        const dt::Vec3 right = transform()->right();
        const float lengths = glm::length(velocity) * glm::length(right);
        if (glm::length(velocity) >= 0.00001f && lengths >= 1e-15f)
            angle = glm::degrees(std::acos(std::clamp(glm::dot(velocity, right) / lengths, -1.0f, 1.0f)));
    }
    // The angle to the car's right is 90 when it goes straight. Drifting 10 degrees to the right
    // makes it 80, so the target is -10 x 2.5 = -25, before the clamp; TurnWheels flips the sign
    // for the wheels.
    const float target = std::clamp((angle - 90.0f) * 2.5f, -maxSteerAngle, maxSteerAngle);
    // Closes a share of the gap each frame, a tenth at 0.02 s. The clamp makes a frame of 0.2 s or
    // longer land on the target instead of overshooting it.
    steeringAngle += (target - steeringAngle) * Clamp01(dt * 5.0f);
    // Runs from 1 with straight wheels to 0.5 at full lock. It is squared for the speed below, so
    // a car at full lock is held to a quarter of its top speed; a steering limit of zero would
    // divide by zero and gives 1.
    dot = maxSteerAngle > 0.0f ? (2.0f * maxSteerAngle - std::fabs(steeringAngle)) / (2.0f * maxSteerAngle)
                               : 1.0f;

    if (a && a->enabled()) {
        float agentSpeed = a->speed();
        if (!destroyed_) {
            agentSpeed = dot * dot * maxCarSpeed;
        } else if (agentSpeed > 0.01f) {
            // A destroyed car loses a share of its remaining speed each frame. That alone would
            // approach zero without reaching it, so at 0.01 the branch below turns the car into an
            // obstacle.
            agentSpeed += (0.0f - agentSpeed) * Clamp01(dt * a->acceleration());
        } else {
            SetAgentOn(false);
        }
        // An obstacle nearer than the ray's length slows the car; it never backs it.
        a->SetSpeed(std::max(0.0f, agentSpeed - stoppingSpeed));
    }

    // Steering and speed above are worked out for hidden cars too; what follows here for wheels,
    // chassis and animator is skipped for them.
    const bool visible = BodyVisible();
    if (visible) {
        TurnWheels();
        if (correctChassisPosition) CorrectChassis(dt);
    }
    if (dt::Animator* anim = animator.get(); anim && visible) anim->SetFloat(kSpeedHash, currentDotSpeed);

    if (dt::AudioSource* engine = soundConfig.source.get()) {
        const float k = Clamp01(dt * 10.0f);
        // Held to 0..1 so a car briefly above its top speed stays within the configured range.
        // With volumes 0.2 and 1.0, half speed aims at 0.6.
        const float share = Clamp01(currentDotSpeed);
        const SoundConfig& c = soundConfig;
        engine->volume += k * (c.minVolume + (c.maxVolume - c.minVolume) * share - engine->volume);
        engine->pitch += k * (c.minPitch + (c.maxPitch - c.minPitch) * share - engine->pitch);
    }
}

void TrafficCar::TurnWheels() {
    for (const auto& ref : wheels) {
        TrafficCarWheel* wheel = ref.get();
        if (!wheel || !wheel->IsVisible()) continue;
        const float steer = wheel->applySteering ? wheel->steeringModifyer * -steeringAngle : 0.0f;
        // Set from the car's shared angles instead of being added up per wheel, so a wheel coming
        // back into view is at once in step with the others.
        wheel->transform()->SetLocalEulerAngles(dt::Vec3(wheelRotation, steer, 0.0f));
    }
}

void TrafficCar::CorrectChassis(float dt) {
    dt::Transform* body = chassis.get();
    if (!body) return;
    dt::RaycastHit hit;
    // Starts a metre above the chassis and runs two metres down, so it finds road from one metre
    // above to one metre below it.
    const dt::Vec3 from = body->position() + dt::Vec3(0.0f, 1.0f, 0.0f);
    if (dt::Physics::Raycast(from, dt::Vec3(0.0f, -1.0f, 0.0f), 2.0f, roadMask, hit))
        chassisPosition_.y = chassisOriginPosition_.y - (body->position().y - hit.point.y);
    // When the ray finds no road, the height from the last hit is kept and the chassis does not
    // jump.
    const dt::Vec3 goal(chassisOriginPosition_.x, chassisPosition_.y, chassisOriginPosition_.z);
    body->SetLocalPosition(body->localPosition() + (goal - body->localPosition()) * Clamp01(dt * 10.0f));
}

void TrafficCar::OnContactEnter(const dt::Contact& contact) {
    Hit(contact.impulseMagnitude, contact.otherObject);
}

void TrafficCar::Hit(float impulse, dt::GameObject* attacker) {
    if (logCollisions)
        dt::Log::Info("Collision with [" + (attacker ? attacker->name().substr(0, 100) : std::string("?")) +
                      "] - " + dt::FormatText("{0}", impulse));
    // A car already destroyed is not reported again by the next contacts of the same crash.
    if (impulse > IMPULSE_TO_DESTROY && !destroyed_) {
        GlobalEvents::OnTrafficCarDestroyed(gameObject(), attacker);
        destroyed_ = true;
        // Must come before ComeBack and the honk below are started, as it would end them as well.
        StopAllRoutines();
        // The handle's routine has just been stopped, so it is cleared before Reset next uses it.
        destinations_ = {};
        StartRoutine(ComeBack());
    }
    // Tested apart from the destruction, so a lighter bump, or a further one to a destroyed car,
    // can still sound the horn.
    if (impulse > IMPULSE_TO_HORN) StartRoutine(Honk(1.0f + dt::Random::Shared().Float(0.0f, 1.0f), 1));
}

dt::Routine TrafficCar::ComeBack() {
    co_await dt::WaitSeconds(TIME_TO_RESET_CAR);
    Reset();
}

dt::Routine TrafficCar::Honk(float seconds, int count) {
    co_await dt::NextFrame();
    for (int i = 0; i < count; ++i) {
        if (Horn* h = horn.get()) h->Play();
        // The random part spans the whole length both ways: for 1.5 seconds the horn sounds
        // between 0 and 3.
        co_await dt::WaitSeconds(seconds + dt::Random::Shared().Float(-seconds, seconds));
        if (Horn* h = horn.get()) h->Stop();
        co_await dt::WaitSeconds(kHornPause);
    }
}

// ---- TrafficController

void TrafficController::OnEntityCreated(dt::GameObject& entity, dt::Collider& collider) {
    auto* car = entity.GetComponent<TrafficCar>();
    if (!car) {
        dt::Log::Warning("TrafficController [" + gameObject()->name() + "]: the entity " +
                         entity.name().substr(0, 100) + " has no TrafficCar");
        return;
    }
    auto* point = collider.gameObject()->GetComponent<TrafficRoadPoint>();
    TrafficRoadPoint* next = point ? point->GetNextPoint() : nullptr;
    // Set even when it is null, so a reused car does not keep the road point of its last trip.
    car->SetCurrentRoadPoint(next);
    if (next) {
        dt::Vec3 towards = next->transform()->position();
        // Levelled to the car's own height so it turns without tilting. The distance test then
        // skips a target at the same spot, which gives no direction to face.
        towards.y = entity.transform()->position().y;
        if (glm::distance(towards, entity.transform()->position()) > 1e-4f)
            entity.transform()->LookAt(towards);
    }
    // From the car's own base each time: reuse never drifts it.
    car->JitterMaxSpeed(dt::Random::Shared().Float(-1.0f, 1.0f));
}

}  // namespace drivetown
