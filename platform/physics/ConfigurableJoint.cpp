/*
 * Stores the settings of a joint and marks them dirty; the setters do not touch the physics world.
 * PhysicsSystem::BuildJoint reads the fields at the next sync, so several changes between two
 * syncs cost one rebuild. Enabling puts the joint on the list that sync walks, and disabling takes
 * it off and removes the world joint.
 */
#include "platform/physics/ConfigurableJoint.h"

#include <string>

#include "platform/engine/Log.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace dt {
namespace {
bool ValidAxis(int axis, const char* what) {
    if (axis >= 0 && axis <= 2) return true;
    Log::Warning(std::string("ConfigurableJoint: ") + what + " axis " + std::to_string(axis) +
                 " is not an axis (0 X, 1 Y, 2 Z); ignored");
    return false;
}
}  // namespace

void ConfigurableJoint::SetConnectedBody(Rigidbody* body) {
    connected_ = body;
    // connected_ reads null both for a joint tied to the world and for one whose body is gone;
    // this flag tells BuildJoint which case it has.
    hasConnected_ = body != nullptr;
    Changed();
}

void ConfigurableJoint::SetAnchor(const Vec3& local) {
    anchor_ = local;
    Changed();
}

void ConfigurableJoint::SetConnectedAnchor(const Vec3& point) {
    connectedAnchor_ = point;
    Changed();
}

void ConfigurableJoint::SetMotion(JointAxis& axis, JointMotion motion) {
    axis.motion = motion;
    Changed();
}

JointLimit ConfigurableJoint::linearLimit(int axis) const {
    // A bad axis is answered with a 0..0 range and no warning, unlike in the setter.
    if (axis < 0 || axis > 2) return {};
    return {linear_[axis].lower, linear_[axis].upper};
}

void ConfigurableJoint::SetLinearLimit(int axis, const JointLimit& limit) {
    if (!ValidAxis(axis, "linear limit")) return;
    // Only the bounds change, so a limit can be set before or after the axis is made Limited.
    linear_[axis].lower = limit.lower;
    linear_[axis].upper = limit.upper;
    Changed();
}

JointLimit ConfigurableJoint::angularLimit(int axis) const {
    if (axis < 0 || axis > 2) return {};
    return {angular_[axis].lower, angular_[axis].upper};
}

void ConfigurableJoint::SetAngularLimit(int axis, const JointLimit& limit) {
    if (!ValidAxis(axis, "angular limit")) return;
    angular_[axis].lower = limit.lower;
    angular_[axis].upper = limit.upper;
    Changed();
}

void ConfigurableJoint::OnEnable() {
    PhysicsSystem::Instance().AddJoint(this);
}
void ConfigurableJoint::OnDisable() {
    PhysicsSystem::Instance().RemoveJoint(this);
}

}  // namespace dt
