/*
 * Walks pedestrians between sidewalk points and lays them down when they are struck. Enabling one
 * runs Reset, which starts the Destinations routine; that routine picks targets for the agent
 * while OnLateFrame adjusts its speed on links and feeds the animator. Contacts go through
 * OnContactEnter to Impact, and weapon strikes through Hit; both end in Knockout, which stops the
 * routines and sets `knockedOut_`, the flag the other paths test. GetUpAfter leads back to Reset,
 * as does enabling the object again.
 */
#include "city/life/Civilian.h"

#include <algorithm>
#include <string>

#include "city/life/Traffic.h"
#include "core/events/GlobalEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

namespace {
// Names quoted in log lines are cut to this many characters.
constexpr std::size_t kNameChars = 100;
}  // namespace

void CivilianPoint::OnCreate() {
    auto* sphere = gameObject()->AddComponent<dt::SphereCollider>();
    sphere->SetRadius(kTriggerRadius);
    sphere->SetTrigger(true);
}

std::vector<dt::Collider*>& Civilian::PointBuffer() {
    static std::vector<dt::Collider*> buffer(32);
    return buffer;
}

void Civilian::OnCreate() {
    if (!agent) agent = dt::Ref<dt::NavMeshAgent>(gameObject()->GetComponent<dt::NavMeshAgent>());
    if (!animator) animator = dt::Ref<dt::Animator>(gameObject()->GetComponentInChildren<dt::Animator>(true));
    if (!collider) collider = dt::Ref<dt::Collider>(gameObject()->GetComponent<dt::Collider>());
    dt::GameObject* sound = dt::GameObject::Create("DieSound", transform());
    sound->transform()->SetLocalPosition(dt::Vec3(0.0f));
    auto* source = sound->AddComponent<dt::AudioSource>();
    source->spatialBlend = 1.0f;
    source->volume = volume;
    source->minDistance = 0.5f;
    source->maxDistance = 5.0f;
    source->loop = false;
    source->playOnCreation = false;
    dieAudio = dt::Ref<dt::AudioSource>(source);
    // Read here, before OnLateFrame can halve the agent's speed on a link.
    if (const dt::NavMeshAgent* a = agent.get()) agentDefaultSpeed = a->speed();
}

void Civilian::OnEnable() {
    Reset();
}

float Civilian::speed() const {
    const dt::NavMeshAgent* a = agent.get();
    if (!a || a->speed() <= 0.0f) return 0.0f;
    // On a link OnLateFrame has already halved a->speed(), so full pace there still gives a share
    // of 1; the multiplier brings it to 0.5.
    const float share = glm::length(a->velocity()) / a->speed();
    return a->isOnOffMeshLink() ? share * OFF_MESH_LINK_SPEED_MULTIPLIER : share;
}

void Civilian::SetBodyOn(bool on) {
    if (dt::NavMeshAgent* a = agent.get()) a->SetEnabled(on);
    if (dt::Collider* c = collider.get()) c->SetEnabled(on);
}

void Civilian::Reset() {
    knockedOut_ = false;
    // Only the destination routine: getting up runs Reset from a routine of its own.
    StopRoutine(destinationRoutine_);
    if (dt::Animator* a = animator.get(); a && a->HasParameter(StageHash)) a->SetInteger(StageHash, 0);
    SetBodyOn(true);
    // The old routine is stopped above before this one starts, so repeated resets leave one loop
    // running, not several.
    destinationRoutine_ = StartRoutine(Destinations());
}

bool Civilian::KeepAgentOnMesh() {
    dt::NavMeshAgent* a = agent.get();
    if (!a) return false;
    if (a->isOnNavMesh()) return true;
    a->SetEnabled(false);
    return false;
}

dt::Routine Civilian::Destinations() {
    co_await dt::NextFrame();
    if (knockedOut_) co_return;
    KeepAgentOnMesh();
    for (;;) {
        co_await dt::WaitSeconds(DESTINATION_UPDATE_TIME);
        dt::NavMeshAgent* a = agent.get();
        if (!a) co_return;
        if (!a->enabled()) {
            // The crowd takes an agent in at its next update: asked at the next check.
            a->SetEnabled(true);
            continue;
        }
        if (a->isOnNavMesh() && ((!a->pathPending() && a->remainingDistance() <= updateDestinationDistance) ||
                                 !a->hasPath() || a->isStopped() || a->isPathStale()))
            UpdateDestination();
        // UpdateDestination can run just before this test; a pedestrian laid down meanwhile must
        // not have its agent touched again here.
        if (knockedOut_) co_return;
        KeepAgentOnMesh();
    }
}

bool Civilian::UpdateDestination() {
    dt::NavMeshAgent* a = agent.get();
    if (!a || !a->isOnNavMesh()) {
        dt::Log::Error(gameObject()->name().substr(0, kNameChars) + " : Civilian is not in Nav Mesh");
        return false;
    }
    // The sphere's radius equals its distance ahead, so its rear edge passes through the
    // pedestrian. At 50 m it reaches 100 m forward, and points behind are left out.
    const dt::Vec3 center = transform()->position() + transform()->forward() * nextPointMaxDistance;
    std::vector<dt::Collider*>& buffer = PointBuffer();
    int found = 0;
    for (;;) {
        bool full = false;
        found = dt::Physics::OverlapSphere(center, nextPointMaxDistance, buffer, pointMask, &full,
                                           dt::TriggerQuery::Collide);
        if (!full) break;
        // A full buffer may have cut the result short, so it is doubled and the query asked again,
        // 32 then 64, until there is room to spare. Choosing from a cut list would not be uniform.
        buffer.resize(buffer.size() * 2);
    }
    // With no point in reach the pedestrian is sent to where it stands, which counts as arrived,
    // so a later check tries again.
    dt::Vec3 destination = transform()->position();
    if (found > 0) {
        const dt::Collider* chosen = buffer[static_cast<std::size_t>(dt::Random::Shared().Int(0, found))];
        destination = chosen->transform()->position();
    }
    ++destinations_;
    return a->SetDestination(destination);
}

void Civilian::OnLateFrame() {
    if (knockedOut_) return;
    if (dt::NavMeshAgent* a = agent.get()) {
        if (a->isOnOffMeshLink()) {
            // Done on the first frame of a link and computed from the stored default, so the speed
            // is halved once and not again each frame.
            if (!wasOnNavMeshLink) a->SetSpeed(agentDefaultSpeed * OFF_MESH_LINK_SPEED_MULTIPLIER);
            wasOnNavMeshLink = true;
        } else if (wasOnNavMeshLink) {
            a->SetSpeed(agentDefaultSpeed);
            wasOnNavMeshLink = false;
        } else {
            // Off links the default follows the agent, so a speed set elsewhere is what comes back
            // after the next link.
            agentDefaultSpeed = a->speed();
        }
    }
    if (dt::Animator* an = animator.get(); an && an->HasParameter(SpeedHash))
        an->SetFloat(SpeedHash, speed());
}

void Civilian::OnContactEnter(const dt::Contact& contact) {
    // Only a car that moves knocks a pedestrian down: walking into a parked car,
    // a trailer or a wall pushes hard too, but nobody falls over that, nor under
    // a trailer or a prop the pedestrians themselves shove along.
    const dt::Rigidbody* body = contact.otherRigidbody;
    if (!body || glm::length(body->velocity()) < KNOCKING_SPEED) return;
    const dt::GameObject* other = body->gameObject();
    if (!other->GetComponentInParent<dt::VehicleController>() && !other->GetComponentInParent<TrafficCar>())
        return;
    Impact(contact.impulseMagnitude, contact.otherObject);
}

void Civilian::Impact(float impulse, dt::GameObject* attacker) {
    if (logCollisions)
        dt::Log::Info(gameObject()->name().substr(0, kNameChars) + " : Collision with " +
                      (attacker ? attacker->name().substr(0, kNameChars) : std::string("?")) + " [impulse " +
                      std::to_string(impulse) + "]");
    // An impulse of exactly 100 does nothing. One of 500 gives 30 x 500 / 2000 = 7.5 seconds on
    // the ground; one of 2000 or more gives the full 30 with `alwaysAllive`, and no getting up by
    // itself without it.
    if (impulse <= IMPULSE_TO_KNOCK_OUT || knockedOut_) return;
    GlobalEvents::OnCivilianDead(gameObject(), attacker);
    // Comes before GetUpAfter is started, because Knockout stops the object's routines and would
    // end that one too.
    Knockout();
    if (impulse < IMPULSE_TO_DIE || alwaysAllive)
        StartRoutine(GetUpAfter(MAX_KNOCK_OUT_TIME * std::min(impulse / IMPULSE_TO_DIE, 1.0f)));
}

void Civilian::Knockout() {
    knockedOut_ = true;
    // Ends the destination loop, which would otherwise switch the agent back on at its next check.
    StopAllRoutines();
    if (dt::Animator* a = animator.get(); a && a->HasParameter(StageHash)) a->SetInteger(StageHash, -1);
    SetBodyOn(false);
    if (dt::AudioSource* source = dieAudio.get(); source && !dieSounds.empty()) {
        const auto& clip = dieSounds[static_cast<std::size_t>(
            dt::Random::Shared().Int(0, static_cast<int>(dieSounds.size())))];
        // An empty slot in the list is allowed and simply makes no sound.
        if (clip) source->PlayOneShot(clip);
    }
}

void Civilian::Hit(Weapon*, dt::GameObject*) {
    // A strike on someone already down is ignored, so it neither restarts the wait nor plays a
    // second sound.
    if (knockedOut_ || !isActiveAndEnabled()) return;
    Knockout();
    StartRoutine(GetUpAfter(MAX_KNOCK_OUT_TIME));
}

dt::Routine Civilian::GetUpAfter(float seconds) {
    co_await dt::WaitSeconds(seconds);
    Reset();
}

void CivilianController::OnCreate() {
    BaseCityLifeController::OnCreate();
    const Points* list = points.get();
    if (!list) return;
    // Empty or destroyed references in the list are skipped, and without a list the controller
    // keeps just the base setup.
    for (const dt::Ref<dt::Transform>& point : list->points)
        if (dt::Transform* t = point.get()) {
            auto* sphere = t->gameObject()->AddComponent<dt::SphereCollider>();
            sphere->SetRadius(0.1f);
            sphere->SetTrigger(true);
        }
}

}  // namespace drivetown
