// Getting in and out of a car, called directly as the game controller does.
#include "vehicle/player/EnterExitCar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CarSceneFixture.h"

using namespace drivetown;

namespace {

using cluster_test::CarOptions;

// Calls Enter and Exit directly on one car and checks who has the player, camera, engine and
// controls afterwards. A car is either open and empty or closed with a player inside. Enter hides
// the player and, given a car camera, shows it, starts the engine and hands over control; Exit
// undoes this, though a setting can leave the engine running. The scene has to be loaded first,
// because that is what fills the car and scene pointers.
class EnterExitCarTest : public cluster_test::CarSceneTest {};

TEST_F(EnterExitCarTest, EnteringHidesThePlayerAndHandsOverTheCar) {
    LoadScene(CarOptions{});
    Frames(2);
    EnterExitCar* car = CarEnterExit();
    // Stopped first, so that an engine running after Enter was started by Enter.
    Vehicle()->StopEngine();
    car->Enter(parts.player);
    EXPECT_TRUE(car->isPlayerIn);
    EXPECT_FALSE(car->opened);
    EXPECT_FALSE(parts.player->activeSelf());
    EXPECT_TRUE(parts.carCamera->gameObject()->activeSelf());
    EXPECT_TRUE(Vehicle()->canControl);
    EXPECT_TRUE(Vehicle()->engineRunning());
    // An empty car loses control within a few frames, so an occupied one is run on to show that it
    // does not.
    Frames(3);
    EXPECT_TRUE(Vehicle()->canControl) << "the driver keeps control across physics steps";
}

TEST_F(EnterExitCarTest, ExitPlacesThePlayerUprightBesideATiltedCar) {
    LoadScene(CarOptions{});
    Frames(2);
    EnterExitCar* enterExit = CarEnterExit();
    enterExit->Enter(parts.player);
    // Tilted with the player inside. The get-out point is a child of the car and tilts with it, so
    // the player must take its position and yaw but not its pitch and roll.
    car->transform()->SetEulerAngles(dt::Vec3(25.0f, 70.0f, 40.0f));
    enterExit->Exit();
    EXPECT_FALSE(enterExit->isPlayerIn);
    EXPECT_TRUE(enterExit->opened);
    EXPECT_TRUE(parts.player->activeSelf());
    const dt::Transform* out = enterExit->getOutPosition.get();
    const dt::Vec3 at = parts.player->transform()->position();
    EXPECT_NEAR(at.x, out->position().x, 1e-4f);
    EXPECT_NEAR(at.y, out->position().y, 1e-4f);
    EXPECT_NEAR(at.z, out->position().z, 1e-4f);
    const dt::Vec3 up = parts.player->transform()->up();
    EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "pitch and roll are dropped";
    EXPECT_NEAR(parts.player->transform()->eulerAngles().y, out->eulerAngles().y, 1e-3f);
    EXPECT_FALSE(parts.carCamera->gameObject()->activeSelf());
    EXPECT_FALSE(Vehicle()->canControl);
    EXPECT_FALSE(Vehicle()->engineRunning());
}

// The chase view hangs the camera under the car; a car removed after the player
// left must not take the scene's camera with it.
TEST_F(EnterExitCarTest, RemovingACarThePlayerLeftKeepsTheCamera) {
    LoadScene(CarOptions{});
    Frames(2);
    EnterExitCar* enterExit = CarEnterExit();
    enterExit->Enter(parts.player);
    Frames(2);
    enterExit->Exit();
    // Held as a Ref so that the check below can tell whether the camera still exists; a raw
    // pointer could not.
    const dt::Ref<CarCamera> camera(parts.carCamera);
    dt::GameObject::Destroy(car);
    Frames(2);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->transform()->parent(), nullptr);
}

TEST_F(EnterExitCarTest, KeepEnginesAliveLeavesTheEngineRunning) {
    LoadScene(CarOptions{});
    Frames(2);
    // Only the engine is covered by this setting; control is still withdrawn on Exit.
    dt::VehicleSettings::Instance().keepEnginesAlive = true;
    CarEnterExit()->Enter(parts.player);
    CarEnterExit()->Exit();
    EXPECT_TRUE(Vehicle()->engineRunning());
    EXPECT_FALSE(Vehicle()->canControl);
}

TEST_F(EnterExitCarTest, WithoutACarCameraEnteringOnlyHidesThePlayer) {
    LoadScene(CarOptions{}, [](cluster_test::SceneParts& p) {
        // The camera can be reached through the scene object, the holders and the car's own
        // reference, so all three are cleared before Enter.
        dt::GameObject::Destroy(p.carCamera->gameObject());
        for (auto* holder : dt::GameObject::FindAll<CarCameraHolder>(true)) holder->Camera.Reset();
    });
    Frames(2);
    EnterExitCar* car = CarEnterExit();
    car->carCamera.Reset();
    Vehicle()->StopEngine();
    car->Enter(parts.player);
    EXPECT_TRUE(car->isPlayerIn);
    EXPECT_FALSE(car->opened);
    EXPECT_FALSE(parts.player->activeSelf());
    EXPECT_FALSE(Vehicle()->engineRunning());
    Frames(2);
    EXPECT_FALSE(Vehicle()->canControl);
}

TEST_F(EnterExitCarTest, RepeatedEnterAndExitDoNothing) {
    LoadScene(CarOptions{});
    Frames(2);
    EnterExitCar* car = CarEnterExit();
    // Leaving an empty car changes nothing: it stays open with nobody in it.
    car->Exit();
    EXPECT_TRUE(car->opened);
    EXPECT_FALSE(car->isPlayerIn);
    car->Enter(parts.player);
    // A second person is refused and stays visible, and the first remains the car's player.
    dt::GameObject* other = dt::GameObject::Create("Other");
    car->Enter(other);
    EXPECT_EQ(car->player.get(), parts.player) << "an occupied car takes nobody else";
    EXPECT_TRUE(other->activeSelf());
}

TEST_F(EnterExitCarTest, AMissingGetOutPointIsMadeOnTheLeft) {
    LoadScene(CarOptions{});
    // BuildCar adds no get-out point, so the one found here was made by the component, during the
    // load and before any frame ran.
    const dt::Transform* out = CarEnterExit()->getOutPosition.get();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->gameObject()->name(), EnterExitCar::kGetOutName);
    EXPECT_EQ(out->parent(), car->transform());
    EXPECT_EQ(out->localPosition(), dt::Vec3(-1.5f, 0.0f, 0.0f));
}

TEST_F(EnterExitCarTest, AnEmptyCarNeverTakesInput) {
    LoadScene(CarOptions{});
    // Control is forced on by hand; the empty car has to take it back within two frames.
    Vehicle()->canControl = true;
    Frames(2);
    EXPECT_FALSE(Vehicle()->canControl);
}

}  // namespace
