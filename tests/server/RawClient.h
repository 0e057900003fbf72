#pragma once
// A bare protocol client for the server's tests: it sends any bytes it is
// told to (well-formed messages or not) and keeps what comes back, so a test
// can play a misbehaving peer.
#include <enet/enet.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/Protocol.h"

namespace dt::test {

class RawClient {
public:
    // `bindIp`: the loopback address to send from (127.0.0.2 plays another
    // host than the tests' usual 127.0.0.1); null: any.
    explicit RawClient(const char* bindIp = nullptr) {
        static const bool init = enet_initialize() == 0;
        (void)init;
        ENetAddress local{};
        if (bindIp) enet_address_set_host_ip(&local, bindIp);
        host_ = enet_host_create(bindIp ? &local : nullptr, 1, net::kChannelCount, 0, 0);
    }
    ~RawClient() {
        if (host_) enet_host_destroy(host_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void Connect(std::uint16_t port) {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        peer_ = enet_host_connect(host_, &address, net::kChannelCount, 0);
    }

    // Takes what arrived.
    void Pump() {
        ENetEvent event;
        while (enet_host_service(host_, &event, 0) > 0) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    connected = true;
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    connected = false;
                    disconnected = true;
                    kickReason = static_cast<net::KickReason>(event.data);
                    peer_ = nullptr;
                    break;
                case ENET_EVENT_TYPE_RECEIVE: {
                    auto decoded = net::DecodeServerMessage({event.packet->data, event.packet->dataLength});
                    if (decoded.message) received.push_back(std::move(*decoded.message));
                    enet_packet_destroy(event.packet);
                    break;
                }
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
    }

    void SendBytes(const std::vector<std::uint8_t>& bytes, std::uint8_t channel = net::kReliableChannel) {
        if (!peer_) return;
        const enet_uint32 flags = channel == net::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
        enet_peer_send(peer_, channel, enet_packet_create(bytes.data(), bytes.size(), flags));
        enet_host_flush(host_);
    }
    void Send(const net::ClientMessage& message, std::uint8_t channel = net::kReliableChannel) {
        std::vector<std::uint8_t> bytes;
        if (net::Encode(message, bytes)) SendBytes(bytes, channel);
    }

    // The received messages of type T, in order.
    template <class T>
    std::vector<T> All() const {
        std::vector<T> found;
        for (const auto& m : received)
            if (const T* t = std::get_if<T>(&m)) found.push_back(*t);
        return found;
    }
    template <class T>
    std::optional<T> Last() const {
        auto all = All<T>();
        if (all.empty()) return std::nullopt;
        return all.back();
    }
    template <class T>
    int Count() const {
        return static_cast<int>(All<T>().size());
    }

    bool connected = false;
    bool disconnected = false;
    net::KickReason kickReason = net::KickReason::None;
    std::vector<net::ServerMessage> received;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

}  // namespace dt::test
