#pragma once
// Observed copies of an object's pose, from the owner of the network view
// above the object to everyone else. Each adds itself to that view's
// observed components when created.
//
//   NetworkSun        the rotation as Euler angles in degrees, each in [0, 360)
//   NetworkTransform  the world position, then the rotation as Euler angles
// Both items are 3-component vectors. A reader sets the received pose at
// once, without smoothing (the scene's own motion, such as the sun's turn,
// goes on between updates). A received value that is not finite is dropped
// with one log line, as is a stream without the items.
//
// Limits: main thread only.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/net/NetworkView.h"

namespace drivetown {

class NetworkSun : public dt::Component, public dt::NetworkObserved {
public:
    int refusedUpdates() const { return refused_; }
    void OnCreate() override;
    void OnSerializeView(dt::NetStream& stream, const dt::NetMessageInfo& info) override;

private:
    dt::Ref<dt::NetworkView> view_;
    int refused_ = 0;
};

class NetworkTransform : public dt::Component, public dt::NetworkObserved {
public:
    int refusedUpdates() const { return refused_; }
    void OnCreate() override;
    void OnSerializeView(dt::NetStream& stream, const dt::NetMessageInfo& info) override;

private:
    dt::Ref<dt::NetworkView> view_;
    int refused_ = 0;
};

}  // namespace drivetown
