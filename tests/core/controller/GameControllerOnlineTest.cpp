// The in-car controls mirrored to the other players of a room, against a real
// room server on loopback: the game's own client drives the current car, a
// second client shows its copy and records what reaches it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/controller/GameController.h"
#include "core/player/PlayerCar.h"
#include "platform/engine/LogCapture.h"
#include "platform/input/Input.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetSystem.h"
#include "platform/net/NetworkView.h"
#include "platform/vehicle/VehiclePlayerInput.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/server/ServerHarness.h"
#include "tests/vehicle/player/CarSceneFixture.h"

using namespace drivetown;

namespace {

using cluster_test::CarOptions;

// Records the car remote calls that reach this copy of a car.
struct CallRecorder : dt::Component {
    std::vector<std::string> calls;
    // Needs the NetworkView to be on the object already, because the handlers are registered with
    // it.
    void OnCreate() override {
        auto* view = gameObject()->GetComponent<dt::NetworkView>();
        for (const char* name : {"RightBlinker", "LeftBlinker", "Lights", "EmergencyLights", "HornSounds"}) {
            // The handler keeps its own copy of the name, so each one records the call it was
            // registered for.
            const std::string call = name;
            view->AddRpc<bool>(call, this, [this, call](bool on, const dt::NetMessageInfo&) {
                calls.push_back(call + (on ? " on" : " off"));
            });
        }
    }
};

// Builds the car for both clients, which register it under the same name. The view is added before
// the recorder, whose OnCreate looks it up.
dt::Template NetCarTemplate() {
    return {"Car", [](dt::Transform* parent) {
                dt::GameObject* car = cluster_test::BuildCar({.name = "NetCar"});
                if (parent) car->transform()->SetParent(parent, false);
                car->AddComponent<dt::NetworkView>();
                car->AddComponent<CallRecorder>();
                car->AddComponent<dt::VehiclePlayerInput>();
                return car;
            }};
}

// The settings for the one room of these tests, with space for more than the two clients that meet
// in it.
dt::RoomOptions Room() {
    dt::RoomOptions o;
    o.maxPlayers = 4;
    o.customProperties = {{"room_type", dt::NetValue(std::int32_t{6})}, {"room_map", dt::NetValue("free")}};
    o.lobbyKeys = {"room_type", "room_map"};
    return o;
}

class GameControllerOnlineTest : public cluster_test::CarSceneTest {
protected:
    void SetUp() override {
        CarSceneTest::SetUp();
        ASSERT_TRUE(server_.started());
    }
    // The shared client outlives a test, so it has to leave the server here, and injected keys are
    // cleared for the same reason. The second client is released last, because the engine was
    // given a pointer to its system and must not run with that system gone.
    void TearDown() override {
        dt::Input::ResetForTests();
        dt::NetClient::Shared().Disconnect();
        CarSceneTest::TearDown();
        other_.reset();
    }
    // Runs a frame between checks, which lets both clients exchange messages with the server
    // through their systems. Returns false if the condition does not come true in time.
    bool Wait(const std::function<bool()>& done) {
        return dt::test::WaitUntil(done, [this] { Frames(1); });
    }
    // The game's client in a room of its own, and a second player in the same room.
    void MeetInARoom() {
        // Each step has to wait for the one before: a room can be created or joined only once its
        // client is connected, and the second client can join only once the first one's room
        // exists.
        dt::NetClient& mine = dt::NetClient::Shared();
        engine.AddSystem(&sharedSystem_);
        mine.RegisterTemplate(NetCarTemplate());
        ASSERT_TRUE(mine.Connect(server_.address(), "drivetown", "1.0"));
        ASSERT_TRUE(Wait([&] { return mine.connected(); }));
        ASSERT_TRUE(mine.CreateRoom(Room()));
        ASSERT_TRUE(Wait([&] { return mine.inRoom(); }));
        other_ = std::make_unique<Other>();
        // The second client needs a system of its own in the engine, or nothing would handle its
        // messages while Wait runs frames.
        engine.AddSystem(&other_->system);
        other_->client.RegisterTemplate(NetCarTemplate());
        ASSERT_TRUE(other_->client.Connect(server_.address(), "drivetown", "1.0"));
        ASSERT_TRUE(Wait([&] { return other_->client.connected(); }));
        // No properties are asked for; the server belongs to this test, so the room created above
        // is the one to be found.
        ASSERT_TRUE(other_->client.JoinRandomRoom({}, 0));
        ASSERT_TRUE(Wait([&] { return other_->client.inRoom(); }));
    }
    // The game's networked car, made current, and its copy at the other player.
    dt::GameObject* NetworkedCar() {
        dt::GameObject* netCar =
            dt::NetClient::Shared().Instantiate("Car", dt::Vec3(30.0f, 0.0f, 0.0f), dt::IdentityQuat());
        if (!netCar) return nullptr;
        // The controller acts on the current car, so the networked one has to take the place of
        // the scene's own.
        PlayerCar::SetCar(netCar);
        const std::int32_t viewId = netCar->GetComponent<dt::NetworkView>()->viewId();
        // Calls sent before the copy exists could not be recorded, so the car is returned only
        // when the other client shows it. Null means that creating it or waiting for it failed.
        if (!Wait([&] { return CopyAtOther(viewId) != nullptr; })) return nullptr;
        return netCar;
    }
    // One press and release of a switch key, a frame each.
    void Tap(dt::Key key) {
        // The frame between down and up lets the press be seen, and the frame after the release
        // makes a second tap of the same key count as a new press.
        dt::Input::InjectKeyDown(key);
        Frames(1);
        dt::Input::InjectKeyUp(key);
        Frames(1);
    }
    // Looks the copy up afresh on each call and gives null until the other client has built it,
    // which makes it usable as a waiting condition.
    CallRecorder* CopyAtOther(std::int32_t viewId) const {
        dt::NetworkView* view = other_->client.FindView(viewId);
        return view ? view->gameObject()->GetComponent<CallRecorder>() : nullptr;
    }

    // The client is declared before the system because the system is built from it; destruction
    // runs the other way round, so the system goes first.
    struct Other {
        Other() : client(dt::test::FastClientOptions()), system(client) {}
        dt::NetClient client;
        dt::NetSystem system;
    };
    // Declared before the second client, so the server is still there if that client is destroyed
    // along with the fixture.
    dt::test::TestServer server_;
    dt::NetSystem sharedSystem_;
    std::unique_ptr<Other> other_;
};

TEST_F(GameControllerOnlineTest, ControlsReachTheOtherPlayersThroughTheCarsView) {
    LoadScene(CarOptions{});
    Frames(1);
    MeetInARoom();
    dt::GameObject* netCar =
        dt::NetClient::Shared().Instantiate("Car", dt::Vec3(30.0f, 0.0f, 0.0f), dt::IdentityQuat());
    ASSERT_NE(netCar, nullptr);
    PlayerCar::SetCar(netCar);
    const std::int32_t viewId = netCar->GetComponent<dt::NetworkView>()->viewId();
    // The calls below go to whoever is in the room and are recorded by the copy, so the copy must
    // be there first.
    ASSERT_TRUE(Wait([&] { return CopyAtOther(viewId) != nullptr; }));

    parts.controller->OnLightsEnabled(true);
    parts.controller->OnLeftBlinkerEnabled(true);
    parts.controller->OnRightBlinkerEnabled(false);
    parts.controller->OnEmergencyEnabled(true);
    parts.controller->OnHornEnabled(true);
    parts.controller->OnSirenEnabled(true);  // stays local
    const std::vector<std::string> expected = {"Lights on", "LeftBlinker on", "RightBlinker off",
                                               "EmergencyLights on", "HornSounds on"};
    // Waits for at least five calls; the comparison that follows then checks their order and
    // values, and would also show a sixth that had arrived, such as one for the siren.
    ASSERT_TRUE(Wait([&] { return CopyAtOther(viewId)->calls.size() >= expected.size(); }));
    EXPECT_EQ(CopyAtOther(viewId)->calls, expected);
    EXPECT_TRUE(netCar->GetComponent<CallRecorder>()->calls.empty()) << "the sender does not call itself";
}

TEST_F(GameControllerOnlineTest, KeyboardSwitchesReachTheRoomLikeTheOverlays) {
    LoadScene(CarOptions{});
    Frames(1);
    MeetInARoom();
    dt::GameObject* netCar = NetworkedCar();
    ASSERT_NE(netCar, nullptr);
    // The keys work the car only when the player sits in it, so the player is put into the
    // networked car.
    GlobalEvents::OnPlayerInCarStateChanged(true, netCar->GetComponent<EnterExitCar>());
    Frames(1);
    const dt::VehicleKeys keys = dt::VehicleSettings::Instance().keys;
    Tap(keys.indicatorLeft);
    Tap(keys.lowBeam);
    Tap(keys.hazardLights);
    // The same key switches the hazard lights off again, which has to reach the room as a second
    // call.
    Tap(keys.hazardLights);
    const std::vector<std::string> expected = {"LeftBlinker on", "Lights on", "EmergencyLights on",
                                               "EmergencyLights off"};
    const std::int32_t viewId = netCar->GetComponent<dt::NetworkView>()->viewId();
    ASSERT_TRUE(Wait([&] { return CopyAtOther(viewId)->calls.size() >= expected.size(); }));
    EXPECT_EQ(CopyAtOther(viewId)->calls, expected);
    // The overlay's switch is told once, not again by the keyboard's path.
    parts.controller->OnLightsEnabled(false);
    // These frames give the keyboard's path, which compares the car's state after a frame, the
    // chance to notice the changed lights and send them a second time.
    Frames(5);
    ASSERT_TRUE(Wait([&] { return CopyAtOther(viewId)->calls.size() > expected.size(); }));
    // A duplicate might still be on its way when the first call arrives, so a few more frames pass
    // before counting.
    Frames(5);
    EXPECT_EQ(CopyAtOther(viewId)->calls.back(), "Lights off");
    // Four calls from the keys and one from the overlay make five.
    EXPECT_EQ(CopyAtOther(viewId)->calls.size(), expected.size() + 1);
}

TEST_F(GameControllerOnlineTest, NothingIsSentWhileNotConnected) {
    LoadScene(CarOptions{});
    Frames(1);
    // The car has a view, so a missing connection is the only thing left to hold the calls back.
    auto* view = car->AddComponent<dt::NetworkView>();
    PlayerCar::SetCar(car);
    // Counts the log lines that mention a remote call. A call tried outside a room leaves such a
    // line, which is how an attempt can be seen without a server.
    const auto attempts = [](const dt::LogCapture& log) {
        int count = 0;
        for (const auto& line : log.Lines())
            count += line.text.find("remote call") != std::string::npos ? 1 : 0;
        return count;
    };
    dt::LogCapture log;
    parts.controller->OnLightsEnabled(true);
    parts.controller->OnLeftBlinkerEnabled(true);
    parts.controller->OnHornEnabled(true);
    Vehicle()->SetIndicator(dt::IndicatorState::All);  // as a switch key does, for the after-frame path
    // Sending after a frame is a path of its own, so frames must run before the log is read.
    Frames(2);
    EXPECT_TRUE(Vehicle()->lowBeam) << "the local effect still happens";
    EXPECT_EQ(attempts(log), 0) << "no remote call is even tried";
    // A call tried on this view would show: the check above can see one.
    view->Rpc("Lights", dt::net::RpcTarget::Others, true);
    EXPECT_EQ(attempts(log), 1);
}

}  // namespace
