#pragma once
// ConfigurableJoint: ties the Rigidbody on its object to a connected body, or
// to the world when there is none. Each of the three linear and three angular
// motions (about the object's local axes) is Locked, Limited or Free (the
// default). The anchor is in the object's local space; the connected anchor
// is in the connected body's local space, or in the world without one; both
// are set by hand. The joint's rest orientation is the bodies' relative
// orientation when the joint is built (on enabling, or when the connected
// body changes). Joined bodies do not collide with each other.
//
// Changes take effect at the next physics step. While the object has no
// enabled Rigidbody, or a connected body was set but is gone or not enabled,
// the joint holds nothing.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace dt {

// The range of a Limited motion: metres, or degrees for angular motions
// (angular Y is kept within -89..89 degrees).
struct JointLimit {
    float lower = 0.0f;
    float upper = 0.0f;
};

class ConfigurableJoint : public Component {
public:
    Rigidbody* connectedBody() const { return connected_.get(); }
    // Null joins the body to the world.
    void SetConnectedBody(Rigidbody* body);
    Vec3 anchor() const { return anchor_; }
    void SetAnchor(const Vec3& local);
    Vec3 connectedAnchor() const { return connectedAnchor_; }
    void SetConnectedAnchor(const Vec3& point);

    JointMotion xMotion() const { return linear_[0].motion; }
    JointMotion yMotion() const { return linear_[1].motion; }
    JointMotion zMotion() const { return linear_[2].motion; }
    JointMotion angularXMotion() const { return angular_[0].motion; }
    JointMotion angularYMotion() const { return angular_[1].motion; }
    JointMotion angularZMotion() const { return angular_[2].motion; }
    void SetXMotion(JointMotion motion) { SetMotion(linear_[0], motion); }
    void SetYMotion(JointMotion motion) { SetMotion(linear_[1], motion); }
    void SetZMotion(JointMotion motion) { SetMotion(linear_[2], motion); }
    void SetAngularXMotion(JointMotion motion) { SetMotion(angular_[0], motion); }
    void SetAngularYMotion(JointMotion motion) { SetMotion(angular_[1], motion); }
    void SetAngularZMotion(JointMotion motion) { SetMotion(angular_[2], motion); }

    // axis 0 X, 1 Y, 2 Z; another axis is refused with a warning.
    JointLimit linearLimit(int axis) const;
    void SetLinearLimit(int axis, const JointLimit& limit);
    JointLimit angularLimit(int axis) const;
    void SetAngularLimit(int axis, const JointLimit& limit);

    // The joint in the physics world; none while it holds nothing.
    JointId jointId() const { return joint_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    void SetMotion(JointAxis& axis, JointMotion motion);
    void Changed() { dirty_ = true; }

    Ref<Rigidbody> connected_;
    bool hasConnected_ = false;  // a connected body was set (and may be gone)
    Vec3 anchor_{0.0f};
    Vec3 connectedAnchor_{0.0f};
    JointAxis linear_[3];
    JointAxis angular_[3];
    // Kept by PhysicsSystem: the world joint and the bodies it was built for.
    JointId joint_;
    BodyId builtBody_, builtConnected_;
    bool dirty_ = true;
};

}  // namespace dt
