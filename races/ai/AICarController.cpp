#include "races/ai/AICarController.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

namespace {

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The nearest hit along the ray that is not on the car's own body; -1 when none.
float NearestOtherHit(const dt::Vec3& origin, const dt::Vec3& direction, float length, dt::LayerMask layers,
                      const dt::Rigidbody* own, std::vector<dt::RaycastHit>& hits) {
    const int count = dt::Physics::RaycastAll(origin, direction, length, layers, hits);
    for (int i = 0; i < count; ++i)
        if (!own || hits[static_cast<std::size_t>(i)].rigidbody() != own)
            return hits[static_cast<std::size_t>(i)].distance;
    return -1.0f;
}

// Reused by every driver's rays, so a sweep allocates nothing once it has grown.
std::vector<dt::RaycastHit>& RayHits() {
    static std::vector<dt::RaycastHit> hits;
    return hits;
}

}  // namespace

dt::Transform* AICarController::navigatorTransform() const {
    const dt::NavMeshAgent* agent = navigator_.get();
    return agent ? agent->transform() : nullptr;
}

void AICarController::OnCreate() {
    if (!carController)
        carController = dt::Ref<dt::VehicleController>(gameObject()->GetComponent<dt::VehicleController>());
    if (!rigid) rigid = dt::Ref<dt::Rigidbody>(gameObject()->GetComponent<dt::Rigidbody>());
    if (!waypointsContainer)
        waypointsContainer =
            dt::Ref<dt::WaypointsContainer>(dt::GameObject::FindFirst<dt::WaypointsContainer>());
    dt::GameObject* holder = dt::GameObject::Create("Navigator", transform());
    holder->transform()->SetLocalPosition(dt::Vec3(0.0f));
    auto* agent = holder->AddComponent<dt::NavMeshAgent>();
    agent->SetRadius(1.0f);
    agent->SetSpeed(1.0f);
    agent->SetAngularSpeed(1000.0f);
    agent->SetHeight(1.0f);
    agent->SetAvoidancePriority(50);
    // The car turns the body; the agent only rides along at the front axle.
    agent->updateRotation = false;
    navigator_ = dt::Ref<dt::NavMeshAgent>(agent);
}

bool AICarController::CheckTargets() {
    const char* missing = nullptr;
    if (_AIType == AIType::FollowWaypoints) {
        const dt::WaypointsContainer* path = waypointsContainer.get();
        if (!path)
            missing = "Waypoints Container Couldn't Found!";
        else if (path->Count() == 0)
            missing = "Waypoints Container Doesn't Have Any Waypoints!";
    } else if (!targetChase) {
        missing = "Target Chase Couldn't Found!";
    }
    if (!missing) return true;
    dt::Log::Error("AICarController [" + gameObject()->name() + "]: " + missing);
    SetEnabled(false);
    return false;
}

dt::Vec3 AICarController::Goal() const {
    if (_AIType == AIType::ChasePlayer) return targetChase->position();
    return waypointsContainer->At(currentWaypoint);
}

void AICarController::OnFixedStep() {
    dt::VehicleController* car = carController.get();
    if (!car) return;
    car->AIController = ControlCar;
    if (!car->canControl) return;
    // The step's own length: the timers do not depend on how many steps a frame holds.
    const float dt = dt::Time::fixedDeltaTime();
    const float v = car->speed();
    Navigate(v);
    if (!isActiveAndEnabled() || !ControlCar) return;
    if (HoldAtStart(dt)) return;
    FeedCar(v, dt);
    // Held on the grid is not stuck.
    if (started_) CheckStuck(v, dt);
}

void AICarController::Navigate(float v) {
    if (!CheckTargets()) return;
    dt::NavMeshAgent* agent = navigator_.get();
    if (!agent) return;
    const dt::VehicleController& car = *carController;
    const dt::Vec3 goal = Goal();
    const bool follow = _AIType == AIType::FollowWaypoints;

    if (agent->isOnNavMesh()) {
        // A new plan only for a new goal: asking again every step would keep the path pending.
        const bool newGoal = follow ? !planned_ || plannedWaypoint_ != currentWaypoint
                                    : !planned_ || glm::length(goal - agent->destination()) > 1.0f;
        if (newGoal) {
            agent->SetDestination(goal);
            planned_ = true;
            plannedWaypoint_ = currentWaypoint;
        }
    }

    // The agent's wish; straight at the goal while it has none (off the mesh, or planning).
    dt::Vec3 desired = agent->desiredVelocity();
    desired.y = 0.0f;
    if (glm::length(desired) < 1e-3f) {
        dt::Vec3 toGoal = goal - agent->transform()->position();
        toGoal.y = 0.0f;
        if (glm::length(toGoal) > 1e-3f) desired = glm::normalize(toGoal) * agent->speed();
    }
    const dt::Vec3 local = transform()->InverseTransformDirection(desired);
    float s = std::clamp(1.5f * local.x, -1.0f, 1.0f);
    // A goal behind the car: turn round towards its side at full lock.
    if (local.z < 0.0f && std::fabs(local.x) > 1e-4f) s = local.x > 0.0f ? 1.0f : -1.0f;

    steerInput = !backingUp_ ? (ignoreWaypointNow ? 0.0f : s) : -s;

    if (inBrakeZone) {
        const float t = maximumSpeedInBrakeZone;
        if (t > 0.0f) {
            brakeInput = Clamp01((v - t) / t);
            gasInput = car.changingGear() ? 0.0f : 1.0f - Clamp01(v / t);
        } else {
            // A zone that asks for a stop.
            brakeInput = 1.0f;
            gasInput = 0.0f;
        }
    } else {
        // Small corrections on a straight do not brake; full lock brakes hard.
        const float lock =
            std::clamp((std::fabs(steerInput) - kSteerBrakeFrom) / (1.0f - kSteerBrakeFrom), 0.0f, 1.0f);
        brakeInput = v >= 25.0f ? 0.85f * lock : 0.0f;
        const float agentSpeed = agent->speed();
        const float turn = agentSpeed > 0.0f ? std::fabs(s / agentSpeed) : 0.0f;
        if (car.changingGear())
            gasInput = 0.0f;
        else if (v < 10.0f)
            gasInput = 1.0f;
        else
            gasInput = std::max(inputInTurn, std::min(1.0f - turn, 1.0f));
    }

    // A car close ahead: off the gas, and on the brake when closing in, so a pack does not pile up.
    // The rays ahead every few steps only: between them the car moves a few decimetres.
    if (--followCheckIn_ <= 0) {
        followCheckIn_ = kFollowCheckSteps;
        standingGap_ = -1.0f;
        aheadGap_ = CarAheadGap(&standingGap_);
    }
    const float standing = standingGap_;
    const float gap = aheadGap_;
    // A car standing close ahead: round it at a crawl, not into it at speed.
    if (standing >= 0.0f && v > kCrawlSpeed) {
        gasInput = 0.0f;
        brakeInput = std::max(brakeInput, 0.6f);
    }
    if (gap >= 0.0f) {
        const float ms = v / 3.6f;
        if (gap < kFollowSeconds * ms + kFollowMargin) gasInput = 0.0f;
        if (gap < 0.5f * kFollowSeconds * ms + kFollowMargin && v > kHoldSpeed)
            brakeInput = std::max(brakeInput, 0.6f);
    }

    // Only on the path planned to this waypoint, once it has come.
    if (follow && planned_ && plannedWaypoint_ == currentWaypoint && agent->hasPath() &&
        !agent->pathPending() && agent->remainingDistance() < waypointsContainer->passDistance) {
        PassWaypoint();
    } else if (follow && !agent->isOnNavMesh() && PassedOffMesh(agent->transform()->position())) {
        // Off the mesh there is no path to measure: the waypoint is passed when reached or driven
        // past, so a car pushed off the road does not turn round for a waypoint behind it.
        PassWaypoint();
    }
}

bool AICarController::PassedOffMesh(const dt::Vec3& at) const {
    const dt::WaypointsContainer& path = *waypointsContainer;
    const dt::Vec3 goal = path.At(currentWaypoint);
    const dt::Vec3 to(goal.x - at.x, 0.0f, goal.z - at.z);
    if (glm::length(to) < path.passDistance) return true;
    const dt::Vec3 from = path.At(currentWaypoint - 1);
    const dt::Vec3 along(goal.x - from.x, 0.0f, goal.z - from.z);
    return glm::length(along) > 1e-3f && glm::dot(to, along) < 0.0f;
}

void AICarController::PassWaypoint() {
    ++currentWaypoint;
    ++totalWaypointPassed;
    if (currentWaypoint >= waypointsContainer->Count()) {
        currentWaypoint = 0;
        ++lap;
    }
}

float AICarController::CarAheadGap(float* standing) const {
    const dt::Rigidbody* own = rigid.get();
    const dt::Transform* nav = navigatorTransform();
    if (!nav) return -1.0f;
    const dt::Vec3 origin = nav->position() + dt::Vec3(0.0f, 0.5f, 0.0f);
    const dt::Vec3 ahead = transform()->forward();
    const dt::Vec3 upAxis = transform()->up();
    const float reach =
        std::max(kFollowSeconds * carController->speed() / 3.6f + kFollowMargin, kCrawlDistance);
    float nearest = -1.0f;
    for (const float degrees : {-8.0f, 0.0f, 8.0f}) {
        const dt::Vec3 direction = glm::angleAxis(glm::radians(degrees), upAxis) * ahead;
        const int count = dt::Physics::RaycastAll(origin, direction, reach, obstacleLayers, RayHits());
        for (int i = 0; i < count; ++i) {
            const dt::RaycastHit& hit = RayHits()[static_cast<std::size_t>(i)];
            const dt::Rigidbody* body = hit.rigidbody();
            if (!body || body == own) continue;  // only other cars
            // Only one driving on ahead and slower than this car: a standing one is driven round.
            const float theirs = glm::dot(body->velocity(), ahead);
            const float mine = own ? glm::dot(own->velocity(), ahead) : 0.0f;
            if (theirs > kFollowLeastSpeed && theirs < mine && (nearest < 0.0f || hit.distance < nearest))
                nearest = hit.distance;
            else if (standing && std::fabs(theirs) <= kFollowLeastSpeed && hit.distance < kCrawlDistance &&
                     (*standing < 0.0f || hit.distance < *standing))
                *standing = hit.distance;
            break;
        }
    }
    return nearest;
}

void AICarController::FeedCar(float v, float dt) {
    dt::VehicleController& car = *carController;
    dt::VehicleInput in = car.input();  // the handbrake stays as the race holds it
    const bool forwards = !backingUp_;
    float offset = steerInputOffset;
    if (forwards) {
        float gas = gasInput;
        if (limitSpeed)
            gas *= Clamp01(10.0f - 10.0f * (maximumSpeed > 0.0f ? Clamp01(v / maximumSpeed) : 1.0f));
        in.gas = gas;
    } else {
        in.gas = 0.0f;
        // Backing up turns the car the other way round the obstacle.
        offset = -offset;
    }
    const float target = std::clamp(steerInput + offset, -1.0f, 1.0f);
    if (smoothedSteer)
        in.steer += (target - in.steer) * Clamp01(dt * 20.0f);
    else
        in.steer = target;
    // Backing up, the brake pedal drives the reverse gear.
    in.brake = forwards ? brakeInput : gasInput;
    // Braking at a stand would make the automatic gearbox back up: hold the car on the handbrake.
    if (forwards && in.gas < 0.1f && brakeInput > 0.0f && v < kHoldSpeed) {
        in.brake = 0.0f;
        in.handbrake = 1.0f;
        holding_ = true;
    } else if (holding_) {
        in.handbrake = 0.0f;
        holding_ = false;
    }
    car.SetInput(in);
}

bool AICarController::HoldAtStart(float dt) {
    if (started_) return false;
    dt::VehicleController& car = *carController;
    dt::VehicleInput in = car.input();
    if (startWait_ < 0.0f) {
        if (in.handbrake >= 0.5f) return false;  // still the race's: driven as it holds it
        startWait_ = 0.0f;
    }
    startWait_ += dt;
    if (startWait_ <= startDelay) {
        in.gas = 0.0f;
        in.brake = 0.0f;
        in.handbrake = 1.0f;
        car.SetInput(in);
        return true;
    }
    started_ = true;
    in.handbrake = 0.0f;
    car.SetInput(in);
    return false;
}

void AICarController::CheckStuck(float v, float dt) {
    dt::VehicleController& car = *carController;
    const dt::Rigidbody* body = rigid.get();
    const float forwardSpeed = body ? transform()->InverseTransformDirection(body->velocity()).z : 0.0f;
    // Backing up runs the clock too, so a car reversing slowly still tries forward again.
    // A car asked to stand (a brake zone of target 0) is not stuck.
    const bool standing = inBrakeZone && !(maximumSpeedInBrakeZone > 0.0f);
    if (((v <= kStuckSpeed && forwardSpeed < 1.0f) || backingUp_) && !standing) {
        if (resetTime == 0.0f) stuckAt_ = transform()->position();
        resetTime += dt;
    }
    if (resetTime >= kForwardAgainTime || v >= kUnstuckSpeed) {
        // Backing up got it nowhere (hung up on something): back onto the path.
        const bool hung =
            resetTime >= kForwardAgainTime && glm::length(transform()->position() - stuckAt_) < kHungDistance;
        resetTime = 0.0f;
        if (backingUp_) {
            backingUp_ = false;
            car.SetDirection(1);
        }
        if (hung) PutBackOnPath();
    } else if (resetTime >= kBackUpTime && !backingUp_) {
        backingUp_ = true;
        car.SetDirection(-1);
    }
}

void AICarController::PutBackOnPath() {
    const dt::WaypointsContainer* path = waypointsContainer.get();
    if (_AIType != AIType::FollowWaypoints || !path || path->Count() < 2) return;
    // The waypoint passed last, facing the next; when another car stands there, the next ones.
    // Never further back: the counters would count the waypoints between twice, and a car
    // put back across the line a lap it did not drive.
    for (int back = 1; back >= -1; --back) {
        const dt::Vec3 spot = path->At(currentWaypoint - back);
        const dt::Vec3 toward = path->At(currentWaypoint - back + 1) - spot;
        if (glm::length(dt::Vec3(toward.x, 0.0f, toward.z)) < 1e-3f) continue;
        const dt::Quat yaw = glm::angleAxis(std::atan2(toward.x, toward.z), dt::Vec3(0.0f, 1.0f, 0.0f));
        dt::Collider* found[8];
        const int count =
            dt::Physics::OverlapBox(spot + dt::Vec3(0.0f, 1.0f, 0.0f), dt::Vec3(1.5f, 0.8f, 3.0f), yaw,
                                    std::span<dt::Collider*>(found), obstacleLayers);
        bool clear = true;
        for (int i = 0; i < count; ++i) clear = clear && found[i]->attachedRigidbody() == rigid.get();
        if (!clear) continue;
        transform()->SetPosition(spot + dt::Vec3(0.0f, kPutBackHeight, 0.0f));
        transform()->SetRotation(yaw);
        if (dt::Rigidbody* body = rigid.get()) {
            body->SetVelocity(dt::Vec3(0.0f));
            body->SetAngularVelocity(dt::Vec3(0.0f));
        }
        dt::VehicleInput in = carController->input();
        in.steer = 0.0f;
        carController->SetInput(in);
        // Put back ahead, the waypoints skipped count as passed (and a lap, across the line).
        for (int skipped = back; skipped < 1; ++skipped) PassWaypoint();
        plannedWaypoint_ = -1;
        ++putBack;
        return;
    }
}

void AICarController::OnFrame() {
    const dt::VehicleController* car = carController.get();
    dt::Transform* nav = navigatorTransform();
    if (!car || !nav) return;
    // The front-left wheel: the frontmost, then the leftmost.
    const auto& wheels = car->settings().wheels;
    dt::Vec3 axle(0.0f);
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        const dt::Vec3& p = wheels[i].position;
        if (i == 0 || p.z > axle.z + 1e-3f || (std::fabs(p.z - axle.z) <= 1e-3f && p.x < axle.x)) axle = p;
    }
    nav->SetLocalPosition(dt::Vec3(0.0f, axle.y, axle.z));
    rayPosition = nav->position() + dt::Vec3(0.0f, 0.5f, 0.0f);
    forward = transform()->forward();
    up = transform()->up();

    if (rayAngleDot > 1.0f) rayAngleDot = 0.0f;
    const float d = Clamp01(rayAngleDot);
    dynamicRayWidth =
        static_cast<float>(sideRayWidth) + static_cast<float>(forwardRayWidth - sideRayWidth) * d;
    steerInputOffset = 0.0f;
    if (dynamicRayWidth > 0.0f) {
        const dt::Rigidbody* own = rigid.get();
        const dt::Vec3 left = glm::angleAxis(glm::radians(d * 83.0f - 80.0f), up) * forward;
        const dt::Vec3 right = glm::angleAxis(glm::radians(80.0f - 77.0f * d), up) * forward;
        const float hl = NearestOtherHit(rayPosition, left, dynamicRayWidth, obstacleLayers, own, RayHits());
        if (hl >= 0.0f) steerInputOffset += rayAngleDot * (1.0f - Clamp01(hl / dynamicRayWidth));
        const float hr = NearestOtherHit(rayPosition, right, dynamicRayWidth, obstacleLayers, own, RayHits());
        if (hr >= 0.0f) steerInputOffset += rayAngleDot * (Clamp01(hr / dynamicRayWidth) - 1.0f);
        // The rays see cars and barriers, not the kerb: no dodge off the agent's areas (the road).
        if (steerInputOffset != 0.0f && !RoomToSide(steerInputOffset > 0.0f ? 1.0f : -1.0f))
            steerInputOffset = 0.0f;
    }
    rayAngleDot +=
        dt::Time::deltaTime() * (0.5f * raySpeed + 0.5f * raySpeed * Clamp01(car->speed() / 50.0f));
}

bool AICarController::RoomToSide(float side) const {
    const dt::NavMeshAgent* agent = navigator_.get();
    const dt::Navigation& navigation = dt::Navigation::Instance();
    if (!agent || !agent->isOnNavMesh() || !navigation.ready()) return true;
    const dt::Vec3 probe = transform()->position() + transform()->right() * (side * kSideRoom) +
                           transform()->forward() * kSideRoom;
    dt::Vec3 onMesh;
    if (!navigation.SamplePosition(probe, 1.0f, onMesh, agent->areaMask())) return false;
    return glm::length(dt::Vec3(onMesh.x - probe.x, 0.0f, onMesh.z - probe.z)) < 0.25f;
}

void AICarController::OnTriggerEnter(dt::Collider& other) {
    if (const dt::BrakeZone* zone = other.gameObject()->GetComponent<dt::BrakeZone>()) {
        inBrakeZone = true;
        maximumSpeedInBrakeZone = zone->targetSpeed;
    }
}

void AICarController::OnTriggerExit(dt::Collider& other) {
    if (other.gameObject()->GetComponent<dt::BrakeZone>()) {
        inBrakeZone = false;
        maximumSpeedInBrakeZone = 0.0f;
    }
}

}  // namespace drivetown
