// A catalogue car's networked copy, made by the network client against a
// room server on loopback: the owner's copy drives, another player's copy is
// a replica wearing its creator's tuning and nickname.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/cars/CarAssembly.h"
#include "content/cars/CarModels.h"
#include "localization/BuiltInResources.h"
#include "online/ProfileHolder.h"
#include "online/car/NetworkCarController.h"
#include "online/car/NetworkConditionManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/net/NetSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/vehicle/VehiclePlayerInput.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/platform/vehicle/VehicleFixture.h"
#include "tests/server/ServerHarness.h"
#include "tuning/controller/TuningController.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarTemplates.h"
#include "vehicle/fuel/Gasoline.h"
#include "vehicle/player/EnterExitCar.h"

using namespace drivetown;

namespace cars_test {
namespace {

// Runs two network clients in one process against a local room server and compares a car on its
// owner's side with the copy on the other side. Ann is the shared client that the game code uses,
// and Bob is a second client made by the fixture. Ann creates the room, Bob joins it, Ann
// instantiates a hatchback, and Bob's copy is found by the same view id. Both clients are run as
// engine systems, so the tests wait by running frames until a condition holds. The server is set
// to allow just the one template that the tests instantiate.
dt::server::ServerConfig HatchbackServer() {
    dt::server::ServerConfig config = dt::test::FastServerConfig();
    config.allowedTemplates = {"Hatchback Online"};
    return config;
}

class NetworkedCatalogueCarTest : public dt::test::VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        dt::Prefs::Reset();
        CarSettings::ResetForTests();
        CarTemplates::ResetForTests();
        BuiltInResources::SetFolder({});
        // The shared client outlives a single test, so anything left from an earlier one is
        // cleared before templates are registered on it.
        dt::NetClient::Shared().ResetForTests();
        ASSERT_TRUE(server.started());
        CarAssembly::RegisterTemplates();  // the shared client's "Hatchback Online" among them
        ann = &dt::NetClient::Shared();
        bob = std::make_unique<dt::NetClient>(dt::test::FastClientOptions());
        const CarModelTraits* hatchback = CarModels::Find("Hatchback");
        ASSERT_NE(hatchback, nullptr);
        // RegisterTemplates serves the shared client only, so Bob is given the same template by
        // hand. The name must match the one Ann uses and the one the server allows, and the last
        // argument asks for the networked form of the car.
        bob->RegisterTemplate({"Hatchback Online", [hatchback](dt::Transform* parent) {
                                   return CarAssembly::BuildGameCar(*hatchback, parent, true);
                               }});
        annSystem = std::make_unique<dt::NetSystem>(*ann);
        bobSystem = std::make_unique<dt::NetSystem>(*bob);
        // The engine is handed raw pointers while the fixture keeps ownership, so TearDown has to
        // remove both systems before they are destroyed.
        engine.AddSystem(annSystem.get());
        engine.AddSystem(bobSystem.get());
    }
    void TearDown() override {
        // Both clients are closed first, and two frames are run while their systems are still
        // attached. Only then are the systems removed and the engine taken down.
        bob->Disconnect();
        dt::NetClient::Shared().ResetForTests();
        Frames(2);
        engine.RemoveSystem(annSystem.get());
        engine.RemoveSystem(bobSystem.get());
        VehicleTest::TearDown();
        CarSettings::ResetForTests();
        CarTemplates::ResetForTests();
        dt::Prefs::Reset();
    }
    // Every poll runs one frame, because messages move only while the engine runs. The result is
    // false if the condition has not come true within the limit, so callers assert on it.
    bool Wait(const std::function<bool()>& done) {
        return dt::test::WaitUntil(
            done, [this] { Frames(1); }, 5.0);
    }
    void EnterRoom(dt::NetClient& client, bool create) {
        // Connect only starts the connection; it is complete when connected() turns true some
        // frames later. Creating or joining a room works the same way, hence the second wait on
        // inRoom().
        ASSERT_TRUE(client.Connect(server.address(), "drivetown", "1.0"));
        ASSERT_TRUE(Wait([&] { return client.connected(); }));
        if (create) {
            dt::RoomOptions room;
            room.maxPlayers = 4;
            ASSERT_TRUE(client.CreateRoom(room));
        } else {
            // Joins whatever room is open, so the client that creates one must have entered before
            // this is called.
            ASSERT_TRUE(client.JoinRandomRoom({}, 0));
        }
        ASSERT_TRUE(Wait([&] { return client.inRoom(); }));
    }

    // Members are destroyed in reverse order: first the systems, then Bob's client that one of
    // them was made from, and the server last. Keep this order when adding members. Ann's pointer
    // owns nothing.
    dt::test::TestServer server{HatchbackServer()};
    dt::NetClient* ann = nullptr;
    std::unique_ptr<dt::NetClient> bob;
    std::unique_ptr<dt::NetSystem> annSystem, bobSystem;
};

TEST_F(NetworkedCatalogueCarTest, TheReplicaWearsItsCreatorsTuningAndName) {
    TuningState annsTuning;
    annsTuning.ChassisColor = 2;
    annsTuning.Number = "ANN 42";
    // Ann's tuning travels as a player property and is not written to the preferences. That is why
    // Bob's copy can show it while Ann's own car, which reads the preferences, does not.
    ann->SetLocalPlayerProperties(
        {{"nickname", dt::NetValue("Ann")}, {"tuning_state_part0", dt::NetValue(annsTuning.Serialize())}});
    // Ann has to be first, since Bob joins a room that already exists.
    EnterRoom(*ann, true);
    EnterRoom(*bob, false);

    CarState* hatchback = CarSettings::Instance()->FindCarById("hatchback");
    ASSERT_NE(hatchback, nullptr);
    dt::GameObject* mine =
        hatchback->InstantiateGameModel(dt::Vec3(0.0f, 0.5f, 0.0f), dt::IdentityQuat(), nullptr, true);
    ASSERT_NE(mine, nullptr);
    // The view id is the same on both sides, so it is the link from Ann's car to Bob's copy of it.
    const std::int32_t id = mine->GetComponent<dt::NetworkView>()->viewId();
    ASSERT_TRUE(Wait([&] { return bob->FindView(id) != nullptr; }));
    dt::GameObject* copy = bob->FindView(id)->gameObject();

    // The owner's copy drives; the fuel stays alone on both.
    EXPECT_TRUE(mine->GetComponent<dt::VehicleController>()->enabled());
    EXPECT_TRUE(mine->GetComponent<EnterExitCar>()->enabled());
    // The owner's car is moved by physics, while the copy below is kinematic and is not pushed
    // about by forces.
    EXPECT_FALSE(mine->GetComponent<dt::Rigidbody>()->isKinematic());
    EXPECT_FALSE(mine->GetComponent<Gasoline>()->enabled());
    // The preferences were reset in SetUp, so the car has its default colour and not the 2 that
    // was sent to the others.
    EXPECT_NE(mine->GetComponent<TuningController>()->currentState.ChassisColor, 2)
        << "its own stored tuning";

    // The replica: kinematic, not driven, not enterable, with Ann's tuning and name.
    EXPECT_FALSE(copy->GetComponent<dt::VehicleController>()->enabled());
    EXPECT_FALSE(copy->GetComponent<EnterExitCar>()->enabled());
    EXPECT_TRUE(copy->GetComponent<dt::Rigidbody>()->isKinematic());
    EXPECT_FALSE(copy->GetComponent<Gasoline>()->enabled());
    const TuningState& worn = copy->GetComponent<TuningController>()->currentState;
    EXPECT_EQ(worn.ChassisColor, 2);
    EXPECT_EQ(worn.Number, "ANN 42");
    // The last four characters are the underscore and the three letters of the nickname; a longer
    // nickname would need a longer cut.
    EXPECT_EQ(copy->name().substr(copy->name().size() - 4), "_Ann");
    auto* profile = copy->GetComponent<ProfileHolder>();
    ASSERT_TRUE(profile->nicknameText);
    EXPECT_EQ(profile->nicknameText->text(), "Ann");
    EXPECT_TRUE(profile->billboardCanvas && profile->billboardCanvas->activeSelf());
    // The name tag is for other players, so it is turned off on the owner's own car.
    EXPECT_FALSE(mine->GetComponent<ProfileHolder>()->enabled());
}

// Every catalogue car's networked copy carries the brake squeal, on a replica
// it sounds while the owner brakes hard and stops when the owner lets go.
TEST_F(NetworkedCatalogueCarTest, TheReplicaSquealsWhileItsOwnerBrakes) {
    // This part needs no room: each model is built directly in its networked form to see that the
    // sound is there, has a clip, loops and is silent at first. The loop matters because the
    // squeal lasts as long as the braking does.
    for (const CarModelTraits& traits : CarModels::All()) {
        SCOPED_TRACE(traits.name);
        dt::GameObject* car = CarAssembly::BuildGameCar(traits, nullptr, true);
        const dt::AudioSource* squeal = car->GetComponent<NetworkConditionManager>()->brakeSource.get();
        ASSERT_NE(squeal, nullptr);
        EXPECT_EQ(squeal->gameObject()->name(), CarAssembly::kBrakeSqueal);
        EXPECT_TRUE(squeal->clip());
        EXPECT_TRUE(squeal->loop);
        EXPECT_FALSE(squeal->isPlaying());
        dt::GameObject::Destroy(car);
    }

    EnterRoom(*ann, true);
    EnterRoom(*bob, false);
    CarState* hatchback = CarSettings::Instance()->FindCarById("hatchback");
    ASSERT_NE(hatchback, nullptr);
    dt::GameObject* mine =
        hatchback->InstantiateGameModel(dt::Vec3(0.0f, 0.5f, 0.0f), dt::IdentityQuat(), nullptr, true);
    ASSERT_NE(mine, nullptr);
    const std::int32_t id = mine->GetComponent<dt::NetworkView>()->viewId();
    ASSERT_TRUE(Wait([&] { return bob->FindView(id) != nullptr; }));
    // From here on squeal means the source on Bob's copy; the owner's own source is read through
    // mine.
    const dt::AudioSource* squeal =
        bob->FindView(id)->gameObject()->GetComponent<NetworkConditionManager>()->brakeSource.get();
    ASSERT_NE(squeal, nullptr);
    EXPECT_FALSE(mine->GetComponent<NetworkConditionManager>()->brakeSource->isPlaying());

    // The owner's driver, rolling on at 15 m/s, presses the brake pedal (no
    // keys: the player's input is off; from rest the pedal would back up).
    mine->GetComponent<dt::Rigidbody>()->SetVelocity(dt::Vec3(0.0f, 0.0f, 15.0f));
    // Together with canControl below, this makes Ann's car one that is being driven.
    mine->GetComponent<EnterExitCar>()->isPlayerIn = true;
    // Switched off before the pedal is set, so that reading the keyboard cannot replace the input
    // given here.
    mine->GetComponent<dt::VehiclePlayerInput>()->SetEnabled(false);
    auto* controller = mine->GetComponent<dt::VehicleController>();
    controller->canControl = true;
    dt::VehicleInput input;
    input.brake = 1.0f;
    controller->SetInput(input);
    // The braking has to pass from Ann's car through the server to Bob's copy, which takes several
    // frames, so the test waits for the sound and does not check it at once.
    EXPECT_TRUE(Wait([&] { return squeal->isPlaying(); }));
    EXPECT_FALSE(mine->GetComponent<NetworkConditionManager>()->brakeSource->isPlaying())
        << "the owner's car is not driven by its record";
    // An empty input releases the pedal, and the copy must fall silent once that news arrives.
    controller->SetInput({});
    EXPECT_TRUE(Wait([&] { return !squeal->isPlaying(); }));
}

}  // namespace
}  // namespace cars_test
