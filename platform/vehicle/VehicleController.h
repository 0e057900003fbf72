#pragma once
// VehicleController: drives the Rigidbody on its object as a car. Each physics
// step (in OnFixedStep, after the step's driver inputs and before the world
// steps, from the pose the body has at the step's start, teleports included)
// it reads the input record once,
// casts each wheel as a sphere down its suspension travel (on a triangle mesh
// checked by a ray down the wheel's centre line, which gives the exact touch
// on the surface below), and applies the suspension, tyre, drive, brake,
// anti-roll and air-drag forces to the chassis.
//
// Drivetrain: the engine (its torque curve, idle, limiter, drag growing with
// rpm) drives through a clutch that slips at a launch, the gearbox and the
// differentials to wheels that spin on their own: each wheel's speed is solved
// implicitly against its drive, brake and tyre force every step, so it may
// spin or lock. Tyres: the force follows a curve of the combined slip (slip
// ratio and slip angle) with a peak and a falling tail, within a friction
// ellipse, scaled by the load (less than in proportion) and the surface's
// friction, and acts at the axle's roll centre so the body rolls and pitches.
// Below walking pace the tyres hold by damping instead (slip is undefined at
// rest), so a standing car does not creep or jitter.
//
// Limits: the wheels are not bodies; a wheel touches the world only through its
// cast, so a wheel side-on against a wall is not felt. The assists are ideal:
// ABS and traction control hold a wheel's slip at its tyre's peak; the yaw
// damping is a torque on the body rather than braking of single wheels.
// Triggers and the chassis itself are not hit by the casts. Casts against
// very large boxes (kilometres) are imprecise in Bullet and make the car
// bounce: build long roads from triangle meshes.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/vehicle/VehicleRecords.h"

namespace dt {

class Rigidbody;
struct Contact;

// The driver's inputs, read once per physics step. Each is clamped on reading.
struct VehicleInput {
    float gas = 0.0f;        // 0..1
    float brake = 0.0f;      // 0..1; with the automatic gearbox it also reverses from rest
    float steer = 0.0f;      // -1 (left) .. 1 (right)
    float handbrake = 0.0f;  // 0..1
};

// What the last physics step found for one wheel.
struct WheelState {
    bool grounded = false;
    // The same for both wheels of an axle: either of them touches. The drive
    // is shared by it, so one wheel's cast flickering at a kerb's edge does not
    // swing the whole axle's torque to the other wheel and back.
    bool axleGrounded = false;
    Vec3 contactPoint{0.0f};
    Vec3 contactNormal{0.0f, 1.0f, 0.0f};
    float compression = 0.0f;      // m of travel used, 0..suspensionDistance
    float suspensionForce = 0.0f;  // N
    float steerAngle = 0.0f;       // degrees
    float motorTorque = 0.0f;      // N m
    float brakeTorque = 0.0f;      // N m
    float angularVelocity = 0.0f;  // rad/s, positive rolling forward
    // (wheel speed - road speed) / road speed, the road speed taken as at
    // least walking pace: -1 locked, above 0 spinning.
    float slipRatio = 0.0f;
    float slipAngle = 0.0f;          // degrees, positive sliding to the wheel's right
    float longitudinalForce = 0.0f;  // N along the wheel, from the road
    float lateralForce = 0.0f;       // N across the wheel
    float surfaceFriction = 1.0f;    // of what it touches
    // For drawing: the travel eased towards `compression`, and the spin angle.
    float visualCompression = 0.0f;  // m
    float spinAngle = 0.0f;          // degrees, 0..360
};

enum class IndicatorState { Off = 0, Right = 1, Left = 2, All = 3 };

class VehicleController : public Component {
public:
    VehicleController();

    // Validates the record (logging what it mends) and takes it as the car.
    // With the same number of wheels the wheels keep their state, so tuning
    // may change a copy of settings() and hand it back.
    void SetSettings(VehicleSettingsRecord settings);
    const VehicleSettingsRecord& settings() const { return settings_; }
    // After a change of engine power in settings: derives the peak torque again.
    void RecomputeTorqueCurve();
    void SetMaxPower(float kilowatts);
    // The speed (km/h) above which the engine gives no drive; at least 1.
    float maxSpeed() const { return settings_.maxSpeed; }
    void SetMaxSpeed(float kmh);

    void SetInput(const VehicleInput& input) { input_ = input; }
    const VehicleInput& input() const { return input_; }
    // How hard the driver brakes, 0..1, as the step applies it: the brake
    // pedal, or the gas while the automatic gearbox backs up (the pedals swap);
    // 0 while the car takes no input. What brake lights show.
    float braking() const;
    // While false the inputs are ignored (no gas, no steering) and the brakes hold.
    bool canControl = true;

    void StartEngine() { engineRunning_ = true; }
    void StopEngine() { engineRunning_ = false; }
    bool engineRunning() const { return engineRunning_; }
    float rpm() const { return rpm_; }
    // For a car driven elsewhere (a networked car's replica, whose controller
    // does not step): the rpm its sounds show, clamped to the engine's range;
    // a non-finite value is ignored.
    void ShowRemoteRpm(float rpm);
    // Whether the clutch slips or is open (neutral, changing gear, launching).
    bool clutchSlipping() const { return !clutchLocked_; }
    // The largest slip of a grounded wheel over its tyre's peak, the larger of
    // along and across (1: at the peak of grip); 0 below walking pace, where
    // the tyres hold by damping and slip means nothing. What tyres squeal by.
    float TyreSlide() const;

    // -1 reverse, 0 neutral, 1.. forward gears.
    int gear() const { return gear_; }
    // Manual gearbox only (the automatic picks its own); out of range is ignored.
    void SetGear(int gear);
    bool changingGear() const { return shiftTimer_ > 0.0f; }

    float speed() const { return speed_; }        // km/h along the chassis, never negative
    int direction() const { return direction_; }  // 1 forward, -1 backward
    // A driver's request to go forward (1) or back up (-1). With the automatic
    // gearbox below walking pace it selects first or reverse at once, and
    // direction() reads the request until the next step measures the motion;
    // other values are ignored.
    void SetDirection(int direction);

    // Set every physics step by an AI driver that drives this car (false when
    // the player or nobody does). The car itself does not read it.
    bool AIController = false;
    const std::vector<WheelState>& wheels() const { return wheels_; }

    // The visual wheel's pose in the chassis' local axes: eased along its
    // travel, steered, spun and cambered. Identity for a wheel that is not there.
    void VisualWheelPose(int wheel, Vec3& position, Quat& rotation) const;

    // Indicators: a blink period begins when the state is set and again every
    // kIndicatorPeriod of game time after it; the lamps are lit in its first half.
    void SetIndicator(IndicatorState state);
    IndicatorState indicator() const { return indicator_; }
    // Game seconds into the current blink period, 0..kIndicatorPeriod (0 while
    // Off). Read from the frame's game time, so in every frame it is below the
    // frame's delta time exactly when a new period has just begun.
    float indicatorTimer() const;
    bool indicatorLampOn() const;
    Notification<IndicatorState> onIndicatorChanged;
    static constexpr float kIndicatorPeriod = 1.0f;  // s

    bool lowBeam = false;
    bool highBeam = false;

    // Damage 0..1, counted only while damageEnabled. Repair() clears it and
    // marks the car repaired until it takes damage again.
    bool damageEnabled = true;
    void AddDamage(float amount);
    float damage() const { return damage_; }
    bool repaired() const { return repaired_; }
    void Repair();
    // A contact of the chassis whose impulse (N s) passes the threshold adds
    // the excess times damagePerImpulse; a car at rest on something never does.
    float damageImpulseThreshold = 3000.0f;
    float damagePerImpulse = 2.0e-5f;

    // Raised when the chassis starts touching something, with the contact
    // (point, normal, impulse, relative velocity); the car camera shakes from it.
    Notification<const Contact&> onCollision;

    void OnContactEnter(const Contact& contact) override;
    void OnContactStay(const Contact& contact) override;

    // After every driver input of the step (FixedStepOrder).
    FixedStepOrder fixedStepOrder() const override { return FixedStepOrder::Vehicle; }
    void OnEnable() override;
    void OnFixedStep() override;

private:
    // Hands the car's mass and centre of mass to the Rigidbody, when there is one.
    void ApplyBody();
    void UpdateGearbox(float wheelRpm, float dt);
    float GearRatio() const;  // of the gear engaged; 0 in neutral
    // The engine's step: its rpm and the torque it sends to the driven wheels
    // (signed along the car), and the rotating inertia it adds to them.
    void StepEngine(float throttle, float drivenOmega, float dt, float& wheelTorque, float& inertia);
    float SteerAngle(const WheelSettings& wheel, float steer) const;
    void DamageFrom(const Contact& contact);
    void PairAxles();

    VehicleSettingsRecord settings_ = VehicleSettingsRecord::FourWheelCar();
    std::vector<WheelState> wheels_ = std::vector<WheelState>(4);
    // Each wheel's partner on its axle (from the differentials, then the
    // anti-roll bars), or -1 for a wheel on its own.
    std::vector<int> axlePartner_;
    std::vector<float> antiRollLoad_;  // N per wheel moved by the anti-roll bars this step
    std::vector<float> wheelInertia_;  // kg m^2 per wheel this step, with the engine's share
    VehicleInput input_;
    bool engineRunning_ = true;
    float rpm_ = 0.0f;
    bool clutchLocked_ = false;
    int gear_ = 1;
    float shiftTimer_ = 0.0f;
    float speed_ = 0.0f;
    int direction_ = 1;
    IndicatorState indicator_ = IndicatorState::Off;
    double indicatorStart_ = 0.0;  // game time the state was set
    float damage_ = 0.0f;
    bool repaired_ = false;
};

}  // namespace dt
