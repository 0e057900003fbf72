// The room server's rules, played against it by bare protocol clients on
// loopback: who may do what, what every refusal looks like, matchmaking,
// leaving, timeouts and flooding.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/server/RawClient.h"
#include "tests/server/ServerHarness.h"

namespace dt::test {
namespace {

using namespace dt::net;

NetProperties RoomProps(std::int32_t type, const std::string& map) {
    return {{"room_type", NetValue(type)}, {"room_map", NetValue(map)}};
}

class ServerRulesTest : public ::testing::Test {
protected:
    explicit ServerRulesTest(server::ServerConfig config = FastServerConfig()) : server_(std::move(config)) {}

    void SetUp() override { ASSERT_TRUE(server_.started()); }

    void Pump() {
        for (auto& c : clients_) c->Pump();
    }
    bool Wait(const std::function<bool()>& done, double seconds = 3.0) {
        return WaitUntil(
            done, [this] { Pump(); }, seconds);
    }

    // A client past the handshake, on the master.
    RawClient& Connect(const std::string& app = "drivetown", const std::string& version = "1.0") {
        clients_.push_back(std::make_unique<RawClient>());
        RawClient& c = *clients_.back();
        c.Connect(server_.port());
        EXPECT_TRUE(Wait([&] { return c.connected; }));
        c.Send(Hello{kProtocolVersion, app, version});
        EXPECT_TRUE(Wait([&] { return c.Count<Welcome>() == 1; }));
        return c;
    }
    Joined Create(RawClient& c, NetProperties props, std::uint8_t maxPlayers = 4,
                  std::vector<std::string> lobbyKeys = {"room_type", "room_map"}, bool visible = true) {
        const int before = c.Count<Joined>();
        c.Send(
            CreateRoom{{}, maxPlayers, true, visible, std::move(props), std::move(lobbyKeys), "creator", {}});
        EXPECT_TRUE(Wait([&] { return c.Count<Joined>() > before; }));
        return c.Last<Joined>().value_or(Joined{});
    }
    // The room name joined, or "" when the join was refused.
    std::string JoinRandomly(RawClient& c, NetProperties expected, std::uint8_t maxPlayers = 0,
                             NetProperties own = {}) {
        const int joined = c.Count<Joined>(), errors = c.Count<Error>();
        c.Send(JoinRandom{{}, std::move(expected), maxPlayers, "joiner", std::move(own)});
        EXPECT_TRUE(Wait([&] { return c.Count<Joined>() > joined || c.Count<Error>() > errors; }));
        if (c.Count<Joined>() > joined) return c.Last<Joined>()->roomName;
        EXPECT_EQ(c.Last<Error>()->code, NetError::NoMatch);
        return "";
    }
    void Leave(RawClient& c) {
        const int before = c.Count<Left>();
        c.Send(LeaveRoom{});
        EXPECT_TRUE(Wait([&] { return c.Count<Left>() > before; }));
    }
    // Sends and waits for the refusal; returns its code.
    NetError Refused(RawClient& c, const ClientMessage& message) {
        const int before = c.Count<Error>();
        c.Send(message);
        if (!Wait([&] { return c.Count<Error>() > before; })) return NetError::None;
        return c.Last<Error>()->code;
    }
    NetError RefusedBytes(RawClient& c, const std::vector<std::uint8_t>& bytes) {
        const int before = c.Count<Error>();
        c.SendBytes(bytes);
        if (!Wait([&] { return c.Count<Error>() > before; })) return NetError::None;
        return c.Last<Error>()->code;
    }
    // A marker sent after what `from` sent before, to every player of the room
    // (the sender too): once each of `from` and `to` has it, everything sent
    // before it on the ordered channel has been handled and delivered.
    void Settle(RawClient& from, const std::vector<RawClient*>& to) {
        std::vector<RawClient*> all = to;
        all.push_back(&from);
        const auto markers = [](const RawClient& c) {
            int n = 0;
            for (const RpcEvent& e : c.All<RpcEvent>()) n += e.name == "Marker" ? 1 : 0;
            return n;
        };
        std::vector<int> before;
        for (RawClient* c : all) before.push_back(markers(*c));
        from.Send(Rpc{RpcTarget::AllViaServer, 1, "Marker", {}});
        EXPECT_TRUE(Wait([&] {
            for (std::size_t i = 0; i < all.size(); ++i)
                if (markers(*all[i]) <= before[i]) return false;
            return true;
        }));
    }

    TestServer server_;
    std::vector<std::unique_ptr<RawClient>> clients_;
};

TEST_F(ServerRulesTest, HandshakeComesFirstAndVersionsMustAgree) {
    clients_.push_back(std::make_unique<RawClient>());
    RawClient& early = *clients_.back();
    early.Connect(server_.port());
    ASSERT_TRUE(Wait([&] { return early.connected; }));
    EXPECT_EQ(Refused(early, JoinRandom{}), NetError::NotReady);

    // A hello of another protocol version is answered, then the connection goes.
    EXPECT_EQ(RefusedBytes(early, {1, kProtocolVersion + 1, 0, 1, 0, 'a', 0, 0}), NetError::ProtocolMismatch);
    EXPECT_TRUE(Wait([&] { return early.disconnected; }));
    EXPECT_EQ(early.kickReason, KickReason::ProtocolMismatch);

    RawClient& twice = Connect();
    EXPECT_EQ(Refused(twice, Hello{kProtocolVersion, "drivetown", "1.0"}), NetError::NotReady);
}

TEST_F(ServerRulesTest, AClientOfTheFirstProtocolPlaysAsBefore) {
    // The first version's hello and welcome, byte for byte; then it makes a
    // room and a second such client joins it.
    std::vector<RawClient*> old;
    for (int i = 0; i < 2; ++i) {
        clients_.push_back(std::make_unique<RawClient>());
        RawClient& c = *clients_.back();
        c.Connect(server_.port());
        ASSERT_TRUE(Wait([&] { return c.connected; }));
        c.SendBytes({1, 1, 0, 9, 0, 'd', 'r', 'i', 'v', 'e', 't', 'o', 'w', 'n', 3, 0, '1', '.', '0'});
        ASSERT_TRUE(Wait([&] { return c.Count<Welcome>() == 1; }));
        EXPECT_EQ(c.Last<Welcome>()->protocol, 1);
        old.push_back(&c);
    }
    const Joined room = Create(*old[0], {{"room_type", NetValue("race")}});
    EXPECT_EQ(JoinRandomly(*old[1], {{"room_type", NetValue("race")}}), room.roomName);
}

TEST_F(ServerRulesTest, AConnectionThatNeverSaysHelloIsClosed) {
    clients_.push_back(std::make_unique<RawClient>());
    RawClient& mute = *clients_.back();
    mute.Connect(server_.port());
    ASSERT_TRUE(Wait([&] { return mute.connected; }));
    EXPECT_TRUE(Wait([&] { return mute.disconnected; }));
    EXPECT_EQ(mute.kickReason, KickReason::HandshakeTimeout);
}

TEST_F(ServerRulesTest, RandomJoinMatchesOnlyEqualVisiblePropertiesAndSize) {
    RawClient& a = Connect();
    const std::string roomA = Create(a, RoomProps(6, "a"), 4).roomName;
    RawClient& b = Connect();
    const std::string roomB = Create(b, RoomProps(6, "b"), 4).roomName;
    // Its map is not lobby-visible.
    RawClient& h = Connect();
    const std::string hidden = Create(h, RoomProps(6, "a"), 4, {"room_type"}).roomName;
    // Closed; not visible; full.
    RawClient& c = Connect();
    Create(c, RoomProps(6, "a"), 4);
    c.Send(CloseRoom{});
    RawClient& v = Connect();
    Create(v, RoomProps(6, "a"), 4, {"room_type", "room_map"}, false);
    RawClient& f = Connect();
    const std::string full = Create(f, RoomProps(6, "a"), 2).roomName;
    RawClient& filler = Connect();
    ASSERT_EQ(JoinRandomly(filler, RoomProps(6, "a"), 2), full);
    Settle(a, {});

    struct Case {
        const char* what;
        NetProperties expected;
        std::uint8_t maxPlayers;
        std::set<std::string> rooms;  // where the join may land; empty: nowhere
    };
    const std::vector<Case> cases = {
        {"type and map, size 4", RoomProps(6, "a"), 4, {roomA}},
        {"type and map, any size", RoomProps(6, "a"), 0, {roomA}},
        {"type and map, size 2 (full)", RoomProps(6, "a"), 2, {}},
        {"other map", RoomProps(6, "b"), 4, {roomB}},
        {"unknown map", RoomProps(6, "c"), 0, {}},
        {"size 3", RoomProps(6, "a"), 3, {}},
        {"map alone", {{"room_map", NetValue("a")}}, 0, {roomA}},
        {"type as a byte", {{"room_type", NetValue(std::uint8_t{6})}}, 4, {}},
        {"key no room has", {{"mode", NetValue(1)}}, 0, {}},
    };
    for (const Case& k : cases) {
        RawClient& joiner = Connect();
        const std::string room = JoinRandomly(joiner, k.expected, k.maxPlayers);
        if (k.rooms.empty())
            EXPECT_EQ(room, "") << k.what;
        else
            EXPECT_TRUE(k.rooms.contains(room)) << k.what << ": joined '" << room << "'";
        if (!room.empty()) Leave(joiner);
    }

    // Among several matching rooms the choice is spread over all of them.
    std::set<std::string> seen;
    RawClient& roamer = Connect();
    for (int i = 0; i < 30; ++i) {
        seen.insert(JoinRandomly(roamer, {{"room_type", NetValue(6)}}, 4));
        Leave(roamer);
    }
    EXPECT_EQ(seen, (std::set<std::string>{roomA, roomB, hidden}));
}

TEST_F(ServerRulesTest, AppsAndVersionsNeverMeet) {
    RawClient& v1 = Connect("drivetown", "1.0");
    Create(v1, RoomProps(1, "map_undefined"), 8);
    RawClient& v2 = Connect("drivetown", "1.1");
    EXPECT_EQ(JoinRandomly(v2, {}, 0), "");
    RawClient& other = Connect("another-app", "1.0");
    EXPECT_EQ(JoinRandomly(other, {}, 0), "");
    RawClient& same = Connect("drivetown", "1.0");
    EXPECT_NE(JoinRandomly(same, {}, 0), "");
}

TEST_F(ServerRulesTest, PlayersSetOnlyTheirOwnProperties) {
    RawClient& a = Connect();
    Create(a, RoomProps(6, "m"), 4);
    RawClient& b = Connect();
    ASSERT_NE(JoinRandomly(b, {}, 0, {{"nickname", NetValue("Bee")}, {"spawn", NetValue(1)}}), "");

    EXPECT_EQ(Refused(b, SetPlayerProperties{1, {{"nickname", NetValue("forged")}}}), NetError::NotAllowed);
    EXPECT_EQ(b.Last<Error>()->subject, 1);
    b.Send(SetPlayerProperties{2, {{"nickname", NetValue("B")}, {"spawn", NetValue()}}});
    ASSERT_TRUE(Wait([&] { return a.Count<PlayerPropertiesChanged>() == 1; }));
    EXPECT_EQ(a.Last<PlayerPropertiesChanged>()->actor, 2);

    // A later joiner sees what the room holds: the forgery is nowhere, the null deleted.
    RawClient& c = Connect();
    ASSERT_NE(JoinRandomly(c, {}, 0), "");
    const Joined joined = *c.Last<Joined>();
    ASSERT_EQ(joined.players.size(), 3u);
    EXPECT_EQ(joined.players[0].properties, NetProperties{});
    EXPECT_EQ(joined.players[1].properties, (NetProperties{{"nickname", NetValue("B")}}));
}

TEST_F(ServerRulesTest, StreamsComeOnlyFromTheOwnerOfTheView) {
    RawClient& a = Connect();
    Create(a, RoomProps(6, "m"), 4);
    RawClient& b = Connect();
    ASSERT_NE(JoinRandomly(b, {}, 0), "");
    a.Send(Instantiate{"Car", {1, 2, 3}, {1, 0, 0, 0}, {1001}});
    ASSERT_TRUE(Wait([&] { return b.Count<Created>() == 1; }));
    EXPECT_EQ(b.Last<Created>()->owner, 1);

    EXPECT_EQ(Refused(b, Stream{1001, {NetValue(1.0f)}}), NetError::NotOwner);
    EXPECT_EQ(Refused(b, Stream{5, {NetValue(1.0f)}}), NetError::NotOwner);  // a scene view: the master's
    EXPECT_EQ(Refused(b, Stream{3999, {NetValue(1.0f)}}), NetError::UnknownView);
    a.Send(Stream{1001, {NetValue(std::int32_t{42})}}, kStreamChannel);
    a.Send(Stream{5, {NetValue(std::int32_t{43})}}, kStreamChannel);
    ASSERT_TRUE(Wait([&] { return b.Count<StreamEvent>() == 2; }));
    Settle(b, {&a});
    EXPECT_EQ(a.Count<StreamEvent>(), 0) << "a refused stream reaches no one";
    for (const StreamEvent& e : b.All<StreamEvent>()) EXPECT_EQ(e.sender, 1);
}

TEST_F(ServerRulesTest, NoMessageCanNameItsSender) {
    RawClient& a = Connect();
    Create(a, RoomProps(6, "m"), 4);
    RawClient& b = Connect();
    ASSERT_NE(JoinRandomly(b, {}, 0), "");

    // The relayed form, with a forged sender, is not a client message...
    std::vector<std::uint8_t> forged;
    ASSERT_TRUE(Encode(ServerMessage{RpcEvent{1, 7, "Chat", {NetValue("hi"), NetValue(1)}}}, forged));
    EXPECT_EQ(RefusedBytes(b, forged), NetError::UnknownType);
    // ...and a remote call with a sender appended has a byte too many.
    std::vector<std::uint8_t> appended;
    ASSERT_TRUE(
        Encode(ClientMessage{Rpc{RpcTarget::Others, 7, "Chat", {NetValue("hi"), NetValue(1)}}}, appended));
    appended.insert(appended.end(), {1, 0, 0, 0});
    EXPECT_EQ(RefusedBytes(b, appended), NetError::Malformed);

    b.Send(Rpc{RpcTarget::Others, 7, "Chat", {NetValue("hi"), NetValue(1)}});
    ASSERT_TRUE(Wait([&] { return a.Count<RpcEvent>() == 1; }));
    EXPECT_EQ(a.Last<RpcEvent>()->sender, 2) << "the server stamps the true sender";
}

TEST_F(ServerRulesTest, RemoteCallsReachTheirTargets) {
    RawClient& a = Connect();
    Create(a, RoomProps(6, "m"), 4);
    RawClient& b = Connect();
    ASSERT_NE(JoinRandomly(b, {}, 0), "");
    RawClient& c = Connect();
    ASSERT_NE(JoinRandomly(c, {}, 0), "");

    b.Send(Rpc{RpcTarget::Others, 7, "Others", {}});
    b.Send(Rpc{RpcTarget::AllViaServer, 7, "All", {}});
    b.Send(Rpc{RpcTarget::Master, 7, "Master", {}});
    Settle(b, {&a, &c});
    const auto names = [](const RawClient& x) {
        std::vector<std::string> n;
        for (const RpcEvent& e : x.All<RpcEvent>())
            if (e.name != "Marker") n.push_back(e.name);
        return n;
    };
    EXPECT_EQ(names(a), (std::vector<std::string>{"Others", "All", "Master"}));
    EXPECT_EQ(names(b), (std::vector<std::string>{"All"}));
    EXPECT_EQ(names(c), (std::vector<std::string>{"Others", "All"}));
}

TEST_F(ServerRulesTest, OnlyTheMasterStartsARound) {
    RawClient& a = Connect();
    Create(a, RoomProps(5, "contest"), 3);
    RawClient& b = Connect();
    ASSERT_NE(JoinRandomly(b, {}, 0), "");
    // Another player's start of the countdown or of the round reaches nobody.
    for (const char* call : {"StartCountDown", "OnRaceStart"})
        EXPECT_EQ(Refused(b, Rpc{RpcTarget::AllViaServer, 21, call, {}}), NetError::NotMaster) << call;
    // Its other calls still pass, and so do the master's starts.
    b.Send(Rpc{RpcTarget::AllViaServer, 21, "OnItemPickedUp", {NetValue(0)}});
    Settle(b, {&a});
    a.Send(Rpc{RpcTarget::AllViaServer, 21, "StartCountDown", {}});
    Settle(a, {&b});
    std::vector<std::pair<std::int32_t, std::string>> seen;
    for (const RpcEvent& e : b.All<RpcEvent>())
        if (e.name != "Marker") seen.emplace_back(e.sender, e.name);
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::string>>{{2, "OnItemPickedUp"},
                                                                       {1, "StartCountDown"}}));
}

TEST_F(ServerRulesTest, EveryRefusalGetsAnErrorAndOneLogLine) {
    RawClient& a = Connect();
    Create(a, RoomProps(6, "m"), 4);
    RawClient& b = Connect();
    ASSERT_NE(JoinRandomly(b, {}, 0), "");
    RawClient& lobby = Connect();
    a.Send(Instantiate{"Car", {}, {1, 0, 0, 0}, {1001}});
    NetProperties hundred;
    for (int i = 0; i < 100; ++i) hundred["k" + std::to_string(i)] = NetValue(i);
    b.Send(SetPlayerProperties{2, hundred});
    NetProperties fortyOne;
    for (int i = 0; i < 41; ++i) fortyOne["j" + std::to_string(i)] = NetValue(i);
    NetProperties roomKeys;
    for (int i = 0; i < 33; ++i) roomKeys["r" + std::to_string(i)] = NetValue(i);
    b.Send(Instantiate{"Car", {}, {1, 0, 0, 0}, {2001}});
    ASSERT_TRUE(Wait([&] { return a.Count<Created>() == 1; }));
    const int warningsBefore = server_.Count("refused ");

    struct Case {
        const char* what;
        RawClient* from;
        ClientMessage message;
        NetError code;
    };
    const std::vector<Case> cases = {
        {"close by a non-master", &b, CloseRoom{}, NetError::NotMaster},
        {"room properties by a non-master", &b, SetRoomProperties{{{"x", NetValue(1)}}}, NetError::NotMaster},
        {"33 room properties", &a, SetRoomProperties{roomKeys}, NetError::LimitExceeded},
        {"141 player properties", &b, SetPlayerProperties{2, fortyOne}, NetError::LimitExceeded},
        {"tuning slice of 256", &b,
         SetPlayerProperties{2, {{"tuning_state_part0", NetValue(std::string(256, 't'))}}},
         NetError::LimitExceeded},
        {"second networked object", &b, Instantiate{"Car", {}, {1, 0, 0, 0}, {2002}},
         NetError::LimitExceeded},
        {"destroying another's object", &b, Destroy{1001}, NetError::NotOwner},
        {"call on an unknown view", &b, Rpc{RpcTarget::Others, 3005, "X", {}}, NetError::UnknownView},
        {"join while in a room", &b, JoinRandom{}, NetError::AlreadyInRoom},
        {"create over the size limit", &lobby, CreateRoom{{}, 200, true, true, {}, {}, "", {}},
         NetError::LimitExceeded},
        {"another lobby", &lobby, CreateRoom{{"ranked", 3}, 4, true, true, {}, {}, "", {}},
         NetError::BadLobby},
        {"leave outside a room", &lobby, LeaveRoom{}, NetError::NotInRoom},
    };
    for (const Case& k : cases) EXPECT_EQ(Refused(*k.from, k.message), k.code) << k.what;
    int warnings = static_cast<int>(cases.size());
    RawClient& owner = Connect();
    Create(owner, {}, 4);
    EXPECT_EQ(Refused(owner, Instantiate{"Truck", {}, {1, 0, 0, 0}, {1001}}), NetError::NotAllowed);
    EXPECT_EQ(Refused(owner, Instantiate{"Car", {}, {1, 0, 0, 0}, {2001}}), NetError::NotAllowed)
        << "a view id of another actor's range";
    // A float that is not a number, laid out by hand.
    EXPECT_EQ(RefusedBytes(owner, {6, 1, 0, 1, 0, 'f', 4, 0x00, 0x00, 0xC0, 0x7F}), NetError::Malformed);
    warnings += 3;
    EXPECT_EQ(server_.Count("refused ") - warningsBefore, warnings);
}

class RateLimitTest : public ServerRulesTest {
protected:
    static server::ServerConfig Config() {
        server::ServerConfig config = FastServerConfig();
        config.limits.operationsPerSecond = 0.001;  // practically no refill
        config.limits.operationsBurst = 5;
        config.limits.floodRefusals = 20;
        return config;
    }
    RateLimitTest() : ServerRulesTest(Config()) {}
};

TEST_F(RateLimitTest, AFloodingClientIsRefusedThenDisconnected) {
    RawClient& a = Connect();
    Create(a, {}, 4);
    RawClient& b = Connect();
    ASSERT_NE(JoinRandomly(b, {}, 0), "");
    // Hello and the join took two of five operations.
    for (int i = 0; i < 10; ++i) b.Send(Rpc{RpcTarget::Others, 7, "Spam", {NetValue(i)}});
    ASSERT_TRUE(Wait([&] { return b.Count<Error>() == 7; }));
    for (const Error& e : b.All<Error>()) EXPECT_EQ(e.code, NetError::RateLimited);
    EXPECT_EQ(a.Count<RpcEvent>(), 3);
    EXPECT_FALSE(b.disconnected);

    for (int i = 0; i < 20; ++i) b.SendBytes({99});
    ASSERT_TRUE(Wait([&] { return b.disconnected; }));
    EXPECT_EQ(b.kickReason, KickReason::Flooding);
    EXPECT_TRUE(Wait([&] { return a.Count<PlayerLeft>() == 1; })) << "the flooder leaves its room";
    EXPECT_EQ(server_.Count("disconnecting session"), 1);
}

// On a lossy link a client's first streams can come before the creation of
// their object: dropped, with one log line, never counted as flooding (20
// refusals would disconnect it here); once created, its stream is relayed.
TEST_F(RateLimitTest, StreamsThatComeBeforeTheirObjectsCreationAreDroppedNotCounted) {
    RawClient& a = Connect();
    Create(a, {}, 4);
    RawClient& b = Connect();
    ASSERT_NE(JoinRandomly(b, {}, 0), "");
    for (int i = 0; i < 40; ++i) b.Send(Stream{2001, {NetValue(std::int32_t{i})}}, kStreamChannel);
    Settle(b, {&a});
    EXPECT_FALSE(b.disconnected);
    EXPECT_EQ(b.Count<Error>(), 0);
    EXPECT_EQ(a.Count<StreamEvent>(), 0);
    EXPECT_EQ(server_.Count("before its creation dropped"), 1);

    b.Send(Instantiate{"Car", {1, 2, 3}, {1, 0, 0, 0}, {2001}});
    ASSERT_TRUE(Wait([&] { return a.Count<Created>() == 1; }));
    b.Send(Stream{2001, {NetValue(std::int32_t{99})}}, kStreamChannel);
    ASSERT_TRUE(Wait([&] { return a.Count<StreamEvent>() == 1; }));
    // Another actor's range stays an unknown view, refused.
    EXPECT_EQ(Refused(b, Stream{3001, {NetValue(1.0f)}}), NetError::UnknownView);
}

TEST_F(ServerRulesTest, LeaversTakeTheirObjectsAndTheMasterMovesOn) {
    RawClient& a = Connect();
    Create(a, {}, 4);
    RawClient& b = Connect();
    ASSERT_NE(JoinRandomly(b, {}, 0), "");
    RawClient& c = Connect();
    ASSERT_NE(JoinRandomly(c, {}, 0), "");
    a.Send(Instantiate{"Car", {}, {1, 0, 0, 0}, {1001}});
    c.Send(Instantiate{"Car", {}, {1, 0, 0, 0}, {3001}});
    ASSERT_TRUE(Wait([&] { return b.Count<Created>() == 2; }));

    Leave(a);
    ASSERT_TRUE(Wait([&] { return b.Count<MasterChanged>() == 1 && c.Count<MasterChanged>() == 1; }));
    for (RawClient* x : {&b, &c}) {
        // In this order: the leaver's objects go, then the leaver, then the new master is named.
        std::vector<MsgType> tail;
        for (const auto& m : x->received) {
            const MsgType t = TypeOf(m);
            if (t == MsgType::Destroyed || t == MsgType::PlayerLeft || t == MsgType::MasterChanged)
                tail.push_back(t);
        }
        EXPECT_EQ(tail,
                  (std::vector<MsgType>{MsgType::Destroyed, MsgType::PlayerLeft, MsgType::MasterChanged}));
        EXPECT_EQ(x->Last<Destroyed>()->viewId, 1001);
        EXPECT_EQ(x->Last<MasterChanged>()->actor, 2);
    }

    // A late joiner sees only what is still there, after its own entry.
    RawClient& d = Connect();
    ASSERT_NE(JoinRandomly(d, {}, 0), "");
    ASSERT_TRUE(Wait([&] { return d.Count<Created>() == 1; }));
    EXPECT_EQ(d.Last<Created>()->owner, 3);
    EXPECT_EQ(d.Last<Created>()->viewIds, std::vector<std::int32_t>{3001});
    EXPECT_EQ(d.Last<Joined>()->masterActor, 2);
    EXPECT_EQ(d.Last<Joined>()->localActor, 4) << "actor numbers only increase";

    for (RawClient* x : {&b, &c, &d}) Leave(*x);
    EXPECT_TRUE(Wait([&] { return server_.Count("removed (empty)") == 1; }));
}

TEST_F(ServerRulesTest, ASilentClientTimesOutAndLeaves) {
    RawClient& a = Connect();
    Create(a, {}, 4);
    clients_.push_back(std::make_unique<RawClient>());
    RawClient& silent = *clients_.back();
    silent.Connect(server_.port());
    ASSERT_TRUE(Wait([&] { return silent.connected; }));
    silent.Send(Hello{kProtocolVersion, "drivetown", "1.0"});
    silent.Send(JoinRandom{});
    ASSERT_TRUE(Wait([&] { return a.Count<PlayerJoined>() == 1; }));

    // From now on only the first client answers the server's pings.
    EXPECT_TRUE(WaitUntil([&] { return a.Count<PlayerLeft>() == 1; }, [&] { a.Pump(); }, 5.0));
    EXPECT_EQ(a.Last<PlayerLeft>()->actor, 2);
}

}  // namespace
}  // namespace dt::test
