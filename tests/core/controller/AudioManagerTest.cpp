// The in-car audio switch: true exactly while driving in the first-person view.
#include "core/controller/AudioManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/state/GameState.h"
#include "platform/vehicle/cameras/HoodCamera.h"
#include "tests/vehicle/player/CarSceneFixture.h"

using namespace drivetown;

namespace {

using cluster_test::CarOptions;

class AudioManagerTest : public cluster_test::CarSceneTest {
protected:
    // Loads the car scene with an AudioManager on the camera's object. The listener is attached
    // while the scene is being built, so that the notifications of the first frames are recorded
    // too.
    void LoadWithManager() {
        LoadScene(CarOptions{}, [this](cluster_test::SceneParts& p) {
            manager = p.carCamera->gameObject()->AddComponent<AudioManager>();
            // The driver's view needs the hood mount of the car.
            dt::GameObject::Create("Hood camera", car->transform())->AddComponent<dt::HoodCamera>();
            manager->onPlayerInCar.AddListener([this](bool inside) { heard.push_back(inside); });
        });
    }
    AudioManager* manager = nullptr;
    // The values in the order they were announced. The tests look at the last one, the current
    // state, and not at how many came before.
    std::vector<bool> heard;
};

TEST_F(AudioManagerTest, FollowsTheCameraModeAndTheInCarState) {
    // The saved flag makes the game start in the car, which leaves the camera mode as the deciding
    // condition.
    dt::Prefs::SetInt("player_in_car", 1);
    LoadWithManager();
    Frames(2);
    ASSERT_FALSE(heard.empty());
    EXPECT_FALSE(heard.back()) << "in the car, but the chase view";
    // The change is announced within the call; no frame is needed.
    parts.carCamera->ChangeCameraMode(CarCamera::CameraMode::FPS);
    EXPECT_TRUE(heard.back());
    GlobalEvents::OnPlayerInCarStateChanged(false, CarEnterExit());
    EXPECT_FALSE(heard.back());
}

TEST_F(AudioManagerTest, StartsInsideWhenTheSavedViewIsFirstPerson) {
    dt::Prefs::SetInt("player_in_car", 1);
    // The view must be saved before the scene loads, as the camera takes it up on starting.
    GameState::SetCameraMode("FPS");
    LoadWithManager();
    Frames(2);
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(heard.back());
}

}  // namespace
