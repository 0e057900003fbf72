/*
 * Switches an object on or off by its type, the connection and who owns the network view above it.
 * OnCreate applies the general rule, and OnNetworkCreated later overrides it for the two types
 * that depend on the creator.
 */
#include "online/car/NetworkObject.h"

#include "platform/engine/GameObject.h"
#include "platform/net/NetworkView.h"

namespace drivetown {

bool NetworkObject::ShownOnCreation() const {
    const dt::NetworkView* view = gameObject()->GetComponentInParent<dt::NetworkView>(true);
    const dt::NetClient* client = view && view->client() ? view->client() : &dt::NetClient::Shared();
    const bool connected = client->connected();
    // Without a view both flags are false, so NetworkLocal and NetworkOpponent stay hidden, while
    // NetworkSwap and OnlySelf show only when not connected.
    const bool own = view && view->isMine();
    const bool other = view && !view->isMine();
    switch (type) {
        case ObjectType::LocalOnly:
            return !connected;
        case ObjectType::NetworkOnly:
            return connected;
        case ObjectType::NetworkLocal:
            return connected && own;
        case ObjectType::NetworkOpponent:
            return connected && other;
        case ObjectType::NetworkSwap:
            return !connected || other;
        case ObjectType::OnlySelf:
            return !connected || own;
    }
    return true;
}

void NetworkObject::OnCreate() {
    gameObject()->SetActive(ShownOnCreation());
}

void NetworkObject::OnNetworkCreated(bool creatorIsLocal) {
    if (type == ObjectType::NetworkLocal) gameObject()->SetActive(creatorIsLocal);
    if (type == ObjectType::NetworkOpponent) gameObject()->SetActive(!creatorIsLocal);
}

}  // namespace drivetown
