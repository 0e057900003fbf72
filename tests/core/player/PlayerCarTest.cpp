/*
 * Checks the shared record of which car the player has and whether the player is in it. A follower
 * component subscribes when it is created and writes down what it reads at each notification, so
 * the tests see both how often a change is announced and what state was visible then. The record
 * is static, so the fixture resets it around each test, inside the engine's own setup and
 * teardown.
 */
#include "core/player/PlayerCar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/net/NetworkView.h"
#include "platform/vehicle/VehicleController.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;

namespace {

// A follower that records what it reads at each notification.
class Follower : public dt::Component {
public:
    std::vector<std::string> seen;
    void OnCreate() override { id_ = PlayerCar::Follow<&Follower::Changed>(this); }
    void OnDestroy() override { PlayerCar::Unfollow(id_); }

private:
    // The notification carries no arguments, so the state is read back here. A notification sent
    // between writing the car and writing the flag would show up as a mixed line.
    void Changed() {
        const dt::GameObject* car = PlayerCar::Car();
        seen.push_back((car ? car->name() : std::string("none")) + (PlayerCar::InCar() ? " in" : " out"));
    }
    dt::Notification<>::ListenerId id_ = 0;
};

class PlayerCarTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlayerCar::ResetForTests();
        follower = dt::GameObject::Create("Overlay")->AddComponent<Follower>();
        // Car A has both parts and car B has neither, so a lookup that kept the previous car's
        // parts would be noticed.
        carA = dt::GameObject::Create("A");
        carA->AddComponent<dt::VehicleController>();
        carA->AddComponent<dt::NetworkView>();
        carB = dt::GameObject::Create("B");
    }
    void TearDown() override {
        PlayerCar::ResetForTests();
        EngineTest::TearDown();
    }
    Follower* follower = nullptr;
    dt::GameObject* carA = nullptr;
    dt::GameObject* carB = nullptr;
};

// Six calls give four lines: the two repeated writes are silent, and Announce repeats "B out"
// although nothing changed.
TEST_F(PlayerCarTest, EachWriteThatChangesSomethingIsAnnouncedOnceAfterTheWholeState) {
    PlayerCar::SetCar(carA);      // the car manager's spawn
    PlayerCar::SetCar(carA);      // no change
    PlayerCar::Set(carA, true);   // entered
    PlayerCar::Set(carA, true);   // no change
    PlayerCar::Set(carB, false);  // another car, on foot, in one write
    PlayerCar::Announce();
    EXPECT_EQ(follower->seen, (std::vector<std::string>{"A out", "A in", "B out", "B out"}));
}

TEST_F(PlayerCarTest, TheCarsPartsAreItsOwnAndADestroyedCarReadsAsNone) {
    PlayerCar::Set(carA, true);
    EXPECT_EQ(PlayerCar::Controller(), carA->GetComponent<dt::VehicleController>());
    EXPECT_EQ(PlayerCar::NetworkView(), carA->GetComponent<dt::NetworkView>());
    PlayerCar::SetCar(carB);
    EXPECT_EQ(PlayerCar::Controller(), nullptr);
    EXPECT_EQ(PlayerCar::NetworkView(), nullptr);
    // SetCar replaces the car and leaves the in-car flag as it was.
    EXPECT_TRUE(PlayerCar::InCar());

    dt::GameObject::Destroy(carB);
    Frames(1);
    EXPECT_EQ(PlayerCar::Car(), nullptr);
    // Nobody cleared the flag; it reads false because the car no longer exists.
    EXPECT_FALSE(PlayerCar::InCar());
}

TEST_F(PlayerCarTest, AFollowerIsToldWhileInactiveAndNotAfterItIsDestroyed) {
    follower->gameObject()->SetActive(false);
    PlayerCar::Set(carA, true);
    EXPECT_EQ(follower->seen, (std::vector<std::string>{"A in"}));

    dt::GameObject::Destroy(follower->gameObject());
    Frames(1);
    PlayerCar::Set(carA, false);  // would reach a deleted follower if it were still listed
    EXPECT_EQ(PlayerCar::onChanged.listenerCount(), 0);
}

}  // namespace
