#pragma once
// Pedestrians. A CivilianController (a city-life controller) puts a pooled
// pedestrian on each sidewalk point (CivilianPoint) that comes into view; a
// Civilian then drives itself: every half second, while its agent is on the
// navigation mesh, it picks a new destination when it has arrived (within
// `updateDestinationDistance`), has no path, is stopped or its path is stale:
// a sidewalk point chosen uniformly among those in a sphere of
// `nextPointMaxDistance` centred as far ahead of it (its own place when there
// is none). Off the mesh its agent is switched off until a later check finds
// it on the mesh again.
//
// Knocked down: a contact above IMPULSE_TO_KNOCK_OUT with a car (a vehicle or
// a traffic car) moving at KNOCKING_SPEED or more (not a parked car or a wall
// walked into, nor a trailer shoved along) while up raises
// GlobalEvents::OnCivilianDead (the pedestrian and what hit it) and lays it
// down (agent and collider off, the animator's "stage" -1, a die sound); it
// gets up (Reset) after MAX_KNOCK_OUT_TIME x min(impulse / IMPULSE_TO_DIE, 1)
// seconds, or never, until reused, when the impulse reaches IMPULSE_TO_DIE and
// it is not `alwaysAllive`. A weapon's strike lays it down for
// MAX_KNOCK_OUT_TIME seconds and raises no event. On an off-mesh link its
// agent walks at half its speed; the animator's "speed" is the agent's speed
// as a share of its top speed (halved on a link).
#include <vector>

#include "city/life/BaseCityLifeController.h"
#include "core/behaviours/Points.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "vehicle/weapons/Hittable.h"

namespace drivetown {

// A sidewalk point; the city-life sensor sees its trigger sphere.
class CivilianPoint final : public dt::Component {
public:
    static constexpr float kTriggerRadius = 0.3f;
    void OnCreate() override;
};

class Civilian final : public dt::Component, public Hittable {
public:
    static constexpr float OFF_MESH_LINK_SPEED_MULTIPLIER = 0.5f;
    static constexpr float IMPULSE_TO_DIE = 2000.0f;
    static constexpr float IMPULSE_TO_KNOCK_OUT = 100.0f;
    static constexpr float KNOCKING_SPEED = 1.0f;  // m/s; a contact with a slower body knocks nobody down
    static constexpr float MAX_KNOCK_OUT_TIME = 30.0f;
    static constexpr float DESTINATION_UPDATE_TIME = 0.5f;
    static constexpr std::uint32_t SpeedHash = dt::Animator::Hash("speed");
    static constexpr std::uint32_t StageHash = dt::Animator::Hash("stage");

    dt::Ref<dt::NavMeshAgent> agent;
    float updateDestinationDistance = 1.0f;
    float nextPointMaxDistance = 50.0f;
    unsigned pointMask = 0;
    bool logCollisions = false;
    bool alwaysAllive = true;
    float volume = 0.5f;
    std::vector<dt::AudioClipPtr> dieSounds;
    float agentDefaultSpeed = 0.0f;
    dt::Ref<dt::Animator> animator;
    dt::Ref<dt::Collider> collider;
    dt::Ref<dt::AudioSource> dieAudio;
    bool wasOnNavMeshLink = false;

    bool IsKnockedOut() const { return knockedOut_; }
    // The agent's speed as a share of its top speed, halved on an off-mesh link.
    float speed() const;
    // Destinations set since creation.
    int destinationsChosen() const { return destinations_; }

    void Reset();
    void Knockout();
    void Hit(Weapon* weapon, dt::GameObject* hitter) override;
    // What a contact of impulse `impulse` with `attacker` does (the contact's handler).
    void Impact(float impulse, dt::GameObject* attacker);
    // Picks the next destination now (what the routine does); false off the mesh.
    bool UpdateDestination();

    void OnCreate() override;
    void OnEnable() override;
    void OnLateFrame() override;
    void OnContactEnter(const dt::Contact& contact) override;

private:
    dt::Routine Destinations();
    dt::Routine GetUpAfter(float seconds);
    void SetBodyOn(bool on);
    // Switches the agent off while it is not on the mesh; true when it is on.
    bool KeepAgentOnMesh();

    bool knockedOut_ = false;
    int destinations_ = 0;
    dt::RoutineHandle destinationRoutine_{};
    // The query buffer, one for all pedestrians (main thread only): it starts
    // at 32 and doubles whenever a query fills it, so it grows once, not once
    // per pooled pedestrian.
    static std::vector<dt::Collider*>& PointBuffer();
};

class CivilianController final : public BaseCityLifeController {
public:
    // Optional: each point here gets a 0.1 m trigger sphere as the controller is made.
    dt::Ref<Points> points;

    void OnCreate() override;
    void OnEntityCreated(dt::GameObject&, dt::Collider&) override {}
    void OnDestroyEntity(dt::GameObject&, dt::Collider&) override {}
};

}  // namespace drivetown
