/*
 * Keeps one listener registration on one client at a time: the constructor adds it, SetNetClient
 * moves it and the destructor removes it, with the client held through a Ref that can read as
 * null.
 */
#include "platform/net/NetworkBehaviour.h"

namespace dt {

NetworkBehaviour::NetworkBehaviour(NetClient* client) : client_(client ? client : &NetClient::Shared()) {
    client_->AddListener(this);
}

NetworkBehaviour::~NetworkBehaviour() {
    if (NetClient* client = client_.get()) client->RemoveListener(this);
}

NetClient& NetworkBehaviour::netClient() const {
    NetClient* client = client_.get();
    return client ? *client : NetClient::Shared();
}

void NetworkBehaviour::SetNetClient(NetClient& client) {
    if (NetClient* old = client_.get()) old->RemoveListener(this);
    client_ = &client;
    client.AddListener(this);
}

}  // namespace dt
