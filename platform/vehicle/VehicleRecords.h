#pragma once
// Settings records of a car: wheels, engine, gearbox, differentials, anti-roll
// bars and the whole car. Plain data with defaults for a mid-size hatchback;
// the vehicle reads them when it is built and when its tuning changes.
//
// Units: metres, kilograms, seconds, newtons, newton-metres, revolutions per
// minute; angles in degrees. Positions are in the chassis' local axes (+X
// right, +Y up, +Z forward), from the chassis origin.
//
// Limits: Validate() clamps values that would break the model (negative
// masses, zero radii, an empty gear list) and logs each fix; it does not judge
// whether a tuning is sensible.
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace dt {

struct WheelSettings {
    Vec3 position{0.0f};                // where the suspension is fully extended, at the wheel centre
    float radius = 0.33f;               // m
    float width = 0.22f;                // m
    float mass = 18.0f;                 // kg, for the wheel's spin inertia
    float camber = 0.0f;                // degrees, shown on the visual wheel only
    float suspensionDistance = 0.25f;   // m of travel below `position`
    float spring = 35000.0f;            // N per metre of compression
    float damper = 4500.0f;             // N per m/s of compression speed
    float targetPosition = 0.5f;        // 0..1 of the travel where the spring rests under the static load
    float maxSteerAngle = 0.0f;         // degrees; 0 for a wheel that does not steer
    float longitudinalFriction = 1.1f;  // peak friction coefficient along the wheel
    float lateralFriction = 1.0f;       // peak friction coefficient across the wheel
    bool handbrake = false;             // the handbrake acts on this wheel
    // The tyre curve: the force rises with slip to its peak at these slips,
    // then falls towards slideFriction of the peak as the tyre slides.
    float peakSlipRatio = 0.1f;    // longitudinal, (wheel speed - road speed) / road speed
    float peakSlipAngle = 8.0f;    // degrees
    float slideFriction = 0.75f;   // 0..1 of the peak friction left when sliding
    float loadSensitivity = 0.1f;  // 0..0.5: friction lost per extra static load (twice the load: 10 %)
    // Height above the contact patch where the tyre forces reach the body
    // (the axle's roll centre): lower rolls and pitches the body more.
    float rollCenterHeight = 0.08f;  // m
};

// Torque against rpm as points; the engine reads between them linearly.
struct TorqueCurvePoint {
    float rpm = 0.0f;
    float fraction = 1.0f;  // 0..1 of maxTorque
};

struct EngineSettings {
    float maxPower = 110.0f;  // kW; RecomputeTorqueCurve derives maxTorque from it
    float maxTorque = 0.0f;   // N m at the curve's peak; 0 until derived
    float minRpm = 900.0f;    // idle
    float maxRpm = 6500.0f;   // limiter
    float inertia = 0.25f;    // kg m^2 of the crank and flywheel
    // Share of maxTorque that drags the closed-throttle engine at maxRpm; it
    // grows with the rpm.
    float engineBrake = 0.4f;
    std::vector<TorqueCurvePoint> torqueCurve{
        {900.0f, 0.55f}, {2500.0f, 0.9f}, {4200.0f, 1.0f}, {5800.0f, 0.92f}, {6500.0f, 0.75f}};
};

enum class TransmissionMode { Automatic, Manual };

struct GearboxSettings {
    TransmissionMode mode = TransmissionMode::Automatic;
    std::vector<float> forwardRatios{3.6f, 2.1f, 1.4f, 1.05f, 0.82f};
    float reverseRatio = 3.3f;  // positive; the sign comes from the gear
    float finalDrive = 3.9f;
    float shiftUpRpm = 5600.0f;    // automatic: shift up above this
    float shiftDownRpm = 2200.0f;  // automatic: shift down below this
    float shiftTime = 0.25f;       // s with the clutch open while changing gear
    float efficiency = 0.9f;       // 0..1 of the engine torque that reaches the wheels
    // The clutch slips below this engine rpm at full throttle (idle at none),
    // so a standing car launches with the engine held there.
    float launchRpm = 2500.0f;
};

// Shares the drive torque between two wheels (indices into the car's wheels).
// Open: each wheel gets half and they may turn at different speeds.
// limitedSlip moves up to that share of the axle's torque from the faster to
// the slower wheel. torqueShare is the centre split of an all-wheel drive.
struct DifferentialSettings {
    int leftWheel = -1;
    int rightWheel = -1;
    float torqueShare = 1.0f;  // 0..1 of the engine torque sent to this axle
    float limitedSlip = 0.0f;  // 0 open .. 1 locked
};

// Driving aids, each switchable.
struct AssistSettings {
    bool abs = true;              // the brakes never hold a wheel past its peak grip
    bool tractionControl = true;  // the drive never spins a wheel past its peak grip
    // Yaw damping: turns against a yaw rate beyond what the steering asks, as a
    // share of the car's own grip; 0 off. Off while the handbrake is pulled.
    float stability = 0.5f;
};

// Resists body roll by moving load between the two wheels of an axle.
struct AntiRollBarSettings {
    int leftWheel = -1;
    int rightWheel = -1;
    float stiffness = 9000.0f;  // N per metre of compression difference
};

struct VehicleSettingsRecord {
    float mass = 1300.0f;                  // kg of the chassis
    Vec3 centerOfMass{0.0f, 0.35f, 0.1f};  // local, m; low keeps the car on its wheels
    float maxSpeed = 190.0f;               // km/h; no drive torque above it
    float brakeTorque = 2200.0f;           // N m per front wheel at full brake
    float rearBrakeShare = 0.6f;           // 0..1: the rear wheels get this share of brakeTorque
    float handbrakeTorque = 3500.0f;       // N m per handbrake wheel
    float maxSteerAngleAtSpeed = 0.35f;    // share of the steering left at maxSpeed
    float dragCoefficient = 0.42f;         // N per (m/s)^2, air drag
    float rollingResistance = 0.015f;      // share of the wheel load
    float antiRollHorizontalFront = 1.0f;  // multiplier of the front bars' stiffness
    float antiRollHorizontalRear = 1.0f;   // multiplier of the rear bars' stiffness
    float antiRollVertical = 0.0f;         // 0..1: pitch resistance between front and rear axles
    std::vector<WheelSettings> wheels;
    EngineSettings engine;
    GearboxSettings gearbox;
    std::vector<DifferentialSettings> differentials;
    std::vector<AntiRollBarSettings> antiRollBars;
    AssistSettings assists;

    // A four-wheeled front-drive car: wheels front-left, front-right,
    // rear-left, rear-right; the front pair steers, the rear has the handbrake.
    static VehicleSettingsRecord FourWheelCar();
    // Clamps what would break the model; logs each change.
    void Validate();
};

// Fills engine.maxTorque from engine.maxPower and the curve: the torque at
// which the curve's best point gives that power.
void RecomputeTorqueCurve(EngineSettings& engine);
// Torque fraction (0..1) at `rpm`, read linearly between the curve's points
// and held at its ends; 1 for an empty curve.
float TorqueFraction(const EngineSettings& engine, float rpm);

// A measured curve: torque (N m) at rpm.
struct TorquePoint {
    float rpm = 0.0f;
    float torque = 0.0f;
};
// Takes a measured curve as the engine's: the fractions of its peak, and the
// peak power it gives as maxPower (so tuning may scale it through the power).
// Points at or below 0 rpm, with a negative or NaN torque, or a curve with no
// torque at all leave the engine as it was and return false.
bool SetTorqueCurve(EngineSettings& engine, const std::vector<TorquePoint>& curve);

}  // namespace dt
