#pragma once
// NetworkWheels: the four wheels of a networked car. The owner writes each
// wheel's local rotation and the local height of the front and rear axle
// (the front-left and rear-left wheels) into the observed stream: the wheel
// buffer of CarStateBuffers.h and its length. A replica turns each wheel
// towards its received rotation by a normalised lerp of frame time * 10 and
// sets the wheels' local height, keeping their local x and z.
//
// Mended: the buffer is checked before it is read; a received rotation with
// no usable length (zero) is never normalised: that wheel keeps its own.
//
// Limits: main thread only; wheels that are not given are skipped.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/bitpack/CarStateBuffers.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/net/NetworkView.h"

namespace drivetown {

class NetworkWheels : public dt::Component, public dt::NetworkObserved {
public:
    static constexpr float WHEEL_ROTATION_SPEED = 10.0f;
    enum Wheel { FrontLeft = 0, FrontRight = 1, RearLeft = 2, RearRight = 3 };

    // The visual wheels, front-left, front-right, rear-left, rear-right.
    std::array<dt::Ref<dt::GameObject>, 4> wheels;

    // The received state.
    dt::Quat flWheelRot = dt::IdentityQuat(), frWheelRot = dt::IdentityQuat();
    dt::Quat rlWheelRot = dt::IdentityQuat(), rrWheelRot = dt::IdentityQuat();
    float frontY = 0.0f, rearY = 0.0f;
    bool received = false;
    std::vector<std::uint8_t> buffer;
    std::int32_t packedSize = 0;

    int refusedUpdates() const { return refused_; }

    void OnCreate() override;
    void OnFrame() override;
    void OnSerializeView(dt::NetStream& stream, const dt::NetMessageInfo& info) override;

    // The owner's wheels as they stand now.
    dt::CarWheelsState Current() const;
    // Takes a received state; a wheel whose rotation is unusable keeps its last one.
    void TakeState(const dt::CarWheelsState& state);
    void MoveReplica(float frameTime);

private:
    dt::Ref<dt::NetworkView> view_;
    int refused_ = 0;
};

}  // namespace drivetown
