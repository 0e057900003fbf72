// A catalogue car made through the network client, against a room server on
// loopback.
#include <gtest/gtest.h>

#include "platform/engine/LogCapture.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetSystem.h"
#include "platform/net/NetworkView.h"
#include "tests/server/ServerHarness.h"
#include "tests/vehicle/catalogue/CatalogueFixture.h"
#include "vehicle/catalogue/CarStateHolder.h"

using namespace drivetown;

namespace catalogue_test {
namespace {

// The object is called "Networked" while the local template makes a "Van", so the tests can tell
// from the name which path built the car.
dt::Template NetworkedCar(const char* name) {
    return {name, [](dt::Transform* parent) {
                dt::GameObject* root = dt::GameObject::Create("Networked", parent);
                root->AddComponent<dt::NetworkView>();
                return root;
            }};
}

// Every test starts connected and inside a room, with "Van" as the local template and "Van Online"
// as the one for the network.
class NetworkedCarTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // The client is shared by the whole program, so state left by an earlier test is cleared
        // before connecting.
        dt::NetClient::Shared().ResetForTests();
        ASSERT_TRUE(server_.started());
        engine.AddSystem(&system_);
        CarTemplates::Register(
            {"Van", [](dt::Transform* parent) { return dt::GameObject::Create("Van", parent); }});
        dt::NetClient& client = dt::NetClient::Shared();
        client.RegisterTemplate(NetworkedCar("Van Online"));
        ASSERT_TRUE(client.Connect(server_.address(), "drivetown", "1.0"));
        // Connect returning true is not yet a connection: frames are run until the client reports
        // one, and only then can a room be asked for. Creating the room is waited for in the same
        // way.
        ASSERT_TRUE(Wait([&] { return client.connected(); }));
        dt::RoomOptions room;
        room.maxPlayers = 4;
        ASSERT_TRUE(client.CreateRoom(room));
        ASSERT_TRUE(Wait([&] { return client.inRoom(); }));
        car.id = "van";
        car.gameModel = "Van";
        car.templateName = "Van Online";
    }
    void TearDown() override {
        // The client lets go while the server is still up; server_ is a member and is destroyed
        // only after TearDown.
        dt::NetClient::Shared().ResetForTests();
        CatalogueTest::TearDown();
    }
    bool Wait(const std::function<bool()>& done) {
        // Runs an engine frame between checks, so the systems added to the engine get their turn
        // while the test waits.
        return dt::test::WaitUntil(done, [this] { Frames(1); });
    }

    // The lambda is called on the spot to finish the configuration before the server is
    // constructed. The one allowed template has to match the name registered with the client.
    dt::test::TestServer server_{[] {
        dt::server::ServerConfig config = dt::test::FastServerConfig();
        config.allowedTemplates = {"Van Online"};
        return config;
    }()};
    dt::NetSystem system_;
    CarState car;
};

// Differs from a local copy in two ways: the view stays enabled and belongs to this client, and no
// CarStateHolder is added, so code that handles networked cars cannot count on one.
TEST_F(NetworkedCarTest, InARoomTheNetworkMakesTheCarWithoutAHolder) {
    dt::GameObject* garage = dt::GameObject::Create("Garage");
    dt::GameObject* copy =
        car.InstantiateGameModel(dt::Vec3(2.0f, 0.0f, 5.0f), dt::IdentityQuat(), garage->transform(), true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Networked");
    EXPECT_EQ(copy->transform()->parent(), garage->transform());
    EXPECT_NEAR(copy->transform()->position().z, 5.0f, 1e-4f);
    ASSERT_NE(copy->GetComponent<dt::NetworkView>(), nullptr);
    EXPECT_TRUE(copy->GetComponent<dt::NetworkView>()->enabled());
    EXPECT_TRUE(copy->GetComponent<dt::NetworkView>()->isMine());
    EXPECT_EQ(copy->GetComponent<CarStateHolder>(), nullptr);
}

TEST_F(NetworkedCarTest, ARefusedNetworkCreationFallsBackToALocalCar) {
    // This name is neither registered with the client nor allowed by the server, so the network
    // path fails and gameModel "Van" is used.
    car.templateName = "Unknown Online";
    dt::LogCapture log;
    dt::GameObject* copy = car.InstantiateGameModel(dt::Vec3(0.0f), dt::IdentityQuat(), nullptr, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Van");
    // The fallback is a full local car, with a holder linked to its entry, so the caller gets a
    // usable object and not null.
    ASSERT_NE(copy->GetComponent<CarStateHolder>(), nullptr);
    EXPECT_EQ(copy->GetComponent<CarStateHolder>()->state, &car);
    EXPECT_TRUE(
        log.Contains(dt::LogLevel::Warning,
                     "CarState: the network could not create \"Unknown Online\" of car \"van\"; creating it "
                     "locally"));
}

}  // namespace
}  // namespace catalogue_test
