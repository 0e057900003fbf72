/*
 * Copies an object's rotation, or its position and rotation, through the observed stream of the
 * view above it. Both classes register through Observe; the writing side sends the transform, and
 * the reading side receives and checks all values before it sets any. An update that fails goes to
 * Drop and leaves the transform as it was.
 */
#include "online/car/NetworkTransform.h"

#include <cmath>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace drivetown {
namespace network_transform {

bool Finite(const dt::Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A template because &self must convert to NetworkObserved, which a plain Component reference
// could not do.
template <class T>
dt::NetworkView* Observe(T& self) {
    auto* view = self.gameObject()->template GetComponentInParent<dt::NetworkView>(true);
    if (view && !view->IsObserved(&self)) view->AddObserved(&self);
    return view;
}

// Returns void, so a reader can count, log and leave in one return statement. The name is cut to
// 100 characters to bound the log line.
void Drop(dt::Component& self, int& refused, const char* kind, const char* why) {
    ++refused;
    dt::Log::Warning(std::string(kind) + ": update of " + self.gameObject()->name().substr(0, 100) +
                     " dropped: " + why);
}

}  // namespace network_transform

void NetworkSun::OnCreate() {
    view_ = network_transform::Observe(*this);
}

void NetworkSun::OnSerializeView(dt::NetStream& stream, const dt::NetMessageInfo&) {
    if (stream.isWriting()) {
        stream.Send(transform()->eulerAngles());
        return;
    }
    dt::Vec3 euler;
    if (!stream.Receive(euler))
        return network_transform::Drop(*this, refused_, "NetworkSun", "the stream holds no rotation");
    if (!network_transform::Finite(euler))
        return network_transform::Drop(*this, refused_, "NetworkSun", "its rotation is not finite");
    transform()->SetEulerAngles(euler);
}

void NetworkTransform::OnCreate() {
    view_ = network_transform::Observe(*this);
}

void NetworkTransform::OnSerializeView(dt::NetStream& stream, const dt::NetMessageInfo&) {
    if (stream.isWriting()) {
        stream.Send(transform()->position());
        stream.Send(transform()->eulerAngles());
        return;
    }
    dt::Vec3 position, euler;
    // Both items are taken before either is used, so a stream with just a position does not move
    // the object halfway.
    if (!stream.Receive(position) || !stream.Receive(euler))
        return network_transform::Drop(*this, refused_, "NetworkTransform",
                                       "the stream does not hold a position and a rotation");
    if (!network_transform::Finite(position) || !network_transform::Finite(euler))
        return network_transform::Drop(*this, refused_, "NetworkTransform", "its pose is not finite");
    transform()->SetPosition(position);
    transform()->SetEulerAngles(euler);
}

}  // namespace drivetown
