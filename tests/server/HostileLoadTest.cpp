// The room server under attack from one host (127.0.0.2 on loopback) while
// two honest players (127.0.0.1) share a room: each attack is held off and
// the honest pair keeps exchanging remote calls during and after it.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "server/RoomService.h"
#include "tests/server/RawClient.h"
#include "tests/server/ServerHarness.h"

namespace dt::test {
namespace {

using namespace dt::net;

constexpr const char* kAttacker = "127.0.0.2";

class HostileLoadTest : public ::testing::Test {
protected:
    void Start(server::ServerConfig config) {
        server_ = std::make_unique<TestServer>(std::move(config));
        ASSERT_TRUE(server_->started());
        a_ = &Connect();
        b_ = &Connect();
        a_->Send(CreateRoom{{}, 4, true, true, {}, {}, "a", {}});
        ASSERT_TRUE(Wait([&] { return a_->Count<Joined>() == 1; }));
        b_->Send(JoinRandom{{}, {}, 0, "b", {}});
        ASSERT_TRUE(Wait([&] { return b_->Count<Joined>() == 1; }));
        ASSERT_TRUE(Exchange());
    }
    void Pump() {
        for (auto& c : clients_) c->Pump();
    }
    bool Wait(const std::function<bool()>& done, double seconds = 5.0) {
        return WaitUntil(
            done, [this] { Pump(); }, seconds);
    }
    RawClient& Raw(const char* from = nullptr) {
        clients_.push_back(std::make_unique<RawClient>(from));
        RawClient& c = *clients_.back();
        c.Connect(server_->port());
        return c;
    }
    RawClient& Connect(const char* from = nullptr) {
        RawClient& c = Raw(from);
        EXPECT_TRUE(Wait([&] { return c.connected; }));
        c.Send(Hello{kProtocolVersion, "drivetown", "1.0"});
        EXPECT_TRUE(Wait([&] { return c.Count<Welcome>() == 1; }));
        return c;
    }
    // A call each way between the honest pair.
    bool Exchange() {
        const int toB = b_->Count<RpcEvent>(), toA = a_->Count<RpcEvent>();
        a_->Send(Rpc{RpcTarget::Others, 1, "Hi", {}});
        b_->Send(Rpc{RpcTarget::Others, 1, "Hi", {}});
        return Wait([&] { return b_->Count<RpcEvent>() > toB && a_->Count<RpcEvent>() > toA; }) &&
               !a_->disconnected && !b_->disconnected;
    }

    std::unique_ptr<TestServer> server_;
    std::vector<std::unique_ptr<RawClient>> clients_;
    RawClient* a_ = nullptr;
    RawClient* b_ = nullptr;
};

TEST_F(HostileLoadTest, OneAddressHoldsOnlyItsShareOfConnections) {
    server::ServerConfig config = FastServerConfig();
    config.limits.connectionsPerAddress = 4;
    config.limits.handshakeSeconds = 30;  // the attack's connections stay
    Start(config);
    std::vector<RawClient*> attack;
    for (int i = 0; i < 12; ++i) attack.push_back(&Raw(kAttacker));
    const auto connected = [&] {
        int n = 0;
        for (RawClient* c : attack) n += c->connected ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(Wait([&] { return connected() == 4; }));
    EXPECT_TRUE(Exchange());
    PumpFor(0.5, [this] { Pump(); });
    EXPECT_EQ(connected(), 4);
    server_->RequestSummary();
    ASSERT_TRUE(Wait([&] { return server_->Count("load: ") == 1; }));
    EXPECT_EQ(server_->Count("4 awaiting hello"), 1) << "the idle connections show in the summary";

    // An honest newcomer from the usual address still gets in.
    RawClient& late = Connect();
    late.Send(JoinRandom{{}, {}, 0, "late", {}});
    EXPECT_TRUE(Wait([&] { return late.Count<Joined>() == 1; }));
    EXPECT_TRUE(Exchange());
}

TEST_F(HostileLoadTest, AConnectionInNoRoomIsClosed) {
    server::ServerConfig config = FastServerConfig();
    config.limits.lobbyIdleSeconds = 1.0;
    Start(config);
    RawClient& idle = Connect(kAttacker);
    RawClient& leaver = Connect(kAttacker);
    leaver.Send(CreateRoom{{}, 4, true, true, {}, {}, "x", {}});
    ASSERT_TRUE(Wait([&] { return leaver.Count<Joined>() == 1; }));
    leaver.Send(LeaveRoom{});
    ASSERT_TRUE(Wait([&] { return leaver.Count<Left>() == 1; }));
    EXPECT_TRUE(Exchange());

    ASSERT_TRUE(Wait([&] { return idle.disconnected && leaver.disconnected; }));
    EXPECT_EQ(idle.kickReason, KickReason::HandshakeTimeout);
    EXPECT_EQ(server_->Count("in no room for"), 2);
    EXPECT_TRUE(Exchange()) << "players in a room stay, however long";
}

TEST_F(HostileLoadTest, OneAddressCreatesOnlyItsShareOfRooms) {
    server::ServerConfig config = FastServerConfig();
    config.limits.roomsPerAddress = 3;
    Start(config);
    std::vector<RawClient*> attack;
    for (int i = 0; i < 4; ++i) {
        RawClient& c = Connect(kAttacker);
        attack.push_back(&c);
        c.Send(CreateRoom{{}, 4, true, true, {}, {}, "x", {}});
    }
    ASSERT_TRUE(Wait([&] {
        return attack[0]->Count<Joined>() + attack[1]->Count<Joined>() + attack[2]->Count<Joined>() +
                   attack[3]->Count<Joined>() + attack[3]->Count<Error>() ==
               4;
    }));
    EXPECT_EQ(attack[3]->Last<Error>().value_or(Error{}).code, NetError::TooManyRooms);
    EXPECT_TRUE(Exchange());

    RawClient& honest = Connect();
    honest.Send(CreateRoom{{}, 4, true, true, {}, {}, "h", {}});
    EXPECT_TRUE(Wait([&] { return honest.Count<Joined>() == 1; })) << "another address still creates rooms";
    // A room given up frees its place.
    attack[0]->Send(LeaveRoom{});
    ASSERT_TRUE(Wait([&] { return attack[0]->Count<Left>() == 1; }));
    attack[3]->Send(CreateRoom{{}, 4, true, true, {}, {}, "x", {}});
    EXPECT_TRUE(Wait([&] { return attack[3]->Count<Joined>() == 1; }));
    EXPECT_TRUE(Exchange());
}

TEST_F(HostileLoadTest, RandomJoinsThatFindNothingCountAsFloodingAndTheirLogIsBounded) {
    server::ServerConfig config = FastServerConfig();
    config.limits.logLinesBurst = 5;
    config.limits.logLinesPerSecond = 0.01;
    Start(config);
    RawClient& prober = Connect(kAttacker);
    for (int i = 0; i < 40; ++i) prober.Send(JoinRandom{{}, {{"map", NetValue(i)}}, 0, "p", {}});
    ASSERT_TRUE(Wait([&] { return prober.disconnected; }));
    EXPECT_EQ(prober.kickReason, KickReason::Flooding);
    EXPECT_LE(server_->Count("found no room"), 5);
    EXPECT_EQ(server_->Count("disconnecting session"), 1) << "the disconnect itself is always logged";
    EXPECT_TRUE(Exchange());
}

TEST_F(HostileLoadTest, AMemberThatCannotKeepUpIsCutOffWhileTheOthersGetEverything) {
    server::ServerConfig config = FastServerConfig();
    config.timeoutMinimumMs = 30000;  // the lagging member is not dropped as silent
    config.timeoutMaximumMs = 60000;
    config.peerQueueBytes = 16 * 1024;
    config.kickQueueBytes = 192 * 1024;
    config.limits.operationBytesPerSecond = 64 * 1024;
    config.limits.operationBytesBurst = 512 * 1024;
    Start(config);
    // It joins, then takes nothing more.
    RawClient& lagging = Connect(kAttacker);
    lagging.Send(JoinRandom{{}, {}, 0, "slow", {}});
    ASSERT_TRUE(Wait([&] { return lagging.Count<Joined>() == 1; }));
    clients_.back().swap(clients_.front());  // out of Pump's way: index 0 is skipped below
    auto pumpOthers = [this] {
        for (std::size_t i = 1; i < clients_.size(); ++i) clients_[i]->Pump();
    };
    a_->Send(Instantiate{"Car", {}, {1, 0, 0, 0}, {1001}});

    constexpr int kSets = 14;
    for (int i = 0; i < kSets; ++i) {
        NetProperties big;
        for (int k = 0; k < 30; ++k) big["p" + std::to_string(k)] = NetValue(NetBytes(1000, std::uint8_t(i)));
        a_->Send(SetPlayerProperties{1, big});
        a_->Send(Stream{1001, {NetValue(i)}}, kStreamChannel);
        // Paced by the member that keeps up, so only the lagging one falls behind.
        ASSERT_TRUE(WaitUntil([&] { return b_->Count<PlayerPropertiesChanged>() == i + 1; }, pumpOthers));
    }
    ASSERT_TRUE(WaitUntil([&] { return b_->Count<PlayerLeft>() == 1; }, pumpOthers, 10.0));
    EXPECT_EQ(server_->Count("cannot keep up"), 1);
    EXPECT_EQ(b_->Last<PlayerLeft>()->actor, 3);
    EXPECT_EQ(a_->Count<Error>(), 0) << "the sender stayed within its limits";

    server_->RequestSummary();
    ASSERT_TRUE(WaitUntil([&] { return server_->Count("load: ") == 1; }, pumpOthers));
    std::smatch shed;
    std::string summary;
    for (const auto& line : server_->Lines())
        if (line.text.find("load: ") != std::string::npos) summary = line.text;
    ASSERT_TRUE(std::regex_search(summary, shed, std::regex("([0-9]+) stream updates shed")));
    EXPECT_GT(std::stoi(shed[1]), 0) << "the lagging member's streams went first";

    const int toB = b_->Count<RpcEvent>();
    a_->Send(Rpc{RpcTarget::Others, 1, "Hi", {}});
    EXPECT_TRUE(WaitUntil([&] { return b_->Count<RpcEvent>() > toB; }, pumpOthers));
}

TEST(RoomServerStartTest, RefusesRoomsWhoseStateCouldNotBeSent) {
    server::ServerConfig config = FastServerConfig();
    std::vector<std::string> lines;
    config.log = [&lines](server::LogLevel, std::string_view line) { lines.emplace_back(line); };
    config.maxPlayersPerRoom = 200;
    server::RoomServer big(config);
    EXPECT_FALSE(big.Start());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("at most 101"), std::string::npos) << lines.back();
    config.maxPlayersPerRoom = 101;
    server::RoomServer fits(config);
    EXPECT_TRUE(fits.Start());
}

// The service alone, on a transport that keeps what it is asked to send.
class RecordingTransport : public server::Transport {
public:
    void Send(std::span<const server::SessionId> to, server::SessionId except, std::uint8_t,
              std::span<const std::uint8_t> bytes) override {
        auto decoded = DecodeServerMessage(bytes);
        for (server::SessionId id : to)
            if (id != except && decoded.message) received[id].push_back(*decoded.message);
    }
    void Kick(server::SessionId, KickReason) override {}
    std::map<server::SessionId, std::vector<ServerMessage>> received;
};

TEST(RoomServiceTest, LookupsOfAppsLeaveNoEntries) {
    server::ServerConfig config = FastServerConfig();
    config.log = [](server::LogLevel, std::string_view) {};
    RecordingTransport transport;
    server::RoomService service(config, transport);
    const auto send = [&](server::SessionId id, const ClientMessage& m) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(Encode(m, bytes));
        service.OnMessage(id, bytes, 1.0);
    };
    service.OnConnect(1, 0.0);
    service.OnConnect(2, 0.0);
    send(1, Hello{kProtocolVersion, "drivetown", "1.0"});
    send(2, Hello{kProtocolVersion, "drivetown", "1.0"});
    send(1, CreateRoom{{}, 4, true, true, {}, {}, "a", {}});
    send(2, JoinRandom{{}, {}, 0, "b", {}});
    ASSERT_EQ(service.playersInRooms(), 2);

    for (server::SessionId id = 10; id < 200; ++id) {
        service.OnConnect(id, 0.0);
        send(id, Hello{kProtocolVersion, "app-" + std::to_string(id), "1.0"});
        send(id, JoinRandom{});
        service.OnDisconnect(id);
    }
    EXPECT_EQ(service.appCount(), 1);
    send(1, Rpc{RpcTarget::Others, 1, "Hi", {}});
    ASSERT_FALSE(transport.received[2].empty());
    EXPECT_TRUE(std::holds_alternative<RpcEvent>(transport.received[2].back()));

    send(1, LeaveRoom{});
    send(2, LeaveRoom{});
    EXPECT_EQ(service.appCount(), 0) << "the last room of an app takes its entry with it";
}

}  // namespace
}  // namespace dt::test
