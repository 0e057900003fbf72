#pragma once
// NetworkBehaviour: the base of components that hear the networking service's
// callbacks (NetListener). It listens from its construction to its
// destruction and hears callbacks only while it is enabled on an active
// object, so subclasses override OnEnable and OnDisable freely.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/net/NetClient.h"

namespace dt {

class NetworkBehaviour : public Component, public NetListener {
public:
    // Listens to the shared client, or to `client` when given.
    explicit NetworkBehaviour(NetClient* client = nullptr);
    ~NetworkBehaviour() override;

    NetClient& netClient() const;
    // Moves the listening to another client.
    void SetNetClient(NetClient& client);

    bool ReceivesNetEvents() const override { return isActiveAndEnabled(); }

private:
    Ref<NetClient> client_;
};

}  // namespace dt
