#pragma once
// WheelCollider: one wheel on its own, for bodies that are not a
// VehicleController's car (a trailer). It sits on a child object of a
// Rigidbody; each physics step it casts down its own -Y from its position over
// `suspensionDistance` + `radius`, and while it touches it pushes the body up
// with a spring and damper at the contact, holds it across the wheel with a
// grip limited by the load, and drives it along the wheel with motorTorque
// (minus a small rolling resistance). Colliders of its own body and of bodies
// jointed to it (the towing car) are not ground.
//
// Disabled, it touches nothing and reports no contact.
//
// The wheel rolls with the ground under it: while grounded, each step turns it
// about its own x by how far its contact point moved along the tyre over its
// radius (forward turns its top forward), and its `model`, when given, is
// turned so about the wheel's x on top of the pose it had when first turned.
// In the air, or disabled, it keeps the turn it has.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/physics/PhysicsWorld.h"

namespace dt {

class Collider;
class Rigidbody;

struct WheelGroundHit {
    Vec3 point{0.0f};  // world
    Vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;  // from the wheel's centre along its -Y
    Collider* collider = nullptr;
};

class WheelCollider : public Component {
public:
    float radius = 0.4f;               // m
    float suspensionDistance = 0.3f;   // m of travel
    float spring = 30000.0f;           // N per metre of compression
    float damper = 3000.0f;            // N per m/s of compression speed
    float lateralGrip = 6000.0f;       // N per m/s of sideways slide, up to the load times friction
    float friction = 1.0f;             // share of the load the tyre can hold
    float rollingResistance = 0.015f;  // share of the load
    float motorTorque = 0.0f;          // N m, positive forward
    LayerMask groundMask = kAllLayers;
    Ref<Transform> model;  // the wheel's look (a child of its object), turned as it rolls

    // The last step's contact; false while it touches nothing or is disabled.
    bool GetGroundHit(WheelGroundHit& hit) const;
    bool isGrounded() const { return grounded_; }
    // Metres of travel used, 0..suspensionDistance.
    float compression() const { return compression_; }
    // The body the wheel carries (found among its parents), or none.
    Rigidbody* attachedBody() const;
    // How far it has turned as it rolled, radians (forward positive), in -pi..pi.
    float rollAngle() const { return roll_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnFixedStep() override;

private:
    // Turns the wheel (and its model) by `metres` rolled along the tyre.
    void Roll(float metres);

    mutable Ref<Rigidbody> body_;
    bool grounded_ = false;
    float compression_ = 0.0f;
    float roll_ = 0.0f;
    bool modelPosed_ = false;
    Quat modelRotation_{1.0f, 0.0f, 0.0f, 0.0f};  // the model's own pose under the turn
    WheelGroundHit hit_;
};

}  // namespace dt
