#pragma once
// NetworkRacer: the racer of a car in an online race, one player of the
// room: its sanitized nickname and whether it is still in the room. Players
// carry no picture across the wire (only whether they are signed in to the
// games service), so the row shows its placeholder.
//
// Limits: main thread only.
#include <cstdint>
#include <string>

#include "online/PlayerHolder.h"
#include "platform/net/NetClient.h"
#include "races/BaseRacer.h"

namespace drivetown {

class NetworkRacer : public BaseRacer {
public:
    // `player` may be nullptr (a racer of nobody, named by the default nickname).
    explicit NetworkRacer(const dt::NetPlayer* player, dt::NetClient& client = dt::NetClient::Shared());

    PlayerHolder player;
    bool isConnected = true;
    std::string userName;
    std::int32_t actorNumber = 0;

    std::string GetName() const override { return userName; }
    const dt::Sprite* GetAvatar() const override { return nullptr; }
    bool IsConnected() const override { return isConnected; }
    void SetConnected(bool value) override { isConnected = value; }
};

}  // namespace drivetown
