#pragma once
// Traffic: light, non-physical cars driving the road-point graph on the
// navigation mesh. A TrafficController (a city-life controller) puts a car on
// each road point that comes into view and aims it at a random successor;
// the car drives from point to point, choosing a random successor at each.
//
// A TrafficCar slows in curves (its agent's speed falls with the square of
// how far its wheels are turned) and for an obstacle ahead (a ray of
// `rayWidth` three times a second), spins and steers its wheels, keeps its
// body on the road surface, plays its engine louder and higher with speed,
// honks when hit (an impulse above IMPULSE_TO_HORN) and, hit above
// IMPULSE_TO_DESTROY, is reported destroyed once, rolls to a stop and drives
// again TIME_TO_RESET_CAR seconds later. Its agent drives while it is on the
// mesh; off it, the agent is off and the car's obstacle carves the mesh.
//
// Pooled cars come back with a speed jittered from the car's own base speed
// each time, never below kMinCarSpeed. Rays, wheels, the body's height and
// the animator are skipped while the body is not visible (a car without a
// body renderer counts as visible).
//
// Mended: an obstacle takes off the more of the top speed the nearer it is
// (top speed x (1 - hit distance / ray length)); taken as written, the share
// grew with the distance and a car drove into a wall faster as it came nearer.
#include <vector>

#include "city/life/BaseCityLifeController.h"
#include "interaction/devices/Horn.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"

namespace drivetown {

// A point of a lane; the city-life sensor sees its trigger sphere.
class TrafficRoadPoint final : public dt::Component {
public:
    static constexpr float kTriggerRadius = 0.3f;
    std::vector<dt::Ref<TrafficRoadPoint>> nextPoints;

    void OnCreate() override;
    // A successor chosen uniformly at random (gone ones skipped), or none.
    TrafficRoadPoint* GetNextPoint() const;
};

class TrafficCarWheel final : public dt::Component {
public:
    bool applySteering = false;
    float steeringModifyer = 1.0f;  // -1 for a mirrored wheel
    dt::Ref<dt::MeshRenderer> r;

    void OnCreate() override;
    bool IsVisible() const;
};

class TrafficCar final : public dt::Component {
public:
    static constexpr float UPDATE_TIME = 0.33333f;
    static constexpr float IMPULSE_TO_HORN = 500.0f;
    static constexpr float IMPULSE_TO_DESTROY = 4000.0f;
    static constexpr float TIME_TO_RESET_CAR = 20.0f;
    static constexpr float kHornPause = 0.5f;
    // The least top speed a jitter leaves a car (metres per second).
    static constexpr float kMinCarSpeed = 0.5f;

    struct SoundConfig {
        dt::Ref<dt::AudioSource> source;
        dt::AudioClipPtr clip;
        float maxVolume = 1.0f;
        float minVolume = 0.5f;
        float maxPitch = 1.2f;
        float minPitch = 0.7f;
    };

    float updateDestinationDistance = 1.0f;
    dt::Ref<dt::Transform> chassis;
    float maxSteerAngle = 35.0f;
    float maxCarSpeed = 3.0f;
    float currentDotSpeed = 0.0f;
    float rayWidth = 5.0f;
    unsigned collisionMask = 0;
    bool correctChassisPosition = true;
    unsigned roadMask = 0;
    SoundConfig soundConfig;
    dt::AudioClipPtr hornClip;
    bool logCollisions = false;

    float steeringAngle = 0.0f;
    float dot = 1.0f;
    float stoppingSpeed = 0.0f;
    float wheelRotation = 0.0f;

    dt::Ref<dt::NavMeshAgent> agent;
    dt::Ref<dt::NavMeshObstacle> obstacle;
    dt::Ref<dt::Animator> animator;
    dt::Ref<dt::MeshRenderer> renderer;
    dt::Ref<Horn> horn;
    std::vector<dt::Ref<TrafficCarWheel>> wheels;

    TrafficRoadPoint* CurrentRoadPoint() const { return currentRoadPoint_.get(); }
    void SetCurrentRoadPoint(TrafficRoadPoint* point) {
        currentRoadPoint_ = dt::Ref<TrafficRoadPoint>(point);
    }
    bool IsCarDestroyed() const { return destroyed_; }
    // The agent's speed as a share of the top speed.
    float speed() const;
    // The top speed the car was made with, what each trip's jitter starts from.
    float baseMaxCarSpeed() const { return baseMaxCarSpeed_; }
    // A new trip's top speed: the base plus `jitter`, never below kMinCarSpeed.
    void JitterMaxSpeed(float jitter);

    void Reset();
    void UpdateDestination();
    // The ray ahead: sets stoppingSpeed from the nearest hit.
    void CheckObstacle();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;
    void OnContactEnter(const dt::Contact& contact) override;
    // What a hit of impulse `impulse` by `attacker` does (the contact's handler).
    void Hit(float impulse, dt::GameObject* attacker);

private:
    dt::Routine Destinations();
    dt::Routine ComeBack();
    dt::Routine Honk(float seconds, int count);
    bool BodyVisible() const;
    void SetAgentOn(bool on);
    void TurnWheels();
    void CorrectChassis(float dt);

    dt::Ref<TrafficRoadPoint> currentRoadPoint_;
    bool destroyed_ = false;
    float baseMaxCarSpeed_ = 3.0f;
    dt::Vec3 chassisOriginPosition_{0.0f};
    dt::Vec3 chassisPosition_{0.0f};
    dt::RoutineHandle destinations_{};
};

class TrafficController final : public BaseCityLifeController {
public:
    void OnEntityCreated(dt::GameObject& entity, dt::Collider& collider) override;
    void OnDestroyEntity(dt::GameObject&, dt::Collider&) override {}
};

}  // namespace drivetown
