#pragma once
// Trailer: a body on its own wheels that hangs on a car's hitch
// (TrailerConnection). Parked, the component is disabled: wheels off, the
// body five times its mass so it is hard to push. Coupled, the trailer is a
// child of the car, held by its ConfigurableJoint at the hitch, and each
// physics step it evens the roll of its axles (anti-roll) and helps the car
// along with its wheels' motor torque. Only TrailerConnection::Connect and
// Disconnect move between the two states; listeners of
// onConnectionStateChanged are told after each.
//
// The wheels (WheelCollider among the children, inactive ones included) are
// left or right by the sign of their local x; left and right of one index
// form an axle. Lists of unequal length pair only as far as the shorter one.
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/WheelCollider.h"

namespace drivetown {

class TrailerConnection;

class Trailer : public dt::Component {
public:
    static constexpr float kDefaultAntiRoll = 50000.0f;
    // A parked trailer weighs this many times its own mass.
    static constexpr float kParkedMassFactor = 5.0f;

    dt::Ref<dt::Transform> COM;
    dt::AudioClipPtr connectedAudio;
    dt::AudioClipPtr disconnectedAudio;
    dt::Notification<Trailer*, bool> onConnectionStateChanged;

    dt::Ref<dt::VehicleController> carController;
    dt::Ref<dt::Rigidbody> rigid;
    dt::Ref<dt::ConfigurableJoint> joint;
    float antiRoll = kDefaultAntiRoll;
    float mass = 0.0f;
    dt::Ref<dt::AudioSource> audio;
    std::vector<dt::Ref<dt::WheelCollider>> wheelColliders;
    std::vector<dt::Ref<dt::WheelCollider>> leftWheelColliders;
    std::vector<dt::Ref<dt::WheelCollider>> rightWheelColliders;

    TrailerConnection* Connection() const;
    // The hitch that held it last (it may still be sliding the trailer off), or none.
    TrailerConnection* LastConnection() const;
    // Uncouples it (under `newParent`) and ends any slide off its last hitch:
    // for a job that parks the trailer somewhere itself right after.
    void ParkUnder(dt::Transform* newParent);
    bool IsConnected() const { return Connection() != nullptr; }

    // Called by the hitch.
    void OnConnected(TrailerConnection* connection);
    void OnDisconnected(TrailerConnection* connection);

    // The anti-roll step on its own: pushes each axle's wheels towards an even
    // travel. Run by every physics step while coupled.
    void ApplyAntiRoll();
    // The force of each axle in the last anti-roll step (0 for an axle with
    // no wheel on the ground); positive pushes the left wheel down.
    const std::vector<float>& antiRollForces() const { return axleForces_; }
    // All six motions of the joint free: it holds nothing.
    static void FreeJoint(dt::ConfigurableJoint& joint);
    // How far a wheel hangs out, 0 (fully compressed) .. 1 (no ground).
    static float Travel(const dt::WheelCollider& wheel);

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFixedStep() override;

private:
    void SetWheelsEnabled(bool enabled);
    // Wheels off, at rest, heavy.
    void Park();

    // The hitch (a TrailerConnection), held by its base: the two refer to each other.
    dt::Ref<dt::Component> connection_;
    dt::Ref<dt::Component> lastConnection_;
    std::vector<float> axleForces_;
};

}  // namespace drivetown
