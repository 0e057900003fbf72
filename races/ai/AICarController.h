#pragma once
// AICarController: drives a car of the vehicle package without a player.
// A navigation agent on a child object "Navigator", kept at the car's front
// axle, plans the way to the waypoint the car heads for (or to a chased
// target); the driver turns the agent's desired direction into steering,
// gas and brake and hands them to the car through its input record, as the
// player's controls do (the handbrake is left as the race holds it). It slows
// in corners and in brake zones, sweeps two rays from the sides towards the
// front to steer around obstacles, backs up when stuck, and counts the
// waypoints passed and the completed circuits of the path. With ControlCar
// off it only counts (how a race follows the player's own car).
//
// When it runs: physics step (FixedStepOrder::DriverInput, before the car
// reads its inputs) — navigation, inputs, the stuck timer on the step's
// length; frame — the navigator back to the front axle and the obstacle
// sweep; the crowd moves the agent at the start of each frame.
//
// Sound behaviour where the arithmetic has no answer: a brake zone with a
// target of 0 (or below) stops the car (full brake, no gas; at a stand the
// handbrake holds it, as the brake pedal would back it up, and it does not
// count as stuck there), an agent speed,
// a speed cap or ray lengths of 0 give no steering, gas or ray share rather
// than a division by 0, so no input is ever NaN. A waypoint counts as passed
// only on the path planned to it: not while that path is pending, and not on
// what is left of the path to the waypoint before.
//
// Limits: the rays see colliders on obstacleLayers other than the car's own;
// a car off the navigation mesh heads straight for its goal until it is back on.
#include <cstdint>

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleAI.h"
#include "platform/vehicle/VehicleController.h"

namespace dt {
class Collider;
}  // namespace dt

namespace drivetown {

class AICarController : public dt::VehicleAIController {
public:
    enum class AIType { FollowWaypoints = 0, ChasePlayer = 1 };

    // Found on creation when not set.
    dt::Ref<dt::VehicleController> carController;
    dt::Ref<dt::Rigidbody> rigid;
    dt::Ref<dt::Transform> targetChase;
    AIType _AIType = AIType::FollowWaypoints;

    int forwardRayWidth = 20;  // ray length ahead, metres
    int sideRayWidth = 10;     // ray length at the sides, metres
    float raySpeed = 1.0f;     // sweeps per second, more at speed
    float inputInTurn = 0.9f;  // least gas while turning
    float resetTime = 0.0f;    // seconds stuck
    float steerInput = 0.0f;
    float gasInput = 0.0f;
    float brakeInput = 0.0f;
    bool limitSpeed = false;
    float maximumSpeed = 100.0f;  // km/h
    float maximumSpeedInBrakeZone = 0.0f;
    bool inBrakeZone = false;
    bool ignoreWaypointNow = false;  // steer straight while driving forward
    float steerInputOffset = 0.0f;   // from the obstacle rays
    float rayAngleDot = 0.0f;        // sweep phase, 0..1
    float dynamicRayWidth = 0.0f;
    dt::Vec3 rayPosition{0.0f};
    dt::Vec3 forward{0.0f, 0.0f, 1.0f};
    dt::Vec3 up{0.0f, 1.0f, 0.0f};

    // Stuck this long (s) at low speed: back up; at kForwardAgainTime, or at kUnstuckSpeed, forward again.
    static constexpr float kBackUpTime = 2.0f;
    static constexpr float kForwardAgainTime = 4.0f;
    static constexpr float kStuckSpeed = 5.0f;     // km/h
    static constexpr float kUnstuckSpeed = 20.0f;  // km/h
    // Below this a braking driver holds the car on the handbrake instead (km/h).
    static constexpr float kHoldSpeed = 3.0f;
    // Another car closer ahead than this many seconds of travel plus the margin (m): off the gas;
    // at half of it, on the brake.
    static constexpr float kFollowSeconds = 0.8f;
    static constexpr float kFollowMargin = 3.0f;
    static constexpr float kFollowLeastSpeed = 1.0f;  // m/s the car ahead must drive on at
    // A car standing closer ahead than this (m) is driven round at no more than kCrawlSpeed (km/h).
    static constexpr float kCrawlDistance = 8.0f;
    static constexpr float kCrawlSpeed = 12.0f;
    // Physics steps between two looks for cars ahead.
    static constexpr int kFollowCheckSteps = 4;
    // A car that has moved less than this (m) over a whole try at backing up is hung up on
    // something and is put back on its path at the waypoint it passed last, this high (m).
    static constexpr float kHungDistance = 1.5f;
    static constexpr float kPutBackHeight = 0.3f;
    // The obstacle rays steer the car aside only while the road reaches this far (m) beside and
    // ahead of its centre.
    static constexpr float kSideRoom = 2.0f;
    // Outside brake zones, the steering brakes at speed only beyond this share of full lock.
    static constexpr float kSteerBrakeFrom = 0.0f;
    // Times it was put back on its path.
    int putBack = 0;

    // Let go at the start: the race released the handbrake and startDelay has passed.
    bool started() const { return started_; }
    // Backing up after being stuck (the car's direction is set to match).
    bool backingUp() const { return backingUp_; }
    dt::NavMeshAgent* navigator() const override { return navigator_.get(); }
    dt::Transform* navigatorTransform() const;

    dt::FixedStepOrder fixedStepOrder() const override { return dt::FixedStepOrder::DriverInput; }
    void OnCreate() override;
    void OnFixedStep() override;
    void OnFrame() override;
    void OnTriggerEnter(dt::Collider& other) override;
    void OnTriggerExit(dt::Collider& other) override;

private:
    // False (logged, and this component disabled) when the mode lacks what it follows.
    bool CheckTargets();
    void Navigate(float v);
    void FeedCar(float v, float dt);
    void CheckStuck(float v, float dt);
    // True while it holds the car for its startDelay after the race let go of the handbrake.
    bool HoldAtStart(float dt);
    dt::Vec3 Goal() const;
    void PutBackOnPath();
    // The waypoint it heads for is passed: on to the next, round to 0 (a lap) after the last.
    void PassWaypoint();
    // Off the mesh: within passDistance of the waypoint, or past it along the path's way to it.
    bool PassedOffMesh(const dt::Vec3& at) const;
    // Metres to the nearest other car straight ahead (three rays within 8 degrees) that drives on
    // slower than this one, or -1; `standing` (when given) gets the metres to one standing within
    // kCrawlDistance, or stays -1.
    float CarAheadGap(float* standing = nullptr) const;
    // True when the agent's areas reach kSideRoom to that side (+1 right, -1 left) of the car.
    bool RoomToSide(float side) const;

    dt::Ref<dt::NavMeshAgent> navigator_;
    int plannedWaypoint_ = -1;  // the waypoint the agent's path was last asked for
    bool planned_ = false;
    // The driver's own way: the car's measured direction flickers while it pushes against a wall.
    bool backingUp_ = false;
    bool holding_ = false;
    bool started_ = false;
    int followCheckIn_ = 0;  // steps to the next look for cars ahead
    float aheadGap_ = -1.0f;
    float standingGap_ = -1.0f;
    float startWait_ = -1.0f;  // seconds since the race let go; below 0 while it holds
    dt::Vec3 stuckAt_{
        0.0f};  // where the stuck timer began  // the handbrake is this driver's, holding the car at a stand
};

}  // namespace drivetown
