#pragma once
// NetworkView: an object's shared identity in a room — its view id and its
// owner — with the components whose state it streams and the remote calls it
// answers.
//
// Sections: the message info and the stream; the interfaces of observed and
// network-created components; the view.
//
// View ids: a scene view carries a fixed id from 1 to 999 given in scene data
// and belongs to the room's master client; a view in a network-created object
// gets its id from the creator's range and belongs to the creator. A view id
// of 0 is not networked.
//
// Observed stream: on the owner, every 1/serialize-rate seconds, each observed
// component writes its items (byte arrays, 32-bit integers, floats, 3D
// vectors) in order; the others read them back in the same order. Remote
// calls: handlers are registered by name with the argument types they take;
// a call whose arguments do not match is dropped with a warning. Both arrive
// from NetClient::Receive on the main thread.
//
// Limits: a view streams only while it is enabled on an active object (and
// takes stream items only then); streams from anyone but the owner are
// dropped. Remote calls go and arrive whatever the view's state.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetValue.h"

namespace dt {

class NetworkView;

// --- the message info and the stream
struct NetMessageInfo {
    std::int32_t senderActor = 0;
    const NetPlayer* sender = nullptr;  // valid during the call
    NetworkView* view = nullptr;
};

class NetStream {
public:
    // A writing stream, or a reading one over received items.
    NetStream() = default;
    explicit NetStream(NetArgs items) : reading_(true), items_(std::move(items)) {}

    bool isWriting() const { return !reading_; }
    bool isReading() const { return reading_; }

    void Send(NetBytes value) { Append(std::move(value)); }
    void Send(std::int32_t value) { Append(value); }
    void Send(float value) { Append(value); }
    void Send(const Vec3& value) { Append(value); }

    // Takes the next item into `out`; false (and `out` unchanged, nothing
    // taken) when there is none or it holds another type.
    bool Receive(NetBytes& out) { return Take(out); }
    bool Receive(std::int32_t& out) { return Take(out); }
    bool Receive(float& out) { return Take(out); }
    bool Receive(Vec3& out) { return Take(out); }

    const NetArgs& items() const { return items_; }
    std::size_t remaining() const { return items_.size() - next_; }

private:
    // Built in place: moving a NetValue here trips a false warning of g++ 12.
    template <class T>
    void Append(T&& value) {
        if (!reading_) items_.emplace_back(std::forward<T>(value));
    }
    template <class T>
    bool Take(T& out) {
        if (!reading_ || next_ >= items_.size()) return false;
        const T* value = items_[next_].Get<T>();
        if (!value) return false;
        out = *value;
        ++next_;
        return true;
    }

    bool reading_ = false;
    NetArgs items_;
    std::size_t next_ = 0;
};

// --- interfaces
// A component whose state travels in its view's observed stream.
class NetworkObserved {
public:
    virtual void OnSerializeView(NetStream& stream, const NetMessageInfo& info) = 0;

protected:
    ~NetworkObserved() = default;
};

// A component of a network-created object that wants to know its creator.
class NetworkCreated {
public:
    virtual void OnNetworkCreated(const NetPlayer& creator) = 0;

protected:
    ~NetworkCreated() = default;
};

// --- the view
class NetworkView : public Component {
public:
    using RpcHandler = std::function<void(const NetArgs& args, const NetMessageInfo& info)>;

    NetworkView() = default;
    // A scene view (id 1..999) on `client` (the shared client when null).
    explicit NetworkView(std::int32_t sceneViewId, NetClient* client = nullptr);

    std::int32_t viewId() const { return viewId_; }
    bool isSceneView() const;
    // The owner's actor number; for a scene view the master client's.
    std::int32_t ownerActor() const;
    // The owner, when it is in the room.
    const NetPlayer* owner() const;
    // True on the owner's side; a scene view also while not in a room, and an
    // object this client created also after it left the room.
    bool isMine() const;
    NetClient* client() const { return client_.get(); }

    // --- observed components (any component that implements NetworkObserved)
    template <class T>
    void AddObserved(T* component) {
        static_assert(std::is_base_of_v<Component, T> && std::is_base_of_v<NetworkObserved, T>,
                      "an observed component derives from Component and NetworkObserved");
        AddObservedComponent(component, component);
    }
    void RemoveObserved(const Component* component);
    bool IsObserved(const Component* component) const;
    int observedCount() const { return static_cast<int>(observed_.size()); }

    // --- remote calls
    // Registers `handler(Args..., const NetMessageInfo&)` under `name`. Args
    // are among bool, std::int32_t, float, std::string, NetBytes, Vec3 and
    // std::uint8_t. The handler is dropped when `owner` (if given) is gone.
    template <class... Args, class F>
    void AddRpc(std::string name, Component* owner, F&& handler);
    void AddRpcHandler(std::string name, Component* owner, RpcHandler handler);
    // Sends `name(args...)` through this view.
    template <class... Args>
    bool Rpc(std::string_view name, net::RpcTarget target, Args&&... args) {
        return SendRpc(name, target, NetArgs{NetValue(std::forward<Args>(args))...});
    }
    bool SendRpc(std::string_view name, net::RpcTarget target, NetArgs args);

    void OnCreate() override;
    void OnDestroy() override;

    // --- used by NetClient
    void DispatchRpc(const std::string& name, const NetArgs& args, const NetMessageInfo& info);
    void Serialize(NetStream& stream, const NetMessageInfo& info);

private:
    friend class NetClient;
    friend struct NetClient::Impl;

    struct Observed {
        Ref<Component> component;
        NetworkObserved* observer;
    };
    struct Handler {
        std::string name;
        Ref<Component> owner;
        bool hasOwner;
        RpcHandler call;
    };

    void AddObservedComponent(Component* component, NetworkObserved* observer);
    NetClient* ResolveClient();

    template <class... Args, class F, std::size_t... I>
    static void Invoke(F& handler, const NetArgs& args, const NetMessageInfo& info,
                       std::index_sequence<I...>) {
        handler(*args[I].Get<std::decay_t<Args>>()..., info);
    }

    std::int32_t viewId_ = 0;
    std::int32_t owner_ = 0;    // 0 for a scene view
    bool createdHere_ = false;  // network-created by this client
    bool registered_ = false;
    Ref<NetClient> client_;
    bool clientGiven_ = false;
    std::vector<Observed> observed_;
    std::vector<Handler> handlers_;
};

template <class... Args, class F>
void NetworkView::AddRpc(std::string name, Component* owner, F&& handler) {
    AddRpcHandler(
        name, owner,
        [name, h = std::forward<F>(handler)](const NetArgs& args, const NetMessageInfo& info) mutable {
            bool match = args.size() == sizeof...(Args);
            if (match) {
                std::size_t i = 0;
                ((match = match && args[i++].Get<std::decay_t<Args>>() != nullptr), ...);
                (void)i;
            }
            if (!match) {
                Log::Warning("Remote call '" + name + "' from actor " + std::to_string(info.senderActor) +
                             " has the wrong arguments; dropped");
                return;
            }
            Invoke<Args...>(h, args, info, std::index_sequence_for<Args...>{});
        });
}

}  // namespace dt
