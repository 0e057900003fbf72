/*
 * Sends the pose of four wheels as one packed buffer and eases a replica's wheels towards it. The
 * owner's stream takes Current(), packs it and writes buffer and length. A replica unpacks them
 * and stores the targets with TakeState, and OnFrame moves the wheels there through MoveReplica.
 * Both sides depend on the same packing settings, as the quantizer that wrote the bits is needed
 * to read them.
 */
#include "online/car/NetworkWheels.h"

#include "online/car/NetworkCarController.h"
#include "platform/bitpack/PackingSettings.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace drivetown {

void NetworkWheels::OnCreate() {
    view_ = gameObject()->GetComponent<dt::NetworkView>();
    if (dt::NetworkView* v = view_.get(); v && !v->IsObserved(this)) v->AddObserved(this);
}

dt::CarWheelsState NetworkWheels::Current() const {
    dt::CarWheelsState state;
    // A missing wheel is sent as the identity rotation, and below as height 0, so the state is
    // complete in any case.
    const auto rotation = [this](int i) {
        const dt::GameObject* w = wheels[static_cast<std::size_t>(i)].get();
        return w ? w->transform()->localRotation() : dt::IdentityQuat();
    };
    const auto height = [this](int i) {
        const dt::GameObject* w = wheels[static_cast<std::size_t>(i)].get();
        return w ? w->transform()->localPosition().y : 0.0f;
    };
    state.frontLeft = rotation(FrontLeft);
    state.frontRight = rotation(FrontRight);
    state.rearLeft = rotation(RearLeft);
    state.rearRight = rotation(RearRight);
    // One wheel stands for each axle: the left one gives the height for both sides.
    state.frontY = height(FrontLeft);
    state.rearY = height(RearLeft);
    return state;
}

void NetworkWheels::TakeState(const dt::CarWheelsState& state) {
    const auto take = [this](dt::Quat& into, const dt::Quat& from) {
        // Tested first because normalising a zero-length quaternion would divide by zero. Each
        // unusable wheel counts separately, so one state can raise refused_ by up to four.
        if (UsableQuat(from))
            into = glm::normalize(from);
        else
            ++refused_;
    };
    take(flWheelRot, state.frontLeft);
    take(frWheelRot, state.frontRight);
    take(rlWheelRot, state.rearLeft);
    take(rrWheelRot, state.rearRight);
    frontY = state.frontY;
    rearY = state.rearY;
    received = true;
}

void NetworkWheels::MoveReplica(float frameTime) {
    // Until a state arrives the targets are identity and the heights 0; moving now would pull the
    // wheels to those defaults.
    if (!received) return;
    const dt::Quat targets[4] = {flWheelRot, frWheelRot, rlWheelRot, rrWheelRot};
    for (int i = 0; i < 4; ++i) {
        dt::GameObject* w = wheels[static_cast<std::size_t>(i)].get();
        if (!w) continue;
        dt::Transform* t = w->transform();
        // The step is a share of the remaining turn: a frame of 0.02 s gives 0.02 * 10 = 0.2.
        t->SetLocalRotation(SafeNlerp(t->localRotation(), targets[i], frameTime * WHEEL_ROTATION_SPEED));
        dt::Vec3 p = t->localPosition();
        // Indices 0 and 1 are the front wheels and lie below RearLeft, which is 2.
        p.y = i < RearLeft ? frontY : rearY;
        t->SetLocalPosition(p);
    }
}

void NetworkWheels::OnFrame() {
    const dt::NetworkView* v = view_.get();
    if (!v || !v->client() || !v->client()->connected() || v->isMine()) return;
    MoveReplica(dt::Time::deltaTime());
}

void NetworkWheels::OnSerializeView(dt::NetStream& stream, const dt::NetMessageInfo&) {
    dt::PackingSettings* settings = dt::PackingSettings::Instance();
    const dt::FloatQuantizer* quantizer = settings ? settings->Quantizer(0) : nullptr;
    if (stream.isWriting()) {
        if (!quantizer) return;
        auto bytes = dt::WriteCarWheels(settings->packer(), *quantizer, Current());
        if (!bytes) return;
        buffer = std::move(*bytes);
        // The length is taken from buffer because *bytes has been moved from by now.
        packedSize = static_cast<std::int32_t>(buffer.size());
        stream.Send(dt::NetBytes(buffer));
        stream.Send(packedSize);
        return;
    }
    dt::NetBytes bytes;
    std::int32_t size = 0;
    if (!stream.Receive(bytes) || !stream.Receive(size)) {
        ++refused_;
        dt::Log::Warning("NetworkWheels: the stream does not hold a wheel buffer and its length");
        return;
    }
    // Checked after both items have been received, so they are consumed from the stream even when
    // they cannot be unpacked.
    if (!quantizer) return;
    const auto state = dt::ReadCarWheels(settings->packer(), *quantizer, bytes, size);
    if (!state) {
        ++refused_;
        return;
    }
    TakeState(*state);
    // Stored only after a successful read, so buffer and packedSize describe the last accepted
    // state.
    buffer = std::move(bytes);
    packedSize = size;
}

}  // namespace drivetown
