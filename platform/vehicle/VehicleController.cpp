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

// A wheel's spin inertia as a share of mass x radius squared (the tyre's
// mass sits near the rim).
constexpr float kWheelInertiaShare = 0.6f;
// The least road speed slips are measured against, m/s. Below it the slips
// would swing from step to step; the tyre's forces then grow more gently.
constexpr float kSlipSpeed = 3.0f;
// Below this contact speed (m/s) a tyre holds by damping instead of by slip.
constexpr float kHoldSpeed = 1.5f;
// Share of the motion a held (braked, still) wheel takes out in one step: its
// grip has the whole car to stop, along the wheel only.
constexpr float kHoldResponse = 0.5f;
// The assists keep at least this share (squared) of the longitudinal peak
// when the tyre also slips sideways.
constexpr float kLeastAssistSlip = 0.1f;
// How fast past its peak the tyre's force falls towards sliding.
constexpr float kTailFall = 0.3f;
// The stability help: from this forward speed (m/s), taking out an excess yaw
// rate within this time (s), with at most the torque of the car's grip at this arm (m).
constexpr float kStabilitySpeed = 5.0f;
constexpr float kStabilityTime = 0.3f;
constexpr float kStabilityArm = 0.75f;
// Least rate (share of the peak torque per engine inertia) at which a free
// engine's rpm rises to its idle or falls without drag.
constexpr float kFreeRevTorque = 0.2f;
// Share of the engine's drag at maxRpm that it has at no speed.
constexpr float kDragAtRest = 0.35f;
constexpr float kFreeRevFriction = 0.05f;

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
    const btCollisionObject* object = nullptr;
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
        plane.object = ray.m_collisionObject;
        return distance <= length;
    };

    WheelHit plane;
    if (sweep.hasHit()) {
        hit.distance = sweep.m_closestHitFraction * length;
        hit.point = FromBt(sweep.m_hitPointWorld);
        hit.normal = glm::normalize(FromBt(sweep.m_hitNormalWorld));
        // The sweep's normal may come from either side of a triangle.
        if (glm::dot(hit.normal, down) > 0.0f) hit.normal = -hit.normal;
        hit.object = sweep.m_hitCollisionObject;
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

// The tyre's force over its combined slip rho (1 at the peak), divided by
// rho so it stays finite at no slip: a rising slope, the peak, and a tail
// falling towards `slide`.
float CurveOverSlip(float rho, float slide) {
    if (rho <= 1.0f) return 2.0f - rho;
    const float past = rho - 1.0f;
    return (slide + (1.0f - slide) / (1.0f + kTailFall * past * past)) / rho;
}

// One wheel on the road for a step: slips are measured over their peaks.
struct Tyre {
    float radius = 0.3f;       // m
    float inertia = 1.0f;      // kg m^2, with the engine's share
    float along = 0.0f;        // m/s, the road under the wheel along it
    float alongScale = 0.0f;   // normalised slip per m/s of slip speed
    float lateralSlip = 0.0f;  // the slip angle over its peak
    float peakX = 0.0f;        // N, the peak forces along and across
    float peakY = 0.0f;
    float slide = 0.75f;

    // Friction ellipse: both directions share one curve of the combined slip.
    void Forces(float slip, float& longitudinal, float& lateral) const {
        const float over = CurveOverSlip(std::sqrt(slip * slip + lateralSlip * lateralSlip), slide);
        longitudinal = peakX * over * slip;
        lateral = -peakY * over * lateralSlip;
    }
    float Longitudinal(float omega) const {
        const float slip = (omega * radius - along) * alongScale;
        return peakX * CurveOverSlip(std::sqrt(slip * slip + lateralSlip * lateralSlip), slide) * slip;
    }
};

// The wheel's spin at the end of the step, solved implicitly (the tyre's force
// taken at the new spin), so stiff tyres neither overshoot nor ring: inertia
// x change / dt = drive - radius x tyre force - brake. The brake holds the
// wheel still when it can.
float SolveWheel(const Tyre& tyre, float omega0, float drive, float brake, float dt) {
    const auto h = [&](float omega) {
        return tyre.inertia * (omega - omega0) / dt - drive + tyre.radius * tyre.Longitudinal(omega);
    };
    const float atRest = h(0.0f);
    if (std::abs(atRest) <= brake) return 0.0f;
    // The spin keeps the sign for which the brake opposes it; along that side
    // the balance grows from below zero.
    const float sign = atRest < 0.0f ? 1.0f : -1.0f;
    const auto f = [&](float t) { return sign * (h(sign * t) + sign * brake); };
    float low = 0.0f;
    float high = 2.0f * std::max({std::abs(omega0), std::abs(tyre.along) / tyre.radius, 1.0f});
    for (int i = 0; i < 40 && f(high) < 0.0f; ++i) {
        low = high;
        high *= 2.0f;
    }
    for (int i = 0; i < 24; ++i) {
        const float middle = 0.5f * (low + high);
        (f(middle) < 0.0f ? low : high) = middle;
    }
    const float omega = sign * 0.5f * (low + high);
    // A broken input (a body whose velocity is no number) must not leave the
    // wheel spinning at no number for good.
    return std::isfinite(omega) ? omega : 0.0f;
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
    // The per-step scratch lists are sized here, so no step allocates.
    antiRollLoad_.assign(settings_.wheels.size(), 0.0f);
    wheelInertia_.assign(settings_.wheels.size(), 0.0f);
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

float VehicleController::GearRatio() const {
    const auto& box = settings_.gearbox;
    if (gear_ == -1) return box.reverseRatio;
    if (gear_ >= 1 && gear_ <= static_cast<int>(box.forwardRatios.size()))
        return box.forwardRatios[gear_ - 1];
    return 0.0f;
}

void VehicleController::StepEngine(float throttle, float drivenOmega, float dt, float& wheelTorque,
                                   float& inertia) {
    const auto& engine = settings_.engine;
    const auto& box = settings_.gearbox;
    wheelTorque = inertia = 0.0f;
    if (!engineRunning_) {
        rpm_ = 0.0f;
        clutchLocked_ = false;
        return;
    }
    const auto made = [&](float rpm) {
        // The limiter cuts the fuel at maxRpm.
        return rpm >= engine.maxRpm ? 0.0f : throttle * engine.maxTorque * TorqueFraction(engine, rpm);
    };
    // Friction and pumping: some at any speed, more with the rpm.
    const auto drag = [&](float rpm) {
        return engine.engineBrake * engine.maxTorque *
               (kDragAtRest + (1.0f - kDragAtRest) * rpm / engine.maxRpm);
    };
    // A free engine (clutch open or slipping) runs towards `target` as fast as
    // its torque and inertia let it.
    const auto freeRev = [&](float target) {
        const float current = std::max(rpm_, engine.minRpm);
        const float perTorque = dt * kRpmPerRadPerSecond / engine.inertia;
        const float rise = std::max(made(current), kFreeRevTorque * engine.maxTorque) * perTorque;
        const float fall = (drag(current) + kFreeRevFriction * engine.maxTorque) * perTorque;
        rpm_ = std::clamp(std::clamp(target, current - fall, current + rise), engine.minRpm, engine.maxRpm);
    };
    const float ratio = GearRatio() * box.finalDrive;
    if (ratio <= 0.0f || changingGear()) {
        clutchLocked_ = false;
        freeRev(engine.minRpm + throttle * (engine.maxRpm - engine.minRpm));
        return;
    }
    const float sign = gear_ == -1 ? -1.0f : 1.0f;
    const bool overSpeed = speed_ >= settings_.maxSpeed && (gear_ == -1) == (direction_ == -1);
    const float coupled = drivenOmega * sign * ratio * kRpmPerRadPerSecond;
    const float launch = engine.minRpm + (box.launchRpm - engine.minRpm) * throttle;
    float crank = 0.0f;
    clutchLocked_ = coupled >= launch;
    if (clutchLocked_) {
        rpm_ = std::clamp(coupled, engine.minRpm, engine.maxRpm);
        crank = made(coupled) - (1.0f - throttle) * drag(rpm_);
        inertia = engine.inertia * ratio * ratio;
    } else {
        // The clutch slips: it passes what the engine makes while the engine
        // is held at the launch rpm.
        freeRev(launch);
        crank = made(rpm_);
    }
    if (overSpeed) crank = 0.0f;
    wheelTorque = crank * ratio * box.efficiency * sign;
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
        state.surfaceFriction = NativeSurfaceFriction(world, hit.object);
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

    // --- engine, clutch and gearbox, from the mean spin of the driven wheels
    float shareSum = 0.0f, drivenOmega = 0.0f;
    for (const auto& d : settings_.differentials)
        for (int w : {d.leftWheel, d.rightWheel}) {
            drivenOmega += d.torqueShare * wheels_[w].angularVelocity;
            shareSum += d.torqueShare;
        }
    drivenOmega = shareSum > 0.0f ? drivenOmega / shareSum : 0.0f;
    UpdateGearbox(std::abs(drivenOmega) * kRpmPerRadPerSecond, dt);
    float driveTorque = 0.0f, driveInertia = 0.0f;
    StepEngine(throttle, drivenOmega, dt, driveTorque, driveInertia);
    for (auto& state : wheels_) state.motorTorque = 0.0f;
    // Rotating inertia of each wheel: its own, and its share of the engine's
    // while the clutch is locked.
    std::vector<float>& inertia = wheelInertia_;
    inertia.assign(count, 0.0f);
    for (int i = 0; i < count; ++i) {
        const WheelSettings& ws = settings_.wheels[i];
        inertia[i] = kWheelInertiaShare * ws.mass * ws.radius * ws.radius;
    }
    for (const auto& d : settings_.differentials) {
        const float share = shareSum > 0.0f ? d.torqueShare / shareSum : 0.0f;
        for (int w : {d.leftWheel, d.rightWheel}) inertia[w] += driveInertia * share;
        // An open differential gives each wheel half, whatever their speeds;
        // with both wheels of the axle in the air it drives nothing.
        if (!wheels_[d.leftWheel].axleGrounded) continue;
        const float half = driveTorque * d.torqueShare * 0.5f;
        float moved = 0.0f;
        if (d.limitedSlip > 0.0f) {
            // A limited-slip one sends torque from the faster wheel to the
            // slower, at most the share it is set to; never more than would
            // bring them to one speed within the step.
            const float il = inertia[d.leftWheel], ir = inertia[d.rightWheel];
            const float difference =
                wheels_[d.leftWheel].angularVelocity - wheels_[d.rightWheel].angularVelocity;
            const float equalizing = difference * il * ir / std::max(1e-6f, il + ir) / dt;
            const float most = d.limitedSlip * std::abs(2.0f * half);
            moved = std::clamp(0.5f * equalizing, -most, most);
        }
        wheels_[d.leftWheel].motorTorque = half - moved;
        wheels_[d.rightWheel].motorTorque = half + moved;
    }

    // --- tyres: each wheel's spin solved against drive, brakes and the road
    const float massPerWheel = settings_.mass / std::max(1, grounded);
    const Vec3 gravity = world.gravity();
    const float g = glm::length(gravity);
    int braked = 0;
    for (int i = 0; i < count; ++i) {
        const WheelSettings& ws = settings_.wheels[i];
        WheelState& state = wheels_[i];
        state.steerAngle = SteerAngle(ws, in.steer);
        const float share = ws.position.z >= 0.0f ? 1.0f : settings_.rearBrakeShare;
        state.brakeTorque = braking * settings_.brakeTorque * share +
                            (ws.handbrake ? in.handbrake * settings_.handbrakeTorque : 0.0f);
        if (state.grounded && state.brakeTorque > 0.0f) ++braked;
    }
    // Near rest the braked wheels together hold the whole car: against the
    // slope's pull and against the springs' push, which leans with the
    // chassis, not the road.
    const float massPerBrakedWheel = settings_.mass / std::max(1, braked);
    float support = 0.0f;
    for (int i = 0; i < count; ++i)
        if (wheels_[i].grounded) support += wheels_[i].suspensionForce + extra[i];
    const Vec3 holdPerBrakedWheel =
        (gravity * settings_.mass + up * support) / static_cast<float>(std::max(1, braked));
    const auto& assists = settings_.assists;
    for (int i = 0; i < count; ++i) {
        const WheelSettings& ws = settings_.wheels[i];
        WheelState& state = wheels_[i];
        const float omega0 = state.angularVelocity;
        if (!state.grounded) {
            // In the air only the drive and the brakes turn the wheel.
            Tyre free{};
            free.inertia = inertia[i];
            free.radius = ws.radius;
            state.angularVelocity = SolveWheel(free, omega0, state.motorTorque, state.brakeTorque, dt);
            state.slipRatio = state.slipAngle = state.longitudinalForce = state.lateralForce = 0.0f;
            continue;
        }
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

        // Friction of this tyre on this surface under this load: a tyre
        // pressed harder grips less than in proportion.
        const float loadShare = staticLoad > 0.0f ? load / staticLoad : 1.0f;
        const float sensitivity = std::clamp(1.0f - ws.loadSensitivity * (loadShare - 1.0f), 0.5f, 1.25f);
        const float grip = sensitivity * state.surfaceFriction;
        Tyre tyre;
        tyre.radius = ws.radius;
        tyre.inertia = inertia[i];
        tyre.along = along;
        tyre.alongScale = 1.0f / (std::max(std::abs(along), kSlipSpeed) * ws.peakSlipRatio);
        tyre.lateralSlip =
            across / std::max(std::abs(along), kSlipSpeed) / std::tan(ws.peakSlipAngle * kRadPerDegree);
        tyre.peakX = ws.longitudinalFriction * grip * load;
        tyre.peakY = ws.lateralFriction * grip * load;
        tyre.slide = ws.slideFriction;

        float omega = SolveWheel(tyre, omega0, state.motorTorque, state.brakeTorque, dt);
        // The assists hold the slip at the peak the lateral slip leaves.
        const float room = std::sqrt(std::max(kLeastAssistSlip, 1.0f - tyre.lateralSlip * tyre.lateralSlip));
        const float peakSpeed = room / tyre.alongScale;  // slip speed at the peak, m/s
        if (assists.abs && state.brakeTorque > 0.0f) {
            if (along > 0.0f) omega = std::max(omega, std::min(omega0, (along - peakSpeed) / ws.radius));
            if (along < 0.0f) omega = std::min(omega, std::max(omega0, (along + peakSpeed) / ws.radius));
        }
        if (assists.tractionControl && state.motorTorque != 0.0f) {
            if (state.motorTorque > 0.0f)
                omega = std::min(omega, std::max(along + peakSpeed, 0.0f) / ws.radius);
            if (state.motorTorque < 0.0f)
                omega = std::max(omega, std::min(along - peakSpeed, 0.0f) / ws.radius);
        }
        state.angularVelocity = omega;
        const float slip = (omega * ws.radius - along) * tyre.alongScale;  // over the peak slip
        float longitudinal = 0.0f, lateral = 0.0f;
        tyre.Forces(slip, longitudinal, lateral);
        state.slipRatio = slip * ws.peakSlipRatio;
        state.slipAngle = std::atan2(across, std::max(std::abs(along), kSlipSpeed)) / kRadPerDegree;

        // Near rest slip means nothing: the tyre holds by damping the slide
        // (and, braked, against the slope), as a standing tyre's rubber does.
        const float hold = 1.0f - std::clamp(glm::length(contactVelocity) / kHoldSpeed, 0.0f, 1.0f);
        if (hold > 0.0f) {
            const float still =
                -(kGripResponse * across * massPerWheel / dt) - glm::dot(gravity * massPerWheel, wheelRight);
            lateral += (std::clamp(still, -tyre.peakY, tyre.peakY) - lateral) * hold;
            if (state.brakeTorque > 0.0f && omega == 0.0f) {
                const float brakeLimit = std::min(state.brakeTorque / ws.radius, tyre.peakX);
                const float stop = -(kHoldResponse * along * massPerBrakedWheel / dt) -
                                   glm::dot(holdPerBrakedWheel, wheelForward);
                longitudinal += (std::clamp(stop, -brakeLimit, brakeLimit) - longitudinal) * hold;
            }
        }
        // A rolling tyre loses to its rolling resistance; a held one does not roll.
        if (omega != 0.0f)
            longitudinal -= settings_.rollingResistance * load *
                            (along > 0.0f   ? 1.0f
                             : along < 0.0f ? -1.0f
                                            : 0.0f);
        // Friction ellipse: both together cannot exceed the grip.
        const float lx = tyre.peakX > 0.0f ? longitudinal / tyre.peakX : 0.0f;
        const float ly = tyre.peakY > 0.0f ? lateral / tyre.peakY : 0.0f;
        const float used = std::sqrt(lx * lx + ly * ly);
        if (used > 1.0f) {
            longitudinal /= used;
            lateral /= used;
        }
        state.longitudinalForce = longitudinal;
        state.lateralForce = lateral;
        world.AddForceAtPosition(body, up * (state.suspensionForce + extra[i]), state.contactPoint);
        const Vec3 rollCenter = state.contactPoint + n * ws.rollCenterHeight;
        world.AddForceAtPosition(body, wheelForward * longitudinal + wheelRight * lateral, rollCenter);
    }
    if (clutchLocked_ && engineRunning_) {
        float after = 0.0f;
        for (const auto& d : settings_.differentials)
            for (int w : {d.leftWheel, d.rightWheel}) after += d.torqueShare * wheels_[w].angularVelocity;
        after = shareSum > 0.0f ? after / shareSum : 0.0f;
        const float ratio = GearRatio() * box.finalDrive;
        const float sign = gear_ == -1 ? -1.0f : 1.0f;
        rpm_ = std::clamp(after * sign * ratio * kRpmPerRadPerSecond, settings_.engine.minRpm,
                          settings_.engine.maxRpm);
    }

    // --- stability help: turns against a yaw rate beyond the steering's
    if (assists.stability > 0.0f && in.handbrake < 0.1f && forwardSpeed > kStabilitySpeed && grounded >= 3) {
        float front = 0.0f, rear = 0.0f, steerSum = 0.0f;
        int fronts = 0, rears = 0;
        for (int i = 0; i < count; ++i) {
            const WheelSettings& ws = settings_.wheels[i];
            if (ws.position.z >= 0.0f) {
                front += ws.position.z;
                steerSum += wheels_[i].steerAngle;
                ++fronts;
            } else {
                rear += ws.position.z;
                ++rears;
            }
        }
        const float wheelBase = fronts > 0 && rears > 0 ? front / fronts - rear / rears : 0.0f;
        if (wheelBase > 0.1f) {
            const float steerAngle = steerSum / fronts * kRadPerDegree;
            const float grip = settings_.wheels[0].lateralFriction;
            const float most = grip * g / forwardSpeed;
            const float wanted = std::clamp(forwardSpeed * std::tan(steerAngle) / wheelBase, -most, most);
            const float yawRate = glm::dot(world.AngularVelocity(body), up);
            const float excess = yawRate - wanted;
            // Only an excess in the direction of the turn (oversteer), or any
            // yaw against the steering.
            if (excess * yawRate > 0.0f) {
                const float yawInertia = 1.0f / std::max(1e-6f, chassis->getInvInertiaDiagLocal().y());
                const float limit = assists.stability * grip * settings_.mass * g * kStabilityArm;
                const float torque = std::clamp(-excess * yawInertia / kStabilityTime, -limit, limit);
                world.AddTorque(body, up * torque);
            }
        }
    }

    // Visual wheels ease along their travel so cast noise does not shake them.
    const float ease = 1.0f - std::exp(-dt / kVisualWheelEaseTime);
    for (int i = 0; i < count; ++i) {
        WheelState& state = wheels_[i];
        state.visualCompression += (state.compression - state.visualCompression) * ease;
        const float rolled = state.angularVelocity * dt / kRadPerDegree;
        state.spinAngle = std::fmod(std::fmod(state.spinAngle + rolled, 360.0f) + 360.0f, 360.0f);
    }

    // Air drag.
    const float airSpeed = glm::length(velocity);
    if (airSpeed > 0.0f) world.AddForce(body, -velocity * (settings_.dragCoefficient * airSpeed));
}

float VehicleController::TyreSlide() const {
    if (!(speed_ > kHoldSpeed * 3.6f)) return 0.0f;
    float most = 0.0f;
    const std::size_t n = std::min(settings_.wheels.size(), wheels_.size());
    for (std::size_t i = 0; i < n; ++i) {
        const WheelState& w = wheels_[i];
        const WheelSettings& tyre = settings_.wheels[i];
        if (!w.grounded) continue;
        const float along = tyre.peakSlipRatio > 0.0f ? std::fabs(w.slipRatio) / tyre.peakSlipRatio : 0.0f;
        const float across = tyre.peakSlipAngle > 0.0f ? std::fabs(w.slipAngle) / tyre.peakSlipAngle : 0.0f;
        const float slide = std::max(along, across);
        if (std::isfinite(slide)) most = std::max(most, slide);
    }
    return most;
}

void VehicleController::ShowRemoteRpm(float rpm) {
    if (!std::isfinite(rpm)) return;
    rpm_ = std::clamp(rpm, settings_.engine.minRpm, settings_.engine.maxRpm);
}

}  // namespace dt
