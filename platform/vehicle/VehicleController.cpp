#include "platform/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Native.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleSettings.h"

namespace dt {

namespace {

constexpr float kRadPerDegree = 0.017453293f;
constexpr float kRpmPerRadPerSecond = 60.0f / 6.2831853f;
constexpr float kMsToKmh = 3.6f;
// Below this speed (km/h) the automatic gearbox may swap between first and reverse.
constexpr float kReverseSwapSpeed = 2.0f;

// Share of a wheel's slide that its grip takes out in one step. A whole one
// overshoots: the chassis turns as well as slides under a force at the wheel.
constexpr float kGripResponse = 0.1f;

// Spring rate of the bump stop past the end of the travel, times the spring.
constexpr float kBumpStopStiffness = 10.0f;

// How much sooner than on the surface below its centre a wheel's sphere must
// touch something for that to count as an edge (a kerb) rather than the
// sweep's imprecision.
constexpr float kEarlierTouch = 0.01f;  // m

// Time constant of the visual wheels' easing, s.
constexpr float kVisualWheelEaseTime = 0.05f;

btVector3 ToBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

// The nearest solid hit of a wheel's sweep, never the chassis or a trigger.
struct WheelSweep : btCollisionWorld::ClosestConvexResultCallback {
    WheelSweep(const btVector3& from, const btVector3& to, const btCollisionObject* chassis)
        : ClosestConvexResultCallback(from, to), chassis(chassis) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == chassis || (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            return false;
        return ClosestConvexResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* chassis;
};

// The same filter for the ray down the wheel's centre line.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
    WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* chassis)
        : ClosestRayResultCallback(from, to), chassis(chassis) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == chassis || (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* chassis;
};

// Where a wheel's sphere, its centre swept from `start` along `down` by up to
// `length`, first touches the world: how far the centre travelled, the point
// and the normal.
struct WheelHit {
    float distance = 0.0f;
    Vec3 point{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
};

// Bullet's sphere sweep against a triangle mesh stops anywhere within about a
// millimetre of a large triangle, now and then misses it outright (finding
// nothing, or only the edge of the next triangle centimetres further down),
// and may give its normal from either side; each differs from wheel to wheel,
// and a car on a flat road then rolls and yaws. So a ray down the wheel's
// centre line finds the surface below it exactly, and the sphere's touch on
// that plane is worked out from the ray, unless the sweep touched something
// clearly sooner: an edge off the centre line, such as a kerb.
bool FindWheelContact(btDiscreteDynamicsWorld& world, const btCollisionObject* chassis, const Vec3& start,
                      const Vec3& down, float radius, float length, WheelHit& hit) {
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(start));
    const btTransform to(btQuaternion::getIdentity(), ToBt(start + down * length));
    WheelSweep sweep(from.getOrigin(), to.getOrigin(), chassis);
    world.convexSweepTest(&sphere, from, to, sweep);

    // The sphere's touch on the surface a ray down the centre line finds: on
    // `object` alone (no walk of the whole world), or on the world when null.
    // The ray reaches the surface under the sphere at the end of its travel on
    // slopes up to 60 degrees.
    const float reach = length + 2.0f * radius;
    const auto planeBelow = [&](const btCollisionObject* object, WheelHit& plane) {
        WheelRay ray(ToBt(start), ToBt(start + down * reach), chassis);
        if (object) {
            const btCollisionObjectWrapper wrap(nullptr, object->getCollisionShape(), object,
                                                object->getWorldTransform(), -1, -1);
            btCollisionWorld::rayTestSingleInternal(
                from, btTransform(btQuaternion::getIdentity(), ray.m_rayToWorld), &wrap, ray);
        } else {
            world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
        }
        if (!ray.hasHit()) return false;
        plane.normal = glm::normalize(FromBt(ray.m_hitNormalWorld));
        const float facing = -glm::dot(plane.normal, down);
        if (facing < 0.5f) return false;
        const float distance = ray.m_closestHitFraction * reach - radius / facing;
        plane.distance = std::max(0.0f, distance);
        plane.point = start + down * plane.distance - plane.normal * radius;
        return distance <= length;
    };

    WheelHit plane;
    if (sweep.hasHit()) {
        hit.distance = sweep.m_closestHitFraction * length;
        hit.point = FromBt(sweep.m_hitPointWorld);
        hit.normal = glm::normalize(FromBt(sweep.m_hitNormalWorld));
        // The sweep's normal may come from either side of a triangle.
        if (glm::dot(hit.normal, down) > 0.0f) hit.normal = -hit.normal;
        // Against a convex shape (a box) a ray is found the same way as the
        // sweep, so it would not be more exact; the sweep stands.
        const btCollisionObject* touched = sweep.m_hitCollisionObject;
        if (touched->getCollisionShape()->isConvex()) return true;
        // Mostly the surface below is the object the sweep touched.
        const bool onPlane = planeBelow(touched, plane) || planeBelow(nullptr, plane);
        if (onPlane && hit.distance > plane.distance - kEarlierTouch) hit = plane;
        return true;
    }
    if (!planeBelow(nullptr, plane)) return false;
    hit = plane;
    return true;
}

float Clamp01(float value) {
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

void VehicleController::SetSettings(VehicleSettingsRecord settings) {
    settings.Validate();
    settings_ = std::move(settings);
    // A tuning change keeps the wheels where they are; a new layout starts afresh.
    if (wheels_.size() != settings_.wheels.size()) wheels_.assign(settings_.wheels.size(), WheelState{});
    PairAxles();
    ApplyBody();
}

VehicleController::VehicleController() {
    PairAxles();
}

void VehicleController::PairAxles() {
    axlePartner_.assign(settings_.wheels.size(), -1);
    const auto pair = [this](int left, int right) {
        if (axlePartner_[left] >= 0 || axlePartner_[right] >= 0) return;
        axlePartner_[left] = right;
        axlePartner_[right] = left;
    };
    for (const auto& d : settings_.differentials) pair(d.leftWheel, d.rightWheel);
    for (const auto& bar : settings_.antiRollBars) pair(bar.leftWheel, bar.rightWheel);
}

float VehicleController::braking() const {
    if (!canControl) return 0.0f;
    const bool swapped = gear_ == -1 && settings_.gearbox.mode == TransmissionMode::Automatic;
    return Clamp01(swapped ? input_.gas : input_.brake);
}

void VehicleController::SetMaxSpeed(float kmh) {
    settings_.maxSpeed = kmh;
    settings_.Validate();
}

void VehicleController::SetDirection(int direction) {
    if (direction != 1 && direction != -1) return;
    direction_ = direction;
    if (settings_.gearbox.mode != TransmissionMode::Automatic || speed_ >= kReverseSwapSpeed) return;
    if (direction == -1)
        gear_ = -1;
    else if (gear_ < 1)
        gear_ = 1;
}

void VehicleController::OnContactEnter(const Contact& contact) {
    onCollision.Invoke(contact);
    DamageFrom(contact);
}

void VehicleController::OnContactStay(const Contact& contact) {
    DamageFrom(contact);
}

void VehicleController::DamageFrom(const Contact& contact) {
    const float excess = contact.impulseMagnitude - damageImpulseThreshold;
    if (excess > 0.0f) AddDamage(excess * damagePerImpulse);
}

void VehicleController::SetIndicator(IndicatorState state) {
    if (state == indicator_) return;
    indicator_ = state;
    indicatorStart_ = Time::time();
    onIndicatorChanged.Invoke(state);
}

float VehicleController::indicatorTimer() const {
    if (indicator_ == IndicatorState::Off) return 0.0f;
    // A time reset (a new session in tests) may leave the start ahead of now.
    const double elapsed = std::max(0.0, Time::time() - indicatorStart_);
    return static_cast<float>(std::fmod(elapsed, static_cast<double>(kIndicatorPeriod)));
}

bool VehicleController::indicatorLampOn() const {
    return indicator_ != IndicatorState::Off && indicatorTimer() < 0.5f * kIndicatorPeriod;
}

void VehicleController::AddDamage(float amount) {
    if (!damageEnabled || !(amount > 0.0f)) return;
    damage_ = std::min(1.0f, damage_ + amount);
    repaired_ = false;
}

void VehicleController::Repair() {
    damage_ = 0.0f;
    repaired_ = true;
}

void VehicleController::VisualWheelPose(int wheel, Vec3& position, Quat& rotation) const {
    position = Vec3(0.0f);
    rotation = IdentityQuat();
    if (wheel < 0 || wheel >= static_cast<int>(settings_.wheels.size()) ||
        wheel >= static_cast<int>(wheels_.size()))
        return;
    const WheelSettings& ws = settings_.wheels[wheel];
    const WheelState& state = wheels_[wheel];
    position = ws.position - Vec3(0.0f, ws.suspensionDistance - state.visualCompression, 0.0f);
    // Camber leans the top of the wheel inwards; the sign follows the side.
    const float side = ws.position.x < 0.0f ? 1.0f : -1.0f;
    rotation = glm::angleAxis(state.steerAngle * kRadPerDegree, Vec3(0.0f, 1.0f, 0.0f)) *
               glm::angleAxis(side * ws.camber * kRadPerDegree, Vec3(0.0f, 0.0f, 1.0f)) *
               glm::angleAxis(state.spinAngle * kRadPerDegree, Vec3(1.0f, 0.0f, 0.0f));
}

void VehicleController::OnEnable() {
    ApplyBody();
}

void VehicleController::ApplyBody() {
    if (!gameObject()) return;
    if (Rigidbody* rigidbody = gameObject()->GetComponent<Rigidbody>()) {
        rigidbody->SetMass(settings_.mass);
        rigidbody->SetCenterOfMass(settings_.centerOfMass);
    }
}

void VehicleController::RecomputeTorqueCurve() {
    dt::RecomputeTorqueCurve(settings_.engine);
}

void VehicleController::SetMaxPower(float kilowatts) {
    settings_.engine.maxPower = std::max(0.0f, kilowatts);
    RecomputeTorqueCurve();
}

void VehicleController::SetGear(int gear) {
    if (settings_.gearbox.mode != TransmissionMode::Manual) return;
    if (gear < -1 || gear > static_cast<int>(settings_.gearbox.forwardRatios.size()) || gear == gear_) return;
    gear_ = gear;
    shiftTimer_ = settings_.gearbox.shiftTime;
}

float VehicleController::SteerAngle(const WheelSettings& wheel, float steer) const {
    const float share = std::clamp(speed_ / settings_.maxSpeed, 0.0f, 1.0f);
    const float scale = 1.0f + (settings_.maxSteerAngleAtSpeed - 1.0f) * share;
    return steer * wheel.maxSteerAngle * scale;
}

void VehicleController::UpdateGearbox(float wheelRpm, float dt) {
    const auto& box = settings_.gearbox;
    if (shiftTimer_ > 0.0f) shiftTimer_ = std::max(0.0f, shiftTimer_ - dt);
    if (box.mode != TransmissionMode::Automatic || shiftTimer_ > 0.0f) return;
    const int top = static_cast<int>(box.forwardRatios.size());
    if (gear_ < 1) {
        if (gear_ == 0) gear_ = 1;
        return;
    }
    const float engineRpm = wheelRpm * box.forwardRatios[gear_ - 1] * box.finalDrive;
    if (engineRpm > box.shiftUpRpm && gear_ < top) {
        ++gear_;
        shiftTimer_ = box.shiftTime;
    } else if (gear_ > 1 && engineRpm < box.shiftDownRpm) {
        // Only when the lower gear would not push the engine over the shift-up point again.
        const float lower = wheelRpm * box.forwardRatios[gear_ - 2] * box.finalDrive;
        if (lower < box.shiftUpRpm) {
            --gear_;
            shiftTimer_ = box.shiftTime;
        }
    }
}

void VehicleController::OnFixedStep() {
    Rigidbody* rigidbody = gameObject()->GetComponent<Rigidbody>();
    if (!rigidbody || rigidbody->bodyId().IsNone() || rigidbody->isKinematic()) return;
    PhysicsWorld& world = PhysicsSystem::Instance().world();
    const BodyId body = rigidbody->bodyId();
    const btRigidBody* chassis = NativeBody(world, body);
    if (!chassis) return;
    const float dt = Time::fixedDeltaTime();
    if (!(dt > 0.0f)) return;

    VehicleInput in;
    if (canControl) {
        in.gas = Clamp01(input_.gas);
        in.brake = Clamp01(input_.brake);
        in.steer = std::isnan(input_.steer) ? 0.0f : std::clamp(input_.steer, -1.0f, 1.0f);
        in.handbrake = Clamp01(input_.handbrake);
    } else {
        in.brake = 1.0f;
    }

    const Vec3 position = world.BodyPosition(body);
    const Quat rotation = world.BodyRotation(body);
    const Vec3 up = rotation * Vec3(0.0f, 1.0f, 0.0f);
    const Vec3 forward = rotation * Vec3(0.0f, 0.0f, 1.0f);
    const Vec3 velocity = world.Velocity(body);
    const float forwardSpeed = glm::dot(velocity, forward);
    speed_ = std::abs(forwardSpeed) * kMsToKmh;
    direction_ = forwardSpeed < -0.01f ? -1 : 1;

    // The automatic gearbox reverses from rest on the brake (unless the
    // process-wide automatic reverse is off) and returns to first on the gas;
    // in reverse the pedals swap.
    const auto& box = settings_.gearbox;
    if (canControl && box.mode == TransmissionMode::Automatic && speed_ < kReverseSwapSpeed) {
        if (gear_ >= 1 && in.brake > 0.1f && in.gas < 0.1f && VehicleSettings::Instance().autoReverse)
            gear_ = -1;
        else if (gear_ == -1 && in.gas > 0.1f && in.brake < 0.1f)
            gear_ = 1;
    }
    float throttle = in.gas;
    float braking = in.brake;
    if (canControl && gear_ == -1 && box.mode == TransmissionMode::Automatic) std::swap(throttle, braking);

    // --- wheel casts and suspension
    const int count = static_cast<int>(settings_.wheels.size());
    const Vec3 down = -up;
    const float staticLoad = settings_.mass * glm::length(world.gravity()) / std::max(1, count);
    int grounded = 0;
    btDiscreteDynamicsWorld& native = NativeWorld(world);
    for (int i = 0; i < count; ++i) {
        const WheelSettings& ws = settings_.wheels[i];
        WheelState& state = wheels_[i];
        const Vec3 top = position + rotation * ws.position;
        // The sweep starts a radius above the top of the travel, so a wheel
        // pushed past its travel still finds the ground and hits the bump stop.
        const Vec3 start = top - down * ws.radius;
        WheelHit hit;
        state.grounded =
            FindWheelContact(native, chassis, start, down, ws.radius, ws.suspensionDistance + ws.radius, hit);
        if (!state.grounded) {
            state.compression = 0.0f;
            state.suspensionForce = 0.0f;
            continue;
        }
        ++grounded;
        const float travelled = hit.distance - ws.radius;
        state.contactPoint = hit.point;
        state.contactNormal = hit.normal;
        const float beyond = std::max(0.0f, -travelled);
        state.compression = std::clamp(ws.suspensionDistance - travelled, 0.0f, ws.suspensionDistance);
        // The spring carries the car's share of the weight at the target
        // position and stiffens by `spring` per metre either side of it.
        const float target = ws.targetPosition * ws.suspensionDistance;
        // From the chassis' motion at the wheel, not the last step's travel,
        // so a wheel landing again gets no spike.
        const float compressionSpeed = glm::dot(world.PointVelocity(body, top), down);
        const float force =
            staticLoad + ws.spring * (state.compression - target) + ws.damper * compressionSpeed;
        state.suspensionForce = std::max(0.0f, force + beyond * ws.spring * kBumpStopStiffness);
    }

    for (int i = 0; i < count; ++i) {
        const int partner = axlePartner_[i];
        wheels_[i].axleGrounded = wheels_[i].grounded || (partner >= 0 && wheels_[partner].grounded);
    }

    // --- anti-roll bars: move load from the more to the less compressed side
    // Reused from step to step: a steady step allocates nothing.
    std::vector<float>& extra = antiRollLoad_;
    extra.assign(count, 0.0f);
    float frontCompression = 0.0f, rearCompression = 0.0f, barStiffness = 0.0f;
    int frontBars = 0, rearBars = 0;
    for (const auto& bar : settings_.antiRollBars) {
        const bool front = settings_.wheels[bar.leftWheel].position.z >= 0.0f;
        const float scale = front ? settings_.antiRollHorizontalFront : settings_.antiRollHorizontalRear;
        const float difference = wheels_[bar.leftWheel].compression - wheels_[bar.rightWheel].compression;
        const float force = difference * bar.stiffness * scale;
        if (wheels_[bar.leftWheel].grounded) extra[bar.leftWheel] += force;
        if (wheels_[bar.rightWheel].grounded) extra[bar.rightWheel] -= force;
        const float mean = 0.5f * (wheels_[bar.leftWheel].compression + wheels_[bar.rightWheel].compression);
        (front ? frontCompression : rearCompression) += mean;
        (front ? frontBars : rearBars) += 1;
        barStiffness += bar.stiffness;
    }
    if (settings_.antiRollVertical > 0.0f && frontBars > 0 && rearBars > 0) {
        // Pitch: the same between the front and rear axles.
        const float pitch = frontCompression / frontBars - rearCompression / rearBars;
        const float force = pitch * settings_.antiRollVertical * barStiffness / (frontBars + rearBars);
        for (const auto& bar : settings_.antiRollBars) {
            const bool front = settings_.wheels[bar.leftWheel].position.z >= 0.0f;
            for (int w : {bar.leftWheel, bar.rightWheel})
                if (wheels_[w].grounded) extra[w] += front ? force * 0.5f : -force * 0.5f;
        }
    }

    // --- engine and gearbox, from the mean spin of the driven wheels
    float drivenSpeed = 0.0f;
    int driven = 0;
    for (const auto& d : settings_.differentials)
        for (int w : {d.leftWheel, d.rightWheel}) {
            drivenSpeed += std::abs(forwardSpeed) / settings_.wheels[w].radius;
            ++driven;
        }
    const float wheelRpm = driven > 0 ? drivenSpeed / driven * kRpmPerRadPerSecond : 0.0f;
    UpdateGearbox(wheelRpm, dt);
    const float ratio = gear_ == -1 ? box.reverseRatio : gear_ >= 1 ? box.forwardRatios[gear_ - 1] : 0.0f;
    const auto& engine = settings_.engine;
    rpm_ =
        engineRunning_ ? std::clamp(wheelRpm * ratio * box.finalDrive, engine.minRpm, engine.maxRpm) : 0.0f;
    float driveTorque = 0.0f;
    const bool overSpeed = speed_ >= settings_.maxSpeed && (gear_ == -1) == (direction_ == -1);
    if (engineRunning_ && !changingGear() && ratio > 0.0f && !overSpeed && rpm_ < engine.maxRpm) {
        driveTorque = throttle * engine.maxTorque * TorqueFraction(engine, rpm_) * ratio * box.finalDrive *
                      box.efficiency;
        if (gear_ == -1) driveTorque = -driveTorque;
    }
    for (auto& state : wheels_) state.motorTorque = 0.0f;
    for (const auto& d : settings_.differentials) {
        // An open differential: each wheel of an axle on the ground gets half;
        // a lifted wheel's half spins it and pushes nothing.
        if (!wheels_[d.leftWheel].axleGrounded) continue;
        wheels_[d.leftWheel].motorTorque = wheels_[d.rightWheel].motorTorque =
            driveTorque * d.torqueShare * 0.5f;
    }

    // --- tyres: drive, brakes, grip, within each wheel's friction circle
    const float massPerWheel = settings_.mass / std::max(1, grounded);
    const Vec3 gravity = world.gravity();
    int braked = 0;
    for (int i = 0; i < count; ++i) {
        const WheelSettings& ws = settings_.wheels[i];
        WheelState& state = wheels_[i];
        state.steerAngle = SteerAngle(ws, in.steer);
        state.brakeTorque = braking * settings_.brakeTorque +
                            (ws.handbrake ? in.handbrake * settings_.handbrakeTorque : 0.0f);
        if (state.grounded && state.brakeTorque > 0.0f) ++braked;
    }
    // The braked wheels together hold the whole car: against the slope's pull
    // and against the springs' push, which leans with the chassis, not the road.
    const float massPerBrakedWheel = settings_.mass / std::max(1, braked);
    float support = 0.0f;
    for (int i = 0; i < count; ++i)
        if (wheels_[i].grounded) support += wheels_[i].suspensionForce + extra[i];
    const Vec3 holdPerBrakedWheel =
        (gravity * settings_.mass + up * support) / static_cast<float>(std::max(1, braked));
    for (int i = 0; i < count; ++i) {
        const WheelSettings& ws = settings_.wheels[i];
        WheelState& state = wheels_[i];
        if (!state.grounded) continue;
        const float load = std::max(0.0f, state.suspensionForce + extra[i]);
        const Vec3 n = state.contactNormal;
        const Quat steer = glm::angleAxis(state.steerAngle * kRadPerDegree, up);
        Vec3 wheelForward = steer * forward;
        wheelForward = wheelForward - n * glm::dot(wheelForward, n);
        if (glm::dot(wheelForward, wheelForward) < 1e-6f) continue;
        wheelForward = glm::normalize(wheelForward);
        const Vec3 wheelRight = glm::normalize(glm::cross(n, wheelForward));
        const Vec3 contactVelocity = world.PointVelocity(body, state.contactPoint);
        const float along = glm::dot(contactVelocity, wheelForward);
        const float across = glm::dot(contactVelocity, wheelRight);

        // Grip: the force that would stop the sideways slide within the step,
        // and hold against the slope's pull.
        float lateral =
            -(kGripResponse * across * massPerWheel / dt) - glm::dot(gravity * massPerWheel, wheelRight);
        float longitudinal = state.motorTorque / ws.radius;
        const float brakeLimit = state.brakeTorque / ws.radius;
        // Brakes oppose the rolling and, near rest, the slope too.
        const float stop =
            -(kGripResponse * along * massPerBrakedWheel / dt) - glm::dot(holdPerBrakedWheel, wheelForward);
        if (brakeLimit > 0.0f) longitudinal += std::clamp(stop - longitudinal, -brakeLimit, brakeLimit);
        longitudinal -= settings_.rollingResistance * load *
                        (along > 0.0f   ? 1.0f
                         : along < 0.0f ? -1.0f
                                        : 0.0f);
        const float lateralLimit = ws.lateralFriction * load;
        const float longitudinalLimit = ws.longitudinalFriction * load;
        lateral = std::clamp(lateral, -lateralLimit, lateralLimit);
        longitudinal = std::clamp(longitudinal, -longitudinalLimit, longitudinalLimit);
        // Friction circle: both together cannot exceed the grip.
        const float lx = longitudinalLimit > 0.0f ? longitudinal / longitudinalLimit : 0.0f;
        const float ly = lateralLimit > 0.0f ? lateral / lateralLimit : 0.0f;
        const float used = std::sqrt(lx * lx + ly * ly);
        if (used > 1.0f) {
            longitudinal /= used;
            lateral /= used;
        }
        world.AddForceAtPosition(body, up * (state.suspensionForce + extra[i]), state.contactPoint);
        // Tyre forces act at the hub's height, as the wheel carries them to the chassis.
        const Vec3 hub = state.contactPoint + n * ws.radius;
        world.AddForceAtPosition(body, wheelForward * longitudinal + wheelRight * lateral, hub);
    }

    // Visual wheels ease along their travel so cast noise does not shake them.
    const float ease = 1.0f - std::exp(-dt / kVisualWheelEaseTime);
    for (int i = 0; i < count; ++i) {
        WheelState& state = wheels_[i];
        state.visualCompression += (state.compression - state.visualCompression) * ease;
        const float rolled = forwardSpeed * dt / settings_.wheels[i].radius / kRadPerDegree;
        state.spinAngle = std::fmod(state.spinAngle + rolled + 360.0f, 360.0f);
    }

    // Air drag.
    const float airSpeed = glm::length(velocity);
    if (airSpeed > 0.0f) world.AddForce(body, -velocity * (settings_.dragCoefficient * airSpeed));
}

}  // namespace dt
