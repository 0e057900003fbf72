#pragma once
// NetworkCarController: the body of a networked car. The owner's copy is
// simulated by the vehicle controller and writes its pose and velocity into
// the view's observed stream; every other copy is a kinematic replica that
// glides towards the received pose, extrapolated along the received velocity.
//
// Stream items: the car body buffer (CarStateBuffers.h, quantizer entry 0 of
// the scene's PackingSettings), then its length as a 32-bit integer.
//
// Replica motion, each frame while connected and the view is another's:
//   target = received position + Projection(t): along the received velocity
//   and the change of velocity between the last two states (a slowing car
//   stops where its speed runs out, never backing up; near rest only the
//   velocity counts). t is the game time since the state arrived, capped at
//   MAX_EXTRAPOLATION (a silent owner's car stops instead of flying off),
//   plus 1 / CHASSIS_POSITION_CHANGE_SPEED (the glide trails its target by
//   that much time), plus the state's transit (this client's round
//   trip to the server, the owner's way there taken as long as ours back;
//   at most MAX_TRANSIT). The position closes the gap by frame time * 4 (at
//   most all of it) and snaps to the target when it would end more than
//   DISTANCE_TRESHOLD from it (from the target rather than the received
//   position, which a fast car's target runs ahead of); the rotation moves
//   by a normalised lerp of the same factor. Moving backwards (the velocity
//   against the car's forward axis) sets the condition record's BackLight.
//
// Set-up when the service creates the car (OnNetworkCreated, every client;
// "local" when the creator is this client's player): the body is dynamic and
// the `ownerOnly` components enabled only when local; `offlineOnly` ones are
// disabled on every client (the fuel tank); every NetworkObject below applies
// its creation rule (NetworkObject.h); car lights follow the vehicle
// controller only when local (a replica's follow its condition record); a
// replica moves the colliders of `layersToChange` to `targetLayer`, takes the
// creator's tuning and shows its nickname on the ProfileHolder.
//
// Mended against a plain reading of the wire: a peer's buffer is checked
// (length, end marker, widths) before it is read; position floats must be
// finite; a received rotation that is not a usable quaternion (zero, or
// near it) is dropped rather than normalised; the extrapolation is capped;
// an invalid targetLayer (outside 0..31) is refused with one log line and no
// collider moved.
//
// Limits: main thread only; the shared packer of PackingSettings is used for
// one whole buffer per call.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitpack/CarStateBuffers.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/Rigidbody.h"

namespace drivetown {

class NetworkConditionManager;

class NetworkCarController : public dt::Component, public dt::NetworkObserved, public dt::NetworkCreated {
public:
    static constexpr float CHASSIS_ROTATION_SPEED = 4.0f;
    static constexpr float CHASSIS_POSITION_CHANGE_SPEED = 4.0f;
    static constexpr float DISTANCE_TRESHOLD = 5.0f;
    // Longest extrapolation along the received velocity (seconds).
    static constexpr float MAX_EXTRAPOLATION = 0.5f;
    // Longest time a state is taken to have been on its way (seconds).
    static constexpr float MAX_TRANSIT = 0.4f;
    // The owner's acceleration is worked out from two states that came
    // between these many seconds apart, and taken at most this large (m/s²);
    // below MIN_ACCELERATING_SPEED (m/s) it is not used.
    static constexpr double MIN_ACCELERATION_INTERVAL = 0.05;
    static constexpr double MAX_ACCELERATION_INTERVAL = 1.0;
    static constexpr float MAX_ACCELERATION = 20.0f;
    static constexpr float MIN_ACCELERATING_SPEED = 0.5f;

    // Colliders on these layers move to targetLayer on replicas.
    std::uint32_t layersToChange = 0;
    int targetLayer = -2;
    // Enabled only on the owner's copy (the vehicle controller, its input,
    // the wheel visuals); disabled on every networked copy (the fuel tank).
    std::vector<dt::Ref<dt::Component>> ownerOnly;
    std::vector<dt::Ref<dt::Component>> offlineOnly;

    // The last received state; on creation the object's own pose.
    dt::Vec3 selfPos{0.0f};
    dt::Quat selfRot = dt::IdentityQuat();
    dt::Vec3 rigVelocity{0.0f};
    // The change of velocity between the last two states (m/s²).
    dt::Vec3 rigAcceleration{0.0f};
    double updateTime = 0.0;
    // How long a received state was on its way (seconds): set each frame
    // from the client's round trip; the replica projects that much further.
    float transit = 0.0f;
    std::vector<std::uint8_t> buffer;
    std::int32_t packedSize = 0;

    // Raised when a networked car has been set up, with its creator.
    static dt::Notification<NetworkCarController*, const dt::NetPlayer*>& onCarSpawned();

    dt::NetworkView* view() const { return view_.get(); }
    NetworkConditionManager* conditionManager() const;
    // Connected and the view is another player's.
    bool IsReplica() const;
    // Whether the car was set up for its creator (false before the set-up).
    bool isLocalCar() const { return local_; }
    // Received updates refused (bad buffer, unusable rotation).
    int refusedUpdates() const { return refused_; }

    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;
    void OnSerializeView(dt::NetStream& stream, const dt::NetMessageInfo& info) override;
    void OnNetworkCreated(const dt::NetPlayer& creator) override;

    // The transit of an owner's state given this client's round trip to the
    // server: the owner's way there is taken to be as long as ours back.
    static float TransitFromRoundTrip(int roundTripMs);
    // One step of replica motion over `frameTime` at game time `now`.
    void MoveReplica(float frameTime, double now);
    // Where the owner's car is taken to be `t` seconds after the last state,
    // relative to its position then: along the velocity and the change of it,
    // a slowing car stopping where its speed runs out.
    dt::Vec3 Projection(float t) const;
    // Takes a received car body state as if it had arrived at `now`; false
    // (and the state unchanged) when the rotation is unusable.
    bool TakeState(const dt::CarBodyState& state, double now);

private:
    void Refuse(const std::string& why);

    dt::Ref<dt::NetworkView> view_;
    dt::Ref<dt::Rigidbody> body_;
    dt::Ref<dt::Component> condition_;
    bool local_ = false;
    bool hasState_ = false;
    int refused_ = 0;
};

// Normalised lerp by the shorter way; `from` stays when the result has no
// usable length.
dt::Quat SafeNlerp(const dt::Quat& from, const dt::Quat& to, float t);
// A quaternion whose length is far enough from 0 to normalise.
bool UsableQuat(const dt::Quat& q);

}  // namespace drivetown
