// The client against a real room server on loopback, inside the engine's
// frame: connecting, matchmaking, properties, network creation, remote calls,
// observed streams, leaving, timeouts and failures, as the game sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/LogCapture.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetSystem.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkView.h"
#include "tests/platform/engine/EngineFixture.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/server/ServerHarness.h"

namespace dt::test {
namespace {

// Every callback, as a short line.
class Recorder : public NetListener {
public:
    // In order of arrival and never trimmed by the recorder, so tests can compare the whole
    // history as well as search it.
    std::vector<std::string> events;
    void OnMasterConnected() override { events.push_back("master"); }
    void OnRandomJoinFailed(net::NetError, const std::string&) override {
        events.push_back("random join failed");
    }
    void OnCreateRoomFailed(net::NetError, const std::string&) override { events.push_back("create failed"); }
    void OnRoomJoined() override { events.push_back("joined"); }
    void OnRoomLeft() override { events.push_back("left"); }
    // A failure and the disconnect that follows are separate lines, which lets tests check that
    // both came and in which order.
    void OnConnectFailed(DisconnectCause cause) override {
        events.push_back(std::string("connect failed: ") + ToString(cause));
    }
    void OnDisconnected(DisconnectCause cause) override {
        events.push_back(std::string("disconnected: ") + ToString(cause));
    }
    void OnPlayerEntered(const NetPlayer& p) override {
        events.push_back("entered " + std::to_string(p.actorNumber));
    }
    void OnPlayerLeft(const NetPlayer& p) override {
        events.push_back("gone " + std::to_string(p.actorNumber));
    }
    void OnMasterSwitched(const NetPlayer& p) override {
        events.push_back("master is " + std::to_string(p.actorNumber));
    }
    void OnRoomPropertiesChanged(const NetProperties&) override { events.push_back("room properties"); }
    void OnPlayerPropertiesChanged(const NetPlayer& p, const NetProperties&) override {
        events.push_back("properties of " + std::to_string(p.actorNumber));
    }
    // Holds the refused request's type, for example "refused Rpc"; the error code and text are not
    // recorded.
    void OnRequestRefused(net::MsgType request, net::NetError, const std::string&) override {
        events.push_back(std::string("refused ") + net::ToString(request));
    }
    // Matches whole lines, so "gone 1" does not match "gone 12". An event stays in the list once
    // seen, so waiting for a second occurrence needs CountOf instead.
    bool Has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
    int CountOf(const std::string& e) const {
        return static_cast<int>(std::count(events.begin(), events.end(), e));
    }
};

// The networked object of these tests: streams four typed items, answers
// four remote calls and remembers its creator.
class TestCar : public Component, public NetworkObserved, public NetworkCreated {
public:
    // The streamed state is these first four members; the rest records what arrived.
    NetBytes packed{1, 2, 3};
    std::int32_t counter = 0;
    float speed = 0.0f;
    Vec3 position{0.0f};
    // Counts complete reads. It stays 0 on the owner's object, which writes the stream and never
    // receives it.
    int reads = 0;
    std::int32_t readFrom = 0;
    std::int32_t creator = 0;
    std::vector<std::string> calls;

    // Looks up the view on the same object and uses it unchecked, so the NetworkView must be added
    // before this component. The type list of each AddRpc fixes which arguments a call may carry;
    // a call with other types never gets to the handler.
    void OnCreate() override {
        NetworkView* view = gameObject()->GetComponent<NetworkView>();
        view->AddObserved(this);
        view->AddRpc<bool>("Lights", this, [this](bool on, const NetMessageInfo& info) {
            Record(std::string("Lights ") + (on ? "on" : "off"), info);
        });
        view->AddRpc<std::string, std::int32_t>(
            "Chat", this, [this](const std::string& text, std::int32_t actor, const NetMessageInfo& info) {
                Record("Chat " + text + " " + std::to_string(actor), info);
            });
        view->AddRpc<std::int32_t>("OnItemPickedUp", this,
                                   [this](std::int32_t index, const NetMessageInfo& info) {
                                       Record("OnItemPickedUp " + std::to_string(index), info);
                                   });
        // An empty type list: the handler receives the message info alone.
        view->AddRpc<>("StartCountDown", this,
                       [this](const NetMessageInfo& info) { Record("StartCountDown", info); });
    }
    // Serves both directions. Items carry no names, so the reading half has to take them in the
    // order and with the types used by the writing half.
    void OnSerializeView(NetStream& stream, const NetMessageInfo& info) override {
        if (stream.isWriting()) {
            stream.Send(packed);
            stream.Send(counter);
            stream.Send(speed);
            stream.Send(position);
            return;
        }
        // Everything is read into locals first. If one item fails, the assertion returns from here
        // and the object keeps its previous state instead of a mix of old and new.
        NetBytes b;
        std::int32_t c = 0;
        float s = 0.0f;
        Vec3 p(0.0f);
        ASSERT_TRUE(stream.Receive(b) && stream.Receive(c) && stream.Receive(s) && stream.Receive(p));
        packed = b;
        counter = c;
        speed = s;
        position = p;
        readFrom = info.senderActor;
        ++reads;
    }
    // Runs on the creator's own object as well as on the replicas, with the creating player in
    // both cases.
    void OnNetworkCreated(const NetPlayer& p) override { creator = p.actorNumber; }

private:
    void Record(const std::string& call, const NetMessageInfo& info) {
        // Who sent it and through which view: the receiver always knows both.
        const bool sameView = info.view == gameObject()->GetComponent<NetworkView>();
        // Gives lines such as "Lights on from 1". The suffixes appear only when the view or sender
        // is not as expected, so an exact comparison in a test checks both as well.
        calls.push_back(call + " from " + std::to_string(info.senderActor) +
                        (sameView ? "" : " (other view)") + (info.sender ? "" : " (unknown sender)"));
    }
};

// Each client registers this under "Car" and builds its own copy from it. The view is added before
// TestCar, whose OnCreate looks for it.
Template CarTemplate() {
    return {"Car", [](Transform* parent) {
                GameObject* car = GameObject::Create("Car", parent);
                car->AddComponent<NetworkView>();
                car->AddComponent<TestCar>();
                return car;
            }};
}

// One complete player: the client, the system that lets engine frames drive it, and its recorder.
// Members are built in the order declared, so the client exists before the system that refers to
// it, and the recorder exists before the constructor body registers it.
struct Player {
    explicit Player(NetClientOptions options) : client(options), system(client) {
        client.AddListener(&events);
    }
    NetClient client;
    NetSystem system;
    Recorder events;
};

// Room options that kFreeRide finds: the two custom properties are also named as lobby keys, and
// both sides must keep the same keys, value types and values.
RoomOptions FreeRide(std::uint8_t maxPlayers = 4) {
    RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.customProperties = {{"room_type", NetValue(std::int32_t{6})}, {"room_map", NetValue("free")}};
    o.lobbyKeys = {"room_type", "room_map"};
    return o;
}
const NetProperties kFreeRide{{"room_type", NetValue(std::int32_t{6})}, {"room_map", NetValue("free")}};

class ClientServerTest : public EngineTest {
protected:
    // A server that failed to start ends the test here, before each wait would run into its time
    // limit.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(server_.started());
    }
    // The engine goes down first, while the players are still alive: it holds pointers to their
    // systems, and scene objects hold pointers to their clients. Clearing the players first would
    // leave both dangling.
    void TearDown() override {
        EngineTest::TearDown();
        players_.clear();
    }

    // Brings up a player as far as the master server. The template and the player's properties are
    // set before connecting, so they are in place when a room is entered. A failure is recorded
    // but does not stop the test, because the function has to return a player.
    Player& Connect(const std::string& version = "1.0", const NetProperties& offline = {}) {
        players_.push_back(std::make_unique<Player>(FastClientOptions()));
        Player& p = *players_.back();
        engine.AddSystem(&p.system);
        p.client.RegisterTemplate(CarTemplate());
        p.client.SetLocalPlayerProperties(offline);
        EXPECT_TRUE(p.client.Connect(server_.address(), "drivetown", version));
        EXPECT_TRUE(Wait([&] { return p.client.connected(); }));
        return p;
    }
    // Opens a room and waits until this player is in it. In a new room that makes it actor 1 and
    // the master.
    Player& Creator(std::uint8_t maxPlayers = 4, const NetProperties& offline = {}) {
        Player& p = Connect("1.0", offline);
        EXPECT_TRUE(p.client.CreateRoom(FreeRide(maxPlayers)));
        EXPECT_TRUE(Wait([&] { return p.client.inRoom(); }));
        return p;
    }
    // Joins by the free ride filter; the 0 also matches the four-seat rooms that Creator makes. A
    // suitable room must already be open, since a failed random join is not followed by creating
    // one.
    Player& Joiner(const NetProperties& offline = {}) {
        Player& p = Connect("1.0", offline);
        EXPECT_TRUE(p.client.JoinRandomRoom(kFreeRide, 0));
        EXPECT_TRUE(Wait([&] { return p.client.inRoom(); }));
        return p;
    }
    // Runs an engine frame between checks, and with it every player whose system is registered.
    // Without those frames nothing the server sends would be handled and the condition could not
    // change.
    bool Wait(const std::function<bool()>& done, double seconds = 5.0) {
        return WaitUntil(
            done, [this] { Frames(1); }, seconds);
    }
    // The copy of a networked object that `p` shows for view `id`.
    static TestCar* CarOf(Player& p, std::int32_t id) {
        // Null while the view is unknown to this player, which lets tests wait both for a copy to
        // appear and for it to go.
        NetworkView* view = p.client.FindView(id);
        return view ? view->gameObject()->GetComponent<TestCar>() : nullptr;
    }
    // Keeps the order of the client's player list, so comparisons with {1, 2} also check that
    // order.
    static std::vector<std::int32_t> Actors(const Player& p) {
        std::vector<std::int32_t> actors;
        for (const NetPlayer* player : p.client.players()) actors.push_back(player->actorNumber);
        return actors;
    }

    TestServer server_;
    // Held by pointer so that a Player stays at its address when the vector grows; the engine and
    // the references returned by Connect depend on that.
    std::vector<std::unique_ptr<Player>> players_;
};

TEST_F(ClientServerTest, MatchmakingAndPropertiesAsTheGameSeesThem) {
    Player& one = Creator(4, {{"nickname", NetValue("One")}});
    // Comparing the whole list also rules out extra callbacks, such as a player hearing of its own
    // entry.
    EXPECT_EQ(one.events.events, (std::vector<std::string>{"master", "joined"}));
    ASSERT_NE(one.client.room(), nullptr);
    EXPECT_FALSE(one.client.room()->name.empty());
    EXPECT_EQ(one.client.room()->maxPlayers, 4);
    EXPECT_TRUE(one.client.isMasterClient());
    EXPECT_EQ(one.client.localActorNumber(), 1);

    // Properties set before joining travel with the request, both ways.
    Player& two = Joiner({{"nickname", NetValue("Two")}});
    // Joiner returns when the joining side is in the room; the other side may learn of it some
    // frames later.
    ASSERT_TRUE(Wait([&] { return one.events.Has("entered 2"); }));
    EXPECT_EQ(Actors(two), (std::vector<std::int32_t>{1, 2}));
    EXPECT_FALSE(two.client.isMasterClient());
    EXPECT_EQ(two.client.masterClient()->actorNumber, 1);
    EXPECT_EQ(*two.client.room()->Player(1)->properties.at("nickname").Get<std::string>(), "One");
    EXPECT_EQ(*one.client.room()->Player(2)->properties.at("nickname").Get<std::string>(), "Two");

    // A join already in flight is not sent twice; properties set meanwhile follow it.
    Player& three = Connect();
    EXPECT_TRUE(three.client.JoinRandomRoom(kFreeRide, 4));
    // Both this call and the creation below are turned down locally while the first join is
    // pending.
    EXPECT_FALSE(three.client.JoinRandomRoom(kFreeRide, 4));
    EXPECT_FALSE(three.client.CreateRoom(FreeRide()));
    EXPECT_TRUE(three.client.SetLocalPlayerProperties({{"spawn", NetValue(std::int32_t{2})}}));
    // Checks for the player before its property, because the entry and the later property change
    // may arrive in different frames.
    ASSERT_TRUE(Wait([&] {
        return one.client.room()->Player(3) && one.client.room()->Player(3)->properties.contains("spawn");
    }));
    // Gives a doubled join time to show up before the counts are taken.
    PumpFor(0.1, [this] { Frames(1); });
    EXPECT_EQ(three.events.CountOf("joined"), 1);
    EXPECT_EQ(one.client.room()->playerCount(), 3);
    EXPECT_EQ(three.client.localPlayer().properties.at("spawn"), NetValue(std::int32_t{2}));

    // Room properties: the master only.
    EXPECT_FALSE(two.client.SetRoomProperties({{"room_map", NetValue("other")}}));
    // Replaces one property and adds another; the master's own copy must show the change as well
    // as the other player's.
    EXPECT_TRUE(one.client.SetRoomProperties(
        {{"room_map", NetValue("other")}, {"round", NetValue(std::int32_t{1})}}));
    ASSERT_TRUE(Wait([&] { return two.events.Has("room properties"); }));
    EXPECT_EQ(two.client.room()->properties.at("room_map"), NetValue("other"));
    EXPECT_EQ(one.client.room()->properties.at("round"), NetValue(std::int32_t{1}));

    // Player properties: own only; a null deletes.
    EXPECT_FALSE(two.client.SetPlayerProperties(1, {{"nickname", NetValue("forged")}}));
    // Sets a number and removes the nickname in one request; an empty value stands for deletion,
    // so the key itself must be gone afterwards.
    EXPECT_TRUE(two.client.SetLocalPlayerProperties(
        {{"passed_distance", NetValue(12.5f)}, {"nickname", NetValue()}}));
    ASSERT_TRUE(
        Wait([&] { return one.events.Has("properties of 2") && three.events.Has("properties of 2"); }));
    const NetPlayer& seen = *one.client.room()->Player(2);
    EXPECT_EQ(seen.properties.at("passed_distance"), NetValue(12.5f));
    EXPECT_FALSE(seen.properties.contains("nickname"));
    // The attempt to rename player 1 was refused on the caller's side, and a third player's view
    // confirms that nothing was sent on.
    EXPECT_EQ(*three.client.room()->Player(1)->properties.at("nickname").Get<std::string>(), "One");

    // Closing keeps the room to those inside.
    EXPECT_FALSE(two.client.CloseRoom());
    EXPECT_TRUE(one.client.CloseRoom());
    // The closing reaches the other player through the server; once it has, the late join can no
    // longer slip in ahead of it.
    ASSERT_TRUE(Wait([&] { return !two.client.room()->isOpen; }));
    Player& late = Connect();
    EXPECT_TRUE(late.client.JoinRandomRoom(kFreeRide, 0));
    EXPECT_TRUE(Wait([&] { return late.events.Has("random join failed"); }));
    // A failed random join leaves the player on the master, ready to try again.
    EXPECT_EQ(late.client.state(), NetState::OnMaster);
}

// Follows one networked car from creation to destruction: ids, remote calls, streamed state, a
// refused second car and finally removal everywhere.
TEST_F(ClientServerTest, NetworkCreationRemoteCallsAndStreams) {
    Player& one = Creator();
    Player& two = Joiner();
    GameObject* mine = one.client.Instantiate("Car", Vec3(1.0f, 2.0f, 3.0f), IdentityQuat());
    ASSERT_NE(mine, nullptr);
    NetworkView* myView = mine->GetComponent<NetworkView>();
    // View ids are the actor number times 1000 plus a running count, so actor 1 starts at 1001 and
    // actor 2 at 2001.
    EXPECT_EQ(myView->viewId(), 1001);
    EXPECT_TRUE(myView->isMine());
    EXPECT_EQ(mine->GetComponent<TestCar>()->creator, 1) << "the creator hears of its own copy at once";

    ASSERT_TRUE(Wait([&] { return CarOf(two, 1001) != nullptr; }));
    TestCar* copy = CarOf(two, 1001);
    NetworkView* copyView = copy->gameObject()->GetComponent<NetworkView>();
    EXPECT_EQ(copy->creator, 1);
    EXPECT_FALSE(copyView->isMine());
    EXPECT_EQ(copyView->ownerActor(), 1);
    EXPECT_EQ(copy->gameObject()->transform()->position(), Vec3(1.0f, 2.0f, 3.0f));

    // Remote calls, each with its own arguments and target.
    TestCar* own = mine->GetComponent<TestCar>();
    // Others reaches the replica alone, AllViaServer reaches both, and Master reaches player one
    // alone, who is the sender here. That makes three calls on each side: Chat, OnItemPickedUp and
    // StartCountDown on the own car, Lights, Chat and StartCountDown on the copy.
    EXPECT_TRUE(myView->Rpc("Lights", net::RpcTarget::Others, true));
    EXPECT_TRUE(myView->Rpc("Chat", net::RpcTarget::AllViaServer, std::string("hi"), std::int32_t{1}));
    EXPECT_TRUE(myView->Rpc("OnItemPickedUp", net::RpcTarget::Master, std::int32_t{4}));
    EXPECT_TRUE(myView->Rpc("StartCountDown", net::RpcTarget::AllViaServer));
    // A networked object's calls come from its owner only: the server refuses another's.
    EXPECT_TRUE(copyView->Rpc("Lights", net::RpcTarget::AllViaServer, false));
    ASSERT_TRUE(Wait([&] { return own->calls.size() == 3 && copy->calls.size() == 3; }));
    // The call through the replica was sent, so Rpc returned true; the refusal comes back later as
    // an event to the player who tried.
    ASSERT_TRUE(Wait([&] { return two.events.Has("refused Rpc"); }));
    // Calls of one sender keep their order.
    const auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(own->calls), (std::vector<std::string>{"Chat hi 1 from 1", "OnItemPickedUp 4 from 1",
                                                            "StartCountDown from 1"}));
    EXPECT_EQ(sorted(copy->calls),
              (std::vector<std::string>{"Chat hi 1 from 1", "Lights on from 1", "StartCountDown from 1"}));
    // The sorted lists above show that both calls arrived. The unsorted one shows that the direct
    // call sent first also came before the one routed to everybody.
    EXPECT_LT(std::find(copy->calls.begin(), copy->calls.end(), "Lights on from 1"),
              std::find(copy->calls.begin(), copy->calls.end(), "Chat hi 1 from 1"));

    // Arguments of the wrong types never reach a handler.
    {
        LogCapture log;
        // The sender does not check arguments or names, so both calls go out and are dropped at
        // the receiver. Waiting for the warnings proves they arrived, which gives the unchanged
        // call count its meaning.
        EXPECT_TRUE(myView->Rpc("Lights", net::RpcTarget::Others, std::int32_t{5}));
        EXPECT_TRUE(myView->Rpc("Horn", net::RpcTarget::Others, true));
        ASSERT_TRUE(Wait([&] {
            return log.Contains(LogLevel::Warning,
                                "Remote call 'Lights' from actor 1 has the wrong arguments; dropped") &&
                   log.Contains(LogLevel::Warning, "NetworkView 1001: no handler for remote call 'Horn'");
        }));
        EXPECT_EQ(copy->calls.size(), 3u);
    }

    // The owner's state streams to the others in typed items; only the owner writes.
    own->packed = {0xDE, 0xAD};
    own->counter = 77;
    own->speed = 12.25f;
    own->position = Vec3(5.0f, -1.0f, 2.5f);
    // One field is enough to wait for: all four were changed between frames and a read stores them
    // together, so the others can be checked at once.
    ASSERT_TRUE(Wait([&] { return copy->counter == 77; }));
    EXPECT_EQ(copy->packed, (NetBytes{0xDE, 0xAD}));
    EXPECT_EQ(copy->speed, 12.25f);
    EXPECT_EQ(copy->position, Vec3(5.0f, -1.0f, 2.5f));
    EXPECT_EQ(copy->readFrom, 1);
    EXPECT_EQ(own->reads, 0);
    copy->counter = 5;  // a replica's changes go nowhere
    // Long enough for a wrongly sent change to come back to the owner.
    PumpFor(0.3, [this] { Frames(1); });
    EXPECT_EQ(own->counter, 77);

    // One networked car per player; a refused creation takes its local copy away.
    const Ref<GameObject> second = one.client.Instantiate("Car", Vec3(0.0f), IdentityQuat());
    ASSERT_TRUE(second);
    // The second id is used up locally before the server has answered, so the object and its view
    // exist until the refusal comes.
    EXPECT_EQ(second->GetComponent<NetworkView>()->viewId(), 1002);
    ASSERT_TRUE(Wait([&] { return one.events.Has("refused Instantiate"); }));
    // The refusal marks the local copy for destruction; this frame lets it be carried out. The Ref
    // then reads as false, where a raw pointer would dangle.
    Frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(one.client.FindView(1002), nullptr);
    // Time for a creation sent on by mistake to turn up at the other player.
    PumpFor(0.1, [this] { Frames(1); });
    EXPECT_EQ(CarOf(two, 1002), nullptr);

    // Destroying the own object destroys every copy.
    EXPECT_FALSE(two.client.Destroy(copy->gameObject())) << "only the creator destroys it";
    EXPECT_TRUE(one.client.Destroy(mine));
    EXPECT_TRUE(Wait([&] { return CarOf(two, 1001) == nullptr; }));
}

// Scene views are placed by each player with an agreed id instead of being created over the
// network, and ownership follows the master role.
TEST_F(ClientServerTest, SceneViewsBelongToTheMaster) {
    Player& one = Creator();
    Player& two = Joiner();
    // The same screen in each player's scene, with its fixed view id.
    auto screen = [](Player& p) {
        GameObject* go = GameObject::Create("Screen");
        // The client is passed in because this view does not come from Instantiate. Several
        // players share one engine here, so each screen has to be tied to its own.
        go->AddComponent<NetworkView>(7, &p.client);
        return go->AddComponent<TestCar>();
    };
    TestCar* screenOne = screen(one);
    TestCar* screenTwo = screen(two);
    EXPECT_TRUE(one.client.FindView(7)->isMine());
    EXPECT_FALSE(two.client.FindView(7)->isMine());

    // Unlike the car above, a scene view accepts calls from a player who does not own it.
    EXPECT_TRUE(two.client.FindView(7)->Rpc("Chat", net::RpcTarget::AllViaServer, std::string("gg"),
                                            std::int32_t{2}));
    ASSERT_TRUE(Wait([&] { return screenOne->calls.size() == 1 && screenTwo->calls.size() == 1; }));
    EXPECT_EQ(screenOne->calls.front(), "Chat gg 2 from 2");

    screenOne->counter = 9;
    ASSERT_TRUE(Wait([&] { return screenTwo->counter == 9; }));
    // The master writes the scene view's state and so has never read any.
    EXPECT_EQ(screenOne->reads, 0);

    // When the master leaves, the view is the new master's.
    EXPECT_TRUE(one.client.LeaveRoom());
    ASSERT_TRUE(Wait([&] { return two.client.isMasterClient(); }));
    EXPECT_TRUE(two.client.FindView(7)->isMine());
    EXPECT_TRUE(one.client.FindView(7)->isMine()) << "out of a room, a scene view is the player's own";
}

TEST_F(ClientServerTest, LateJoinersSeeCreationsAndLeaversTakeThemAway) {
    Player& one = Creator();
    // Kept as a Ref to tell later whether the object still lives. It is created before the second
    // player connects, so that player can learn of it only on joining.
    const Ref<GameObject> carOne = one.client.Instantiate("Car", Vec3(4.0f, 0.0f, 0.0f), IdentityQuat());
    ASSERT_TRUE(carOne);

    Player& two = Joiner();
    ASSERT_TRUE(Wait([&] { return CarOf(two, 1001) != nullptr; }));
    EXPECT_EQ(CarOf(two, 1001)->creator, 1);
    EXPECT_EQ(CarOf(two, 1001)->gameObject()->transform()->position(), Vec3(4.0f, 0.0f, 0.0f));
    ASSERT_NE(two.client.Instantiate("Car", Vec3(0.0f), IdentityQuat()), nullptr);
    // Actor 2's first object, sent to a player who was already in the room; the creation above
    // went the other way, to a late joiner.
    ASSERT_TRUE(Wait([&] { return CarOf(one, 2001) != nullptr; }));
    const Ref<GameObject> carTwoAtOne = CarOf(one, 2001)->gameObject();

    EXPECT_TRUE(one.client.LeaveRoom());
    ASSERT_TRUE(Wait([&] { return two.events.Has("master is 2") && one.events.Has("left"); }));
    // Player two hears of the departure before the change of master, and gets no entry event for
    // player one, who was there first.
    EXPECT_EQ(two.events.events, (std::vector<std::string>{"master", "joined", "gone 1", "master is 2"}));
    // Leaving a room takes the player back to the master, which is reported as a second "master".
    EXPECT_EQ(one.events.events,
              (std::vector<std::string>{"master", "joined", "entered 2", "left", "master"}));
    // Lets the destructions caused by the departure be carried out before the objects are checked.
    Frames(1);
    EXPECT_EQ(CarOf(two, 1001), nullptr) << "the leaver's car is gone for the others";
    EXPECT_FALSE(carTwoAtOne) << "the others' cars are gone for the leaver";
    EXPECT_TRUE(carOne) << "the leaver keeps its own car, no longer networked";
    EXPECT_EQ(one.client.FindView(1001), nullptr);
    EXPECT_EQ(Actors(two), std::vector<std::int32_t>{2});

    // Back on the master, the leaver can go on matchmaking.
    EXPECT_TRUE(one.client.JoinRandomRoom(kFreeRide, 4));
    ASSERT_TRUE(Wait([&] { return one.client.inRoom(); }));
    // Actor numbers are not reused: the former player 1 returns as 3 while 2 is still in the room.
    EXPECT_EQ(one.client.localActorNumber(), 3);
    EXPECT_EQ(Actors(two), (std::vector<std::int32_t>{2, 3}));
}

// Two players look for a room before one exists, both fail and both create. The result must be two
// separate rooms, each complete in itself.
TEST_F(ClientServerTest, TwoFailedRandomJoinsEndInRoomsConsistently) {
    // What the matchmaker does: no room found, so create one.
    struct CreateOnFailure : NetListener {
        // Has to be set before the listener is registered, since the callback uses it unchecked.
        NetClient* client = nullptr;
        void OnRandomJoinFailed(net::NetError, const std::string&) override {
            client->CreateRoom(FreeRide());
        }
    };
    Player& a = Connect();
    Player& b = Connect();
    CreateOnFailure fa, fb;
    fa.client = &a.client;
    fb.client = &b.client;
    a.client.AddListener(&fa);
    b.client.AddListener(&fb);
    // Both requests are made with no frame in between, so neither player can have opened a room
    // before the other asks.
    EXPECT_TRUE(a.client.JoinRandomRoom(kFreeRide, 4));
    EXPECT_TRUE(b.client.JoinRandomRoom(kFreeRide, 4));
    ASSERT_TRUE(Wait([&] { return a.client.inRoom() && b.client.inRoom(); }));
    EXPECT_TRUE(a.events.Has("random join failed"));
    EXPECT_TRUE(b.events.Has("random join failed"));
    EXPECT_NE(a.client.room()->name, b.client.room()->name);
    for (Player* p : {&a, &b}) {
        // Numbers are counted per room, so both are actor 1 and master of their own.
        EXPECT_EQ(Actors(*p), std::vector<std::int32_t>{1});
        EXPECT_TRUE(p->client.isMasterClient());
    }

    // A third player lands in one of them, and both sides of that room agree.
    Player& c = Joiner();
    // Either room may be picked; the name tells which player became the host, and the one left
    // alone must not see the newcomer.
    Player& host = c.client.room()->name == a.client.room()->name ? a : b;
    Player& alone = &host == &a ? b : a;
    ASSERT_TRUE(Wait([&] { return host.client.room()->playerCount() == 2; }));
    EXPECT_EQ(Actors(host), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Actors(c), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Actors(alone), std::vector<std::int32_t>{1});
    // The listeners are locals, while the clients live on until TearDown, so they have to be taken
    // out before they go out of scope.
    a.client.RemoveListener(&fa);
    b.client.RemoveListener(&fb);
}

TEST_F(ClientServerTest, ASilentClientTimesOutAndTheMasterMovesOn) {
    Player& one = Creator();
    ASSERT_NE(one.client.Instantiate("Car", Vec3(0.0f), IdentityQuat()), nullptr);
    Player& two = Joiner();
    Player& three = Joiner();
    ASSERT_TRUE(Wait([&] { return CarOf(two, 1001) && CarOf(three, 1001); }));

    engine.RemoveSystem(&one.system);  // the first player's game freezes
    // Without its system the first client is no longer updated and falls silent without saying
    // goodbye. The server has to notice by timeout and then pass the master role on.
    ASSERT_TRUE(Wait([&] { return two.events.Has("master is 2") && three.events.Has("master is 2"); }));
    EXPECT_TRUE(two.events.Has("gone 1"));
    EXPECT_TRUE(two.client.isMasterClient());
    EXPECT_FALSE(three.client.isMasterClient());
    EXPECT_EQ(Actors(three), (std::vector<std::int32_t>{2, 3}));
    // A frame for the destruction of the absent player's car to take effect.
    Frames(1);
    EXPECT_EQ(CarOf(three, 1001), nullptr);

    // When it wakes up, it finds itself cut off.
    engine.AddSystem(&one.system);
    ASSERT_TRUE(Wait([&] { return one.client.state() == NetState::Disconnected; }));
    // A connection lost by timeout is reported as a failed connection as well, even for a player
    // who had long been in a room, with the disconnect as the last event.
    EXPECT_TRUE(one.events.Has("connect failed: timed out"));
    EXPECT_EQ(one.events.events.back(), "disconnected: timed out");
}

// Both players use the same server and game name, so the version string alone keeps them apart.
TEST_F(ClientServerTest, MismatchedVersionsNeverMeet) {
    Player& current = Creator();
    Player& older = Connect("0.9");
    EXPECT_TRUE(older.client.JoinRandomRoom(kFreeRide, 0));
    ASSERT_TRUE(Wait([&] { return older.events.Has("random join failed"); }));
    // The same room options as the first player's: a second room appears instead of the two being
    // brought together.
    EXPECT_TRUE(older.client.CreateRoom(FreeRide()));
    ASSERT_TRUE(Wait([&] { return older.client.inRoom(); }));
    PumpFor(0.1, [this] { Frames(1); });
    EXPECT_EQ(current.client.room()->playerCount(), 1);
    EXPECT_EQ(older.client.room()->playerCount(), 1);
}

// Covers an address that cannot be parsed, a server that shuts down under a connected client, and
// a server that no longer answers. Each cause has its own text.
TEST_F(ClientServerTest, ConnectionFailuresAndDisconnects) {
    NetClientOptions impatient = FastClientOptions();
    // Keeps the last attempt below, where nobody answers, well inside the 5 s that Wait allows.
    impatient.connectTimeoutMs = 300;
    players_.push_back(std::make_unique<Player>(impatient));
    Player& p = *players_.back();
    engine.AddSystem(&p.system);

    // The port is not a number, so Connect fails without going to the network. Its events are
    // still checked after a frame.
    EXPECT_FALSE(p.client.Connect("127.0.0.1:notaport", "drivetown", "1.0"));
    Frames(1);
    EXPECT_EQ(p.events.events,
              (std::vector<std::string>{"connect failed: bad address", "disconnected: bad address"}));

    // Nobody listens on the test server's port once it is stopped.
    p.events.events.clear();
    // Connected before the server stops, so that this client sees the shutdown itself while the
    // first one later meets a server already gone.
    Player& other = Connect();
    server_.Stop();
    ASSERT_TRUE(Wait([&] { return other.client.state() == NetState::Disconnected; }));
    EXPECT_EQ(other.events.events.back(), "disconnected: server shut down");
    EXPECT_TRUE(p.client.Connect(server_.address(), "drivetown", "1.0"));
    EXPECT_FALSE(p.client.Connect(server_.address(), "drivetown", "1.0")) << "already connecting";
    // Connect returned true because the attempt had started; that it fails becomes known only
    // after the timeout.
    ASSERT_TRUE(Wait([&] { return p.client.state() == NetState::Disconnected; }));
    EXPECT_EQ(p.events.events, (std::vector<std::string>{"connect failed: server unreachable",
                                                         "disconnected: server unreachable"}));
}

TEST_F(ClientServerTest, DisconnectingIsReportedOnceWithoutAFailure) {
    Player& one = Creator();
    Player& two = Joiner();
    one.client.Disconnect();
    ASSERT_TRUE(Wait([&] { return one.client.state() == NetState::Disconnected; }));
    // A wanted disconnect has a cause of its own, and the two checks below make sure it comes once
    // and is not also reported as a failure to connect.
    EXPECT_EQ(one.events.events.back(), "disconnected: disconnected by the client");
    EXPECT_EQ(one.events.CountOf("disconnected: disconnected by the client"), 1);
    EXPECT_FALSE(one.events.Has("connect failed: disconnected by the client"));
    ASSERT_TRUE(Wait([&] { return two.events.Has("gone 1"); }));
    EXPECT_FALSE(one.client.inRoom());
    // The room is dropped with the connection, so callers must not keep the pointer across a
    // disconnect.
    EXPECT_EQ(one.client.room(), nullptr);
}

// The round trip is ENet's measure on the connection: on loopback it comes
// down from ENet's first guess (half a second) to a few milliseconds, and it
// is 0 without a connection.
TEST_F(ClientServerTest, TheRoundTripIsMeasuredWhileConnected) {
    Player& one = Creator();
    // The lower bound excludes the 0 that stands for no connection, the upper one the first guess
    // of 500 ms, so this waits for a real measurement.
    EXPECT_TRUE(Wait([&] { return one.client.roundTripMs() > 0 && one.client.roundTripMs() < 50; }))
        << one.client.roundTripMs();
    one.client.Disconnect();
    ASSERT_TRUE(Wait([&] { return one.client.state() == NetState::Disconnected; }));
    EXPECT_EQ(one.client.roundTripMs(), 0);
}

// A NetworkBehaviour hears callbacks only while it is enabled on an active object.
class Listening : public NetworkBehaviour {
public:
    // The base class needs to know which client to listen to, since several can exist in one
    // engine.
    explicit Listening(NetClient* client) : NetworkBehaviour(client) {}
    int joins = 0;
    void OnRoomJoined() override { ++joins; }
};

TEST_F(ClientServerTest, NetworkBehavioursListenWhileEnabled) {
    Player& p = Connect();
    GameObject* go = GameObject::Create("Matchmaker");
    Listening* listening = go->AddComponent<Listening>(&p.client);
    // Switched off before the room is created, so the first join must go by unheard.
    listening->SetEnabled(false);
    EXPECT_TRUE(p.client.CreateRoom(FreeRide()));
    ASSERT_TRUE(Wait([&] { return p.client.inRoom(); }));
    EXPECT_EQ(listening->joins, 0);
    listening->SetEnabled(true);
    EXPECT_TRUE(p.client.LeaveRoom());
    ASSERT_TRUE(Wait([&] { return p.client.state() == NetState::OnMaster; }));
    EXPECT_TRUE(p.client.CreateRoom(FreeRide()));
    ASSERT_TRUE(Wait([&] { return p.client.inRoom(); }));
    // Exactly one: the second join was heard, and the first was not delivered late when the
    // component was switched on.
    EXPECT_EQ(listening->joins, 1);
    GameObject::Destroy(go);
    // Destruction is completed by this frame, before the client has its next event to report.
    Frames(1);
    EXPECT_TRUE(p.client.LeaveRoom());  // no listener left behind to call
    ASSERT_TRUE(Wait([&] { return p.client.state() == NetState::OnMaster; }));
}

}  // namespace
}  // namespace dt::test
