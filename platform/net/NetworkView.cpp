/*
 * Ties one object's view id and owner to the client that carries its traffic. OnCreate registers a
 * view with a non-zero id and OnDestroy unregisters it; the client calls DispatchRpc and
 * Serialize, while SendRpc goes out through the client. registered_ is only read here, and
 * NetClient, a friend, is what can set it. Observed components and handler owners are held by Ref
 * and dropped once they read as null.
 */
#include "platform/net/NetworkView.h"

#include <algorithm>

namespace dt {

NetworkView::NetworkView(std::int32_t sceneViewId, NetClient* client)
    : viewId_(sceneViewId), client_(client), clientGiven_(client != nullptr) {
    if (!net::IsSceneViewId(sceneViewId)) {
        Log::Error("NetworkView: scene view ids are 1 to " + std::to_string(net::kViewsPerActor - 1) +
                   ", not " + std::to_string(sceneViewId) + "; the view is not networked");
        viewId_ = 0;
    }
}

// Falls back to the shared client only when none was given. A view built on a given client stays
// without one when that client is gone.
NetClient* NetworkView::ResolveClient() {
    if (!clientGiven_ && !client_) client_ = &NetClient::Shared();
    return client_.get();
}

bool NetworkView::isSceneView() const {
    return net::IsSceneViewId(viewId_);
}

std::int32_t NetworkView::ownerActor() const {
    if (owner_ != 0) return owner_;
    const NetClient* client = client_.get();
    const NetRoom* room = client ? client->room() : nullptr;
    return room ? room->masterActor : 0;
}

const NetPlayer* NetworkView::owner() const {
    const NetClient* client = client_.get();
    const NetRoom* room = client ? client->room() : nullptr;
    return room ? room->Player(ownerActor()) : nullptr;
}

bool NetworkView::isMine() const {
    const NetClient* client = client_.get();
    const bool inRoom = client && client->inRoom();
    // An owner of 0 means the master client decides, or anyone outside a room. An owned object
    // outside a room is judged by createdHere_, as there is no local actor number to compare with.
    if (owner_ == 0) return !inRoom || client->isMasterClient();
    if (!inRoom) return createdHere_;
    return owner_ == client->localActorNumber();
}

void NetworkView::AddObservedComponent(Component* component, NetworkObserved* observer) {
    if (!component || IsObserved(component)) return;
    observed_.push_back({component, observer});
}

void NetworkView::RemoveObserved(const Component* component) {
    std::erase_if(observed_, [component](const Observed& o) { return o.component.get() == component; });
}

bool NetworkView::IsObserved(const Component* component) const {
    return std::any_of(observed_.begin(), observed_.end(),
                       [component](const Observed& o) { return o.component.get() == component; });
}

void NetworkView::AddRpcHandler(std::string name, Component* owner, RpcHandler handler) {
    handlers_.push_back({std::move(name), owner, owner != nullptr, std::move(handler)});
}

bool NetworkView::SendRpc(std::string_view name, net::RpcTarget target, NetArgs args) {
    NetClient* client = client_.get();
    if (!client || viewId_ == 0 || !registered_) {
        Log::Warning("NetworkView: remote call '" + std::string(name) + "' on a view that is not networked");
        return false;
    }
    return client->SendRpc(*this, name, target, std::move(args));
}

void NetworkView::OnCreate() {
    if (viewId_ != 0 && !registered_)
        if (NetClient* client = ResolveClient()) client->RegisterView(this);
}

void NetworkView::OnDestroy() {
    if (NetClient* client = client_.get(); client && registered_) client->UnregisterView(this);
}

void NetworkView::DispatchRpc(const std::string& name, const NetArgs& args, const NetMessageInfo& info) {
    std::erase_if(handlers_, [](const Handler& h) { return h.hasOwner && !h.owner; });
    // A handler may register more handlers; only those present now are called.
    const std::size_t count = handlers_.size();
    bool handled = false;
    // The list can also shrink while a handler runs, so the index is checked against the current
    // size too. Handlers that share a name run in order of registration.
    for (std::size_t i = 0; i < count && i < handlers_.size(); ++i) {
        // An owner can go away during an earlier handler of this loop, after the sweep above, so
        // it is checked again.
        if (handlers_[i].name != name || (handlers_[i].hasOwner && !handlers_[i].owner)) continue;
        handled = true;
        RpcHandler call = handlers_[i].call;  // the handler may remove itself
        call(args, info);
    }
    if (!handled)
        Log::Warning("NetworkView " + std::to_string(viewId_) + ": no handler for remote call " +
                     net::QuoteForLog(name));
}

void NetworkView::Serialize(NetStream& stream, const NetMessageInfo& info) {
    std::erase_if(observed_, [](const Observed& o) { return !o.component; });
    // A copy, because OnSerializeView may add or remove observed components, which would
    // invalidate iterators over observed_.
    const std::vector<Observed> observed = observed_;
    for (const Observed& o : observed)
        if (o.component) o.observer->OnSerializeView(stream, info);
}

}  // namespace dt
