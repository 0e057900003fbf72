/*
 * Runs the trailer's side of coupling: wheels, body mass, towing forces and sounds. OnCreate
 * collects the parts and the true mass; OnEnable then decides between live and parked by looking
 * for a car among the parents, so the hitch must set the parent before it enables the component.
 * While enabled, each physics step applies anti-roll forces and wheel torque; disabling goes
 * through Park. OnConnected and OnDisconnected only record the hitch, play the sound and tell the
 * listeners.
 */
#include "vehicle/trailer/Trailer.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "vehicle/trailer/TrailerConnection.h"

namespace drivetown {

namespace {
// The car's anti-roll stiffness of its front axle, or the trailer's own when
// the car has no front bar.
float FrontAntiRoll(const dt::VehicleController& car, float fallback) {
    const dt::VehicleSettingsRecord& s = car.settings();
    // The first bar whose left wheel has z of 0 or more counts as the front one. Indices outside
    // the wheel list are skipped.
    for (const dt::AntiRollBarSettings& bar : s.antiRollBars) {
        if (bar.leftWheel < 0 || bar.leftWheel >= static_cast<int>(s.wheels.size())) continue;
        if (s.wheels[bar.leftWheel].position.z >= 0.0f) return bar.stiffness * s.antiRollHorizontalFront;
    }
    return fallback;
}
}  // namespace

TrailerConnection* Trailer::Connection() const {
    return static_cast<TrailerConnection*>(connection_.get());
}

TrailerConnection* Trailer::LastConnection() const {
    return static_cast<TrailerConnection*>(lastConnection_.get());
}

void Trailer::ParkUnder(dt::Transform* newParent) {
    if (TrailerConnection* hitch = Connection()) hitch->Disconnect(newParent);
    // Disconnect clears Connection() and starts a slide, so this comes second and goes through
    // LastConnection(). It also ends a slide left from an earlier uncoupling.
    if (TrailerConnection* hitch = LastConnection()) hitch->StopSlide();
}

void Trailer::OnCreate() {
    wheelColliders.clear();
    leftWheelColliders.clear();
    rightWheelColliders.clear();
    for (dt::WheelCollider* wheel : gameObject()->GetComponentsInChildren<dt::WheelCollider>(true)) {
        wheelColliders.emplace_back(wheel);
        // A wheel at exactly x = 0 goes to the right list. Axles pair by index, so both sides must
        // come in the same order among the children.
        const float x = transform()->InverseTransformPoint(wheel->transform()->position()).x;
        (x < 0.0f ? leftWheelColliders : rightWheelColliders).emplace_back(wheel);
    }
    SetWheelsEnabled(false);

    rigid = gameObject()->GetComponent<dt::Rigidbody>();
    if (dt::Rigidbody* body = rigid.get()) {
        // Read before any parking, since Park writes five times this value to the body.
        mass = body->mass();
        if (const dt::Transform* com = COM.get())
            body->SetCenterOfMass(transform()->InverseTransformPoint(com->position()));
    } else {
        dt::Log::Warning("Trailer [" + gameObject()->name() + "]: no Rigidbody, it cannot be towed");
    }
    joint = gameObject()->GetComponent<dt::ConfigurableJoint>();
    if (dt::ConfigurableJoint* j = joint.get()) {
        FreeJoint(*j);
    } else {
        dt::Log::Warning("Trailer [" + gameObject()->name() +
                         "]: no ConfigurableJoint, it cannot be coupled");
    }

    dt::GameObject* sound = dt::GameObject::Create("Audio", transform());
    sound->transform()->SetLocalPosition(dt::Vec3(0.0f));
    auto* source = sound->AddComponent<dt::AudioSource>();
    source->maxDistance = 10.0f;
    source->spatialBlend = 1.0f;
    source->volume = 0.8f;
    source->playOnCreation = false;
    audio = source;
}

void Trailer::OnStart() {
    // Once more through the enable logic, now that the scene is set up.
    gameObject()->SetActive(false);
    gameObject()->SetActive(true);
}

void Trailer::OnEnable() {
    dt::Transform* parent = transform()->parent();
    dt::VehicleController* car =
        parent ? parent->gameObject()->GetComponentInParent<dt::VehicleController>() : nullptr;
    carController = car;
    if (car) {
        antiRoll = FrontAntiRoll(*car, antiRoll);
        SetWheelsEnabled(true);
        if (dt::Rigidbody* body = rigid.get(); body && mass > 0.0f) body->SetMass(mass);
    } else {
        // Switching off from inside its own enabling delivers no disabling: park here.
        Park();
        SetEnabled(false);
    }
}

void Trailer::OnDisable() {
    Park();
}

void Trailer::Park() {
    SetWheelsEnabled(false);
    // OnFixedStep no longer runs once disabled, so the last torque would otherwise stay on the
    // wheels.
    for (auto& wheel : wheelColliders)
        if (dt::WheelCollider* w = wheel.get()) w->motorTorque = 0.0f;
    if (dt::Rigidbody* body = rigid.get()) {
        body->SetVelocity(dt::Vec3(0.0f));
        body->SetAngularVelocity(dt::Vec3(0.0f));
        // Computed from the stored mass, so parking twice does not add up: 800 kg gives 4000 kg
        // each time.
        if (mass > 0.0f) body->SetMass(kParkedMassFactor * mass);
    }
}

void Trailer::OnFixedStep() {
    ApplyAntiRoll();
    const dt::VehicleController* car = carController.get();
    // Each wheel gets a tenth of the engine's maximum torque, scaled by the gas: with a maximum of
    // 400 and half gas that is 0.5 * 40 = 20.
    const float torque = car ? car->input().gas * (car->settings().engine.maxTorque / 10.0f) : 0.0f;
    for (auto& wheel : wheelColliders)
        if (dt::WheelCollider* w = wheel.get()) w->motorTorque = torque;
}

void Trailer::FreeJoint(dt::ConfigurableJoint& j) {
    j.SetXMotion(dt::JointMotion::Free);
    j.SetYMotion(dt::JointMotion::Free);
    j.SetZMotion(dt::JointMotion::Free);
    j.SetAngularXMotion(dt::JointMotion::Free);
    j.SetAngularYMotion(dt::JointMotion::Free);
    j.SetAngularZMotion(dt::JointMotion::Free);
}

float Trailer::Travel(const dt::WheelCollider& wheel) {
    dt::WheelGroundHit hit;
    if (!wheel.GetGroundHit(hit) || wheel.suspensionDistance <= 0.0f) return 1.0f;
    const float y = wheel.transform()->InverseTransformPoint(hit.point).y;
    // The contact point lies below the wheel's origin, so -y is its depth. With radius 0.4,
    // suspension 0.2 and y = -0.5 the result is (0.5 - 0.4) / 0.2 = 0.5.
    return (-y - wheel.radius) / wheel.suspensionDistance;
}

void Trailer::ApplyAntiRoll() {
    dt::Rigidbody* body = rigid.get();
    if (!body) return;
    // Only as many axles as both sides have wheels.
    const std::size_t axles = std::min(leftWheelColliders.size(), rightWheelColliders.size());
    // Refilled with zeros, so an axle skipped below reports 0 and not its last force.
    axleForces_.assign(axles, 0.0f);
    for (std::size_t i = 0; i < axles; ++i) {
        const dt::WheelCollider* left = leftWheelColliders[i].get();
        const dt::WheelCollider* right = rightWheelColliders[i].get();
        if (!left || !right) continue;
        const bool leftGrounded = left->isGrounded() && left->isActiveAndEnabled();
        const bool rightGrounded = right->isGrounded() && right->isActiveAndEnabled();
        if (!leftGrounded && !rightGrounded) continue;
        // A left travel of 0.75 against 0.25 on the right gives 0.5 * 50000 = 25000: the body is
        // pushed down at the left wheel and up at the right. A wheel off the ground takes no force
        // itself.
        const float force = (Travel(*left) - Travel(*right)) * antiRoll;
        axleForces_[i] = force;
        if (leftGrounded)
            body->AddForceAtPosition(left->transform()->up() * -force, left->transform()->position());
        if (rightGrounded)
            body->AddForceAtPosition(right->transform()->up() * force, right->transform()->position());
    }
}

void Trailer::OnConnected(TrailerConnection* connection) {
    connection_ = connection;
    lastConnection_ = connection;
    if (dt::AudioSource* source = audio.get(); source && connectedAudio) source->PlayOneShot(connectedAudio);
    onConnectionStateChanged.Invoke(this, true);
}

void Trailer::OnDisconnected(TrailerConnection* connection) {
    // A call from a hitch that no longer holds the trailer must not clear the current one.
    if (Connection() != connection) return;
    connection_.Reset();
    if (dt::AudioSource* source = audio.get(); source && disconnectedAudio)
        source->PlayOneShot(disconnectedAudio);
    onConnectionStateChanged.Invoke(this, false);
}

void Trailer::SetWheelsEnabled(bool enabled) {
    for (auto& wheel : wheelColliders)
        if (dt::WheelCollider* w = wheel.get()) w->SetEnabled(enabled);
}

}  // namespace drivetown
