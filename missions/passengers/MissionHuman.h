#pragma once
// MissionHuman: a character of a mission (a passenger, a victim, a bandit):
// its pose by the animator's integer "stage" (-1 dead, 0 idle, 2 seated,
// 3 angry, 5 greeting), killed by a hit while `hittable`, and walking to a
// point with a navigation agent while `walkable`, its walk cycle following
// the agent's speed through the animator's float "speed".
//
// Where no navigation mesh reaches the character (or the point), it walks
// straight at `walkSpeed`, so a passenger still reaches a car parked off the
// mesh. Reset puts it back where it stood when it was first set up.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/nav/NavMeshAgent.h"
#include "vehicle/weapons/Hittable.h"

namespace drivetown {

// A strike of the walking player's weapon on the character's body hits it
// (only the blow counts, not the weapon).
class MissionHuman : public dt::Component, public Hittable {
public:
    using HumanDelegate = dt::Notification<MissionHuman*>;
    static constexpr float kDestinationUpdateWait = 0.1f;
    static constexpr std::uint32_t SpeedHash = dt::Animator::Hash("speed");
    static constexpr std::uint32_t StageHash = dt::Animator::Hash("stage");
    static constexpr int kDeadStage = -1;
    static constexpr int kSeatedStage = 2;

    int defaultStage = 0;
    bool hittable = false;
    bool walkable = true;
    float walkSpeed = 3.0f;
    std::vector<dt::AudioClipPtr> die;
    dt::Quat originRot{1.0f, 0.0f, 0.0f, 0.0f};
    dt::Vec3 originPos{0.0f};
    HumanDelegate onDead;
    HumanDelegate onReachDestination;
    dt::Ref<dt::Animator> animator;
    dt::Ref<dt::NavMeshAgent> agent;
    dt::Ref<dt::AudioSource> audio;

    bool IsDead() const { return dead_; }
    int stage() const { return stage_; }
    bool walking() const { return walk_.IsRunning(); }

    void Hit(Weapon* weapon, dt::GameObject* hitter) override;
    virtual void Reset();
    void SetStage(int stage);
    // Walks to `position` (world); onReachDestination on arrival. Ignored unless walkable.
    void MoveTo(const dt::Vec3& position);
    // Stops a walk without arriving.
    void StopWalking();

    void OnCreate() override;
    void OnStart() override;

private:
    void Initialize();
    void EnsureAgent();
    dt::Routine Walk(dt::Vec3 target);
    void Arrive();

    bool initialized_ = false;
    bool dead_ = false;
    bool arriving_ = false;
    int stage_ = 0;
    dt::RoutineHandle walk_;
};

}  // namespace drivetown
