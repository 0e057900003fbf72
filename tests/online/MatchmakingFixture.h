#pragma once
// Players of a test: each with a client of its own and a matchmaker that
// records its events, against a room server on a loopback port.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/Matchmaker.h"
#include "online/MatchmakerBehaviour.h"
#include "online/RoomType.h"
#include "tests/platform/engine/EngineFixture.h"
#include "tests/server/ServerHarness.h"

using namespace drivetown;

namespace online_test {

// Records "<EVENT>", "<EVENT> <nickname>" or "<EVENT> <cause>".
class RecordingMatchmaker : public MatchmakerBehaviour {
public:
    using MatchmakerBehaviour::MatchmakerBehaviour;
    std::vector<std::string> events;
    std::function<void(RecordingMatchmaker&, MatchmakerEventType)> onEvent;

    void OnMatchmakerEvent(MatchmakerEventType e, const MatchmakerEventArg& arg) override {
        std::string text = ToString(e);
        if (const auto* player = std::get_if<const dt::NetPlayer*>(&arg)) text += " " + (*player)->nickname;
        if (const auto* cause = std::get_if<dt::DisconnectCause>(&arg))
            text += std::string(" ") + ToString(*cause);
        events.push_back(text);
        if (onEvent) onEvent(*this, e);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }
};

struct Peer {
    std::unique_ptr<dt::NetClient> client;
    RecordingMatchmaker* matchmaker = nullptr;
    dt::NetClient& net() { return *client; }
    std::optional<std::int32_t> Spawn() const {
        const auto& p = client->localPlayer().properties;
        const auto it = p.find("spawn");
        if (it == p.end() || !it->second.Get<std::int32_t>()) return std::nullopt;
        return *it->second.Get<std::int32_t>();
    }
    std::string RoomName() const { return client->room() ? client->room()->name : ""; }
};

// Short timeouts, and rooms as large as free ride asks.
inline dt::server::ServerConfig MatchmakingConfig() {
    dt::server::ServerConfig config = dt::test::FastServerConfig();
    config.maxPlayersPerRoom = 16;
    return config;
}

class MatchmakingTest : public dt::test::EngineTest {
protected:
    explicit MatchmakingTest(dt::server::ServerConfig config = MatchmakingConfig())
        : server(std::move(config)) {}

    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(server.started());
        Matchmaker::Settings().address = server.address();
    }
    void TearDown() override {
        for (auto& p : peers) p->client->Disconnect();
        Pump();
        peers.clear();
        Matchmaker::Settings() = {};
        EngineTest::TearDown();
    }

    // A player named `name`, not yet connected.
    Peer& AddPeer(const std::string& name, dt::NetClientOptions options = {}) {
        auto peer = std::make_unique<Peer>();
        peer->client = std::make_unique<dt::NetClient>(options);
        peer->client->SetNickname(name);
        peer->matchmaker =
            dt::GameObject::Create(name)->AddComponent<RecordingMatchmaker>(peer->client.get());
        peers.push_back(std::move(peer));
        return *peers.back();
    }
    // Connects and, once on the master, asks for `type`, `map` and `size`, as
    // the online modes do.
    void JoinWhenConnected(Peer& p, RoomType type, std::string map, std::uint8_t size) {
        p.matchmaker->onEvent = [type, map, size](RecordingMatchmaker& m, MatchmakerEventType e) {
            if (e == MatchmakerEventType::CONNECTED) m.JoinRace(type, map, size);
        };
        p.matchmaker->Connect("1.0");
    }
    // Connects a player that asks for `type`, `map` and `size` and waits until it is in a room.
    Peer& EnterRoom(const std::string& name, RoomType type = RoomType::GENERIC, std::string map = "race_1",
                    std::uint8_t size = 4) {
        Peer& p = AddPeer(name);
        JoinWhenConnected(p, type, std::move(map), size);
        EXPECT_TRUE(Wait([&] { return p.client->inRoom() && p.Spawn().has_value(); })) << name;
        Settle();
        return p;
    }

    // Every pump is a second of the clients' clock later, so each one sends.
    void Pump() {
        clock_ += 1.0;
        for (auto& p : peers) {
            p->client->Receive();
            p->client->Send(clock_);
        }
    }
    bool Wait(const std::function<bool()>& done, double seconds = 5.0) {
        return dt::test::WaitUntil(
            done, [this] { Pump(); }, seconds);
    }
    // Lets what is under way arrive everywhere.
    void Settle(double seconds = 0.15) {
        dt::test::PumpFor(seconds, [this] { Pump(); });
    }

    dt::test::TestServer server;
    std::vector<std::unique_ptr<Peer>> peers;

private:
    double clock_ = 0.0;
};

}  // namespace online_test
