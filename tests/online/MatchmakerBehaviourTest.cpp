// The matchmaking flow against a room server on loopback.
#include "online/MatchmakerBehaviour.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/engine/LogCapture.h"
#include "tests/online/MatchmakingFixture.h"

using namespace drivetown;

namespace online_test {
namespace {

using Strings = std::vector<std::string>;

TEST_F(MatchmakingTest, NoMatchCreatesTheRequestedRoomAndLaterPlayersJoinIt) {
    // Capturing starts before the peer exists, so the lines logged while connecting are included.
    dt::LogCapture log;
    Peer& a = EnterRoom("Ann");
    // The failed join is only logged: handlers hear of no failure, because the matchmaker goes on
    // to create the room itself.
    EXPECT_EQ(a.matchmaker->Take(), (Strings{"CONNECTED", "ROOM_JOINED"}));
    for (const char* line :
         {"Connected to master", "Joining race GENERIC map race_1", "Failed to join room. GENERIC map race_1",
          "Creating race GENERIC map race_1", "Room joined"})
        EXPECT_TRUE(log.Contains(dt::LogLevel::Info, line)) << line;
    // The request is kept in the temp fields while it is being served and cleared once the room is
    // joined, so a later connection cannot repeat it.
    EXPECT_EQ(a.matchmaker->tempRoomType, RoomType::UNDEFINED);
    EXPECT_EQ(a.matchmaker->tempRoomMap, "map_undefined");
    EXPECT_EQ(a.matchmaker->tempMaxPlayers, 0);

    const dt::NetRoom* room = a.net().room();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->maxPlayers, 4);
    EXPECT_EQ(room->properties, Matchmaker::GenerateRoomProperties(RoomType::GENERIC, "race_1"));
    EXPECT_EQ(room->lobbyKeys, (Strings{"room_type", "room_map"}));
    EXPECT_EQ(a.Spawn(), 0);

    Peer& b = EnterRoom("Ben");
    EXPECT_EQ(b.RoomName(), a.RoomName());
    EXPECT_EQ(b.matchmaker->Take(), (Strings{"CONNECTED", "ROOM_JOINED"}));
    // Ann's earlier events were taken above, so only Ben's arrival is left.
    EXPECT_EQ(a.matchmaker->Take(), (Strings{"PLAYER_CONNECTED Ben"}));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Player connected Ben"));
    EXPECT_EQ(b.Spawn(), 1);
}

// Each of the first three newcomers differs from Ann in one criterion alone, so a criterion that
// were ignored would put two of them together and give fewer than four rooms. Eve matches in all
// three and must find Ann's.
TEST_F(MatchmakingTest, OnlyEqualTypeMapAndSizeMeet) {
    Peer& a = EnterRoom("Ann", RoomType::GENERIC, "race_1", 4);
    const Peer& otherMap = EnterRoom("Ben", RoomType::GENERIC, "race_2", 4);
    const Peer& otherType = EnterRoom("Cid", RoomType::TIME_TRIAL, "race_1", 4);
    const Peer& otherSize = EnterRoom("Dan", RoomType::GENERIC, "race_1", 6);
    const Peer& same = EnterRoom("Eve", RoomType::GENERIC, "race_1", 4);
    const std::set<std::string> rooms{a.RoomName(), otherMap.RoomName(), otherType.RoomName(),
                                      otherSize.RoomName()};
    EXPECT_EQ(rooms.size(), 4u);
    EXPECT_EQ(same.RoomName(), a.RoomName());
}

// The room has four places. Dan takes the last one with spawn 3, so Eve's equal request has to
// open a new room, where the indices begin at 0 again.
TEST_F(MatchmakingTest, EnteringAfterThreePlayersPublishesSpawnThreeAndAFullRoomIsSkipped) {
    Peer& a = EnterRoom("Ann");
    EnterRoom("Ben");
    EnterRoom("Cid");
    Peer& d = EnterRoom("Dan");
    EXPECT_EQ(d.RoomName(), a.RoomName());
    EXPECT_EQ(d.Spawn(), 3);
    ASSERT_TRUE(Matchmaker::Room(a.net()));
    EXPECT_TRUE(Matchmaker::Room(a.net())->Full());

    Peer& e = EnterRoom("Eve");
    EXPECT_NE(e.RoomName(), a.RoomName());
    EXPECT_EQ(e.Spawn(), 0);
}

// Six players ask without waiting for each other, so a join may miss a room that is just being
// created. The number of rooms is therefore left open; the test checks only that no room is
// overfilled and no index is shared.
TEST_F(MatchmakingTest, PlayersWhoAskAtOnceAllEndInRoomsWithDistinctSpawns) {
    std::vector<Peer*> crowd;
    for (const char* name : {"Ann", "Ben", "Cid", "Dan", "Eve", "Fay"}) {
        crowd.push_back(&AddPeer(name));
        JoinWhenConnected(*crowd.back(), RoomType::GENERIC, "race_1", 3);
    }
    ASSERT_TRUE(Wait([&] {
        return std::all_of(crowd.begin(), crowd.end(),
                           [](Peer* p) { return p->net().inRoom() && p->Spawn(); });
    }));
    // Two players entering together may first pick the same index. The pause lets the later one
    // change its choice before the result is read.
    Settle(0.3);
    std::map<std::string, std::set<std::int32_t>> spawnsByRoom;
    std::map<std::string, int> playersByRoom;
    for (Peer* p : crowd) {
        ++playersByRoom[p->RoomName()];
        spawnsByRoom[p->RoomName()].insert(*p->Spawn());
        EXPECT_LT(*p->Spawn(), 3);
    }
    for (Peer* p : crowd)
        EXPECT_EQ(p->net().room()->playerCount(), playersByRoom[p->RoomName()]);  // all agree
    for (const auto& [room, players] : playersByRoom) {
        EXPECT_LE(players, 3) << room;
        // The set drops duplicates, so its size equals the number of players only if all indices
        // in the room differ.
        EXPECT_EQ(spawnsByRoom[room].size(), static_cast<std::size_t>(players)) << room;
    }
}

// A newcomer takes the lowest free index, not the player count. With Ann on 0 and Cid on 2, Dan
// gets 1.
TEST_F(MatchmakingTest, SpawnIndicesStayUniqueWhenPlayersComeAndGo) {
    Peer& a = EnterRoom("Ann");
    Peer& b = EnterRoom("Ben");
    Peer& c = EnterRoom("Cid");
    b.matchmaker->onEvent = nullptr;  // Ben stays out
    b.net().LeaveRoom();
    ASSERT_TRUE(
        Wait([&] { return a.net().room()->playerCount() == 2 && c.net().room()->playerCount() == 2; }));
    // Entry order would give the newcomer 2, which Cid holds.
    Peer& d = EnterRoom("Dan");
    EXPECT_EQ(d.RoomName(), a.RoomName());
    EXPECT_EQ(a.Spawn(), 0);
    EXPECT_EQ(c.Spawn(), 2);
    EXPECT_EQ(d.Spawn(), 1);
}

// When two players hold the same index, the one with the higher actor number picks again. Ann
// entered first, so her 1 stands and Ben moves to the free 0. If both gave way, they could keep
// colliding.
TEST_F(MatchmakingTest, TheLaterActorGivesWayWhenTwoChoicesCross) {
    Peer& a = EnterRoom("Ann");
    Peer& b = EnterRoom("Ben");
    ASSERT_EQ(a.Spawn(), 0);
    ASSERT_EQ(b.Spawn(), 1);
    // Ann's choice arrives late, as if her entry had crossed Ben's.
    a.net().SetLocalPlayerProperties({{"spawn", dt::NetValue(std::int32_t{1})}});
    ASSERT_TRUE(Wait([&] { return b.Spawn() == 0; }));
    // The extra time shows that the outcome is stable and that neither player moves again.
    Settle();
    EXPECT_EQ(a.Spawn(), 1);
    EXPECT_EQ(b.Spawn(), 0);
    // Ben's new index must also reach Ann's copy of him, not just change on his own client.
    const dt::NetPlayer* benSeenByAnn = a.net().room()->Player(b.net().localActorNumber());
    ASSERT_NE(benSeenByAnn, nullptr);
    EXPECT_EQ(*benSeenByAnn->properties.at("spawn").Get<std::int32_t>(), 0);
}

TEST_F(MatchmakingTest, RoomJoinedHandlersRunBeforeSpawnIsPublished) {
    Peer& a = AddPeer("Ann");
    // Starting from true makes the test fail if the ROOM_JOINED handler never runs.
    bool hadSpawn = true;
    a.matchmaker->onEvent = [&](RecordingMatchmaker& m, MatchmakerEventType e) {
        if (e == MatchmakerEventType::CONNECTED) m.JoinRace(RoomType::GENERIC, "race_1", 4);
        if (e == MatchmakerEventType::ROOM_JOINED)
            hadSpawn = a.client->localPlayer().properties.contains("spawn");
    };
    a.matchmaker->Connect("1.0");
    // The spawn index must still follow after the handlers. Handlers for ROOM_JOINED therefore
    // cannot rely on it being there.
    ASSERT_TRUE(Wait([&] { return a.Spawn().has_value(); }));
    EXPECT_FALSE(hadSpawn);
}

// No handler asks for a room on CONNECTED, so the temp fields are still empty when the matchmaker
// looks for a request. It reports a failed join and stays out of any room.
TEST_F(MatchmakingTest, AMasterConnectionWithoutARequestEndsTheMatchmaker) {
    Peer& a = AddPeer("Ann");
    dt::LogCapture log;
    a.matchmaker->Connect("1.0");
    ASSERT_TRUE(Wait([&] { return a.matchmaker->events.size() >= 2; }));
    EXPECT_EQ(a.matchmaker->Take(), (Strings{"CONNECTED", "FAIL_TO_JOIN_ROOM"}));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Failed to join room. Empty temp state! Exit matchmaker."));
    EXPECT_FALSE(a.net().inRoom());
}

TEST_F(MatchmakingTest, JoiningWhileInARoomSwitchesRooms) {
    Peer& a = EnterRoom("Ann", RoomType::GENERIC, "race_1", 4);
    Peer& b = EnterRoom("Ben", RoomType::FREE_RIDE, "map_undefined", 10);
    const std::string first = a.RoomName();
    // Switching rooms raises CONNECTED a second time. The handler from the first entry would
    // answer it by asking for race_1 again.
    a.matchmaker->onEvent = nullptr;
    a.matchmaker->Take();
    dt::LogCapture log;
    // The argument plays no part in the match: the request goes out with map_undefined, which is
    // how Ann meets Ben's room.
    a.matchmaker->JoinFreeRide("ignored");
    ASSERT_TRUE(Wait([&] { return a.RoomName() == b.RoomName(); }));
    EXPECT_EQ(a.matchmaker->Take(), (Strings{"SWITCH_ROOM_STARTED", "CONNECTED", "ROOM_JOINED"}));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Left room"));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Joining race FREE_RIDE map map_undefined"));
    EXPECT_NE(first, a.RoomName());
    // The index is published after ROOM_JOINED, so it may not be there yet when the room name
    // already matches.
    ASSERT_TRUE(Wait([&] { return a.Spawn() == 1; }));
}

TEST_F(MatchmakingTest, APlayerLeavingIsReportedWithThePlayer) {
    Peer& a = EnterRoom("Ann");
    Peer& b = EnterRoom("Ben");
    a.matchmaker->Take();
    b.matchmaker->Take();
    dt::LogCapture log;
    b.matchmaker->Disconnect();
    // The two clients hear of the departure separately, so both must have an event before either
    // list is compared.
    ASSERT_TRUE(Wait([&] { return !a.matchmaker->events.empty() && !b.matchmaker->events.empty(); }));
    EXPECT_EQ(a.matchmaker->Take(), (Strings{"PLAYER_DISCONNECTED Ben"}));
    // Leaving on purpose gives DISCONNECTED alone, without the CONNECTION_LOST that precedes it
    // when a server cannot be reached.
    EXPECT_EQ(b.matchmaker->Take(), (Strings{"DISCONNECTED"}));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Player disconnected Ben"));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Disconnected"));
}

TEST_F(MatchmakingTest, AnUnreachableServerIsAConnectionLoss) {
    Matchmaker::Settings().address = "127.0.0.1:1";
    // The short timeout makes the attempt fail well within the time that Wait allows.
    Peer& a = AddPeer("Ann", dt::NetClientOptions{.connectTimeoutMs = 300});
    dt::LogCapture log;
    a.matchmaker->Connect("1.0");
    ASSERT_TRUE(Wait([&] { return a.matchmaker->events.size() >= 2; }));
    // The loss comes first and carries the reason; DISCONNECTED follows, so a handler that cleans
    // up on DISCONNECTED also covers this case.
    EXPECT_EQ(a.matchmaker->Take(), (Strings{"CONNECTION_LOST server unreachable", "DISCONNECTED"}));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Connection fail"));
}

class CrowdedServerTest : public MatchmakingTest {
protected:
    // Static because the constructor below calls it to build the base class argument, before the
    // object itself exists.
    static dt::server::ServerConfig OneRoom() {
        dt::server::ServerConfig config = MatchmakingConfig();
        config.maxRooms = 1;
        return config;
    }
    CrowdedServerTest() : MatchmakingTest(OneRoom()) {}
};

// Ann's room uses up the server's single slot. Ben asks for another map, so he cannot join her,
// and the creation that follows is refused.
TEST_F(CrowdedServerTest, ARefusedCreationEndsTheRequest) {
    EnterRoom("Ann", RoomType::GENERIC, "race_1", 4);
    Peer& b = AddPeer("Ben");
    JoinWhenConnected(b, RoomType::GENERIC, "race_2", 4);
    dt::LogCapture log;
    ASSERT_TRUE(Wait([&] { return b.matchmaker->events.size() >= 2; }));
    // A retry would show up as further events, so the test waits a little before it compares the
    // list.
    Settle();
    EXPECT_EQ(b.matchmaker->Take(), (Strings{"CONNECTED", "FAIL_TO_CREATE_ROOM"}));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Failed to create room. Exit matchmaker."));
    // The refused request is cleared like a fulfilled one, so the next connection starts without
    // it.
    EXPECT_EQ(b.matchmaker->tempRoomType, RoomType::UNDEFINED);
    EXPECT_FALSE(b.net().inRoom());
}

}  // namespace
}  // namespace online_test
