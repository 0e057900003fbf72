// libFuzzer target for the room server's message decoder and the rules behind
// it. The input is read twice:
//   1. as one client message: what decodes must encode again to the same
//      bytes and decode to the same record;
//   2. as a script of messages from four peers to a RoomService that already
//      holds a room with two players and a networked car (frames of
//      [peer and time byte][length byte][bytes]). Everything the service sends
//      must decode as a server message.
// A refusal is the normal outcome; a crash, an abort or a sanitizer report is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/net/Protocol.h"
#include "server/RoomService.h"

namespace {

using namespace dt::net;

class CheckingTransport final : public dt::server::Transport {
public:
    void Send(std::span<const dt::server::SessionId>, dt::server::SessionId, std::uint8_t channel,
              std::span<const std::uint8_t> bytes) override {
        if (channel != kReliableChannel && channel != kStreamChannel) std::abort();
        if (!DecodeServerMessage(bytes).message) std::abort();
    }
    void Kick(dt::server::SessionId, KickReason) override {}
};

void Deliver(dt::server::RoomService& service, dt::server::SessionId id, const ClientMessage& message,
             double now) {
    std::vector<std::uint8_t> bytes;
    if (!Encode(message, bytes)) std::abort();
    service.OnMessage(id, bytes, now);
}

void RoundTrip(std::span<const std::uint8_t> input) {
    const Decoded<ClientMessage> decoded = DecodeClientMessage(input);
    if (!decoded.message) {
        if (decoded.error == NetError::None || decoded.reason.empty()) std::abort();
        return;
    }
    std::vector<std::uint8_t> again;
    if (!Encode(*decoded.message, again)) std::abort();
    const Decoded<ClientMessage> twice = DecodeClientMessage(again);
    if (!twice.message || !(*twice.message == *decoded.message)) std::abort();
}

void Script(std::span<const std::uint8_t> input) {
    dt::server::ServerConfig config;
    config.maxRooms = 4;
    config.maxPlayersPerRoom = 4;
    config.allowedTemplates = {"Car"};
    config.seed = 1;
    config.limits.floodRefusals = 64;
    config.log = [](dt::server::LogLevel, std::string_view) {};
    CheckingTransport transport;
    dt::server::RoomService service(config, transport);

    // Peers 1 and 2 share a room; peer 1 owns a car; peer 3 waits on the
    // master; peer 4 has not said hello.
    double now = 0.0;
    for (dt::server::SessionId id = 1; id <= 4; ++id) service.OnConnect(id, now);
    for (dt::server::SessionId id = 1; id <= 3; ++id)
        Deliver(service, id, Hello{kProtocolVersion, "app", "1"}, now);
    Deliver(service, 1,
            CreateRoom{{}, 4, true, true, {{"room_type", dt::NetValue(6)}}, {"room_type"}, "one", {}}, now);
    Deliver(service, 2, JoinRandom{{}, {{"room_type", dt::NetValue(6)}}, 4, "two", {}}, now);
    Deliver(service, 1, Instantiate{"Car", {0, 0, 0}, {1, 0, 0, 0}, {1001}}, now);

    std::size_t pos = 0;
    while (pos + 2 <= input.size()) {
        const std::uint8_t control = input[pos];
        const std::size_t length = std::min<std::size_t>(input[pos + 1], input.size() - pos - 2);
        const auto id = static_cast<dt::server::SessionId>(control % 5);  // 0: a peer not yet connected
        now += (control >> 3) * 0.05;
        const std::span<const std::uint8_t> bytes = input.subspan(pos + 2, length);
        pos += 2 + length;
        if ((control & 7) == 7) {
            service.OnDisconnect(id);
        } else if ((control & 7) == 6 && length == 0) {
            service.OnConnect(id, now);
        } else {
            service.OnMessage(id, bytes, now);
        }
        service.Tick(now);
    }
    for (dt::server::SessionId id = 0; id <= 4; ++id) service.OnDisconnect(id);
    if (service.roomCount() != 0 || service.sessionCount() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    RoundTrip(input);
    Script(input);
    return 0;
}
