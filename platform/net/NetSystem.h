#pragma once
// NetSystem: services a NetClient from the engine's frame. At the frame's
// start it takes what arrived and delivers the callbacks, remote calls,
// stream items and creations; at the frame's end it runs the observed
// streams and sends, at the client's rates, on real (unscaled) time, so a
// paused game stays in touch with its room.
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "platform/net/NetClient.h"

namespace dt {

class NetSystem : public EngineSystem {
public:
    explicit NetSystem(NetClient& client = NetClient::Shared())
        : EngineSystem(SystemSlot::Network), client_(client) {}
    void OnFrameStart() override { client_.Receive(); }
    void OnEndOfFrame() override { client_.Send(Time::unscaledTime()); }

private:
    NetClient& client_;
};

}  // namespace dt
