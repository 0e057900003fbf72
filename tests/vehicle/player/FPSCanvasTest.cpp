// The on-foot overlay's enter button, through the real scan and door.
#include "vehicle/player/FPSCanvas.h"

#include <gtest/gtest.h>

#include "CarSceneFixture.h"

using namespace drivetown;

namespace {

using cluster_test::CarOptions;

// Checks that the enter button needs both a car found by the player's scan and that car's front
// left door open. The scan and the doors are the real ones: a test stands the player near or far
// from the car, operates doors, then reads the button or calls its handler.
class FPSCanvasTest : public cluster_test::CarSceneTest {
protected:
    bool ButtonShown() const { return parts.fpsCanvas->carEnterButton->gameObject()->activeSelf(); }
};

TEST_F(FPSCanvasTest, EnterButtonOnlyWhileTheDriversDoorIsOpen) {
    LoadScene(CarOptions{.position = dt::Vec3(21.2f, 0.0f, 0.0f)});
    Frames(1);
    PlacePlayer(dt::Vec3(20.0f, 0.0f, 0.0f));
    ASSERT_EQ(parts.scan->CarNear(), CarEnterExit());
    EXPECT_FALSE(ButtonShown()) << "all doors closed";
    Operate(CarPartType::DOOR_RL);
    EXPECT_FALSE(ButtonShown()) << "a rear door is not the way in";
    Operate(CarPartType::DOOR_FL);
    EXPECT_TRUE(ButtonShown());
    Operate(CarPartType::DOOR_FL);
    EXPECT_FALSE(ButtonShown());
}

TEST_F(FPSCanvasTest, PressingTheButtonPutsThePlayerIntoTheCarNearby) {
    LoadScene(CarOptions{.position = dt::Vec3(21.2f, 0.0f, 0.0f)});
    Frames(1);
    PlacePlayer(dt::Vec3(20.0f, 0.0f, 0.0f));
    Operate(CarPartType::DOOR_FL);
    parts.fpsCanvas->OnEnterCarButtonPressed();
    EXPECT_TRUE(CarEnterExit()->isPlayerIn);
    EXPECT_TRUE(parts.controller->IsPlayerInCar());
    EXPECT_FALSE(parts.fpsCanvas->gameObject()->activeSelf());
}

TEST_F(FPSCanvasTest, NoCarNearbyNoButtonAndNoRequest) {
    // About 45 m from the player, well out of the scan's reach.
    LoadScene(CarOptions{.position = dt::Vec3(0.0f, 0.0f, -40.0f)});
    Frames(1);
    PlacePlayer(dt::Vec3(20.0f, 0.0f, 0.0f));
    // The door is opened on the distant car, so distance alone explains the hidden button.
    Operate(CarPartType::DOOR_FL);
    EXPECT_FALSE(ButtonShown());
    // The handler is called although the button is hidden, and must cope with having no car.
    parts.fpsCanvas->OnEnterCarButtonPressed();
    EXPECT_FALSE(CarEnterExit()->isPlayerIn);
}

}  // namespace
