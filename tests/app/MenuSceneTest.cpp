// The main menu: its "Drive" button, pressed as a player's touch would, takes
// the game through the preloader to the city.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "scenes/BuildList.h"
#include "tests/app/SceneTestFixture.h"

using namespace drivetown;

namespace app_test {
namespace {

using MenuSceneTest = SceneTest;

TEST_F(MenuSceneTest, BuildListPutsTheMenuFirstTheCitySecondAndThePreloaderLast) {
    dt::Engine& engine = dt::Engine::Instance();
    ASSERT_EQ(engine.sceneCount(), build_index::kPreloader + 1);
    EXPECT_EQ(engine.sceneName(build_index::kMenu), "Menu");
    EXPECT_EQ(engine.sceneName(build_index::kCity), "City");
    EXPECT_EQ(engine.sceneName(build_index::kDemo), "Demo");
    EXPECT_EQ(engine.sceneName(build_index::kToolkit), "Toolkit");
    EXPECT_EQ(engine.sceneName(engine.sceneCount() - 1), "Preloader");
}

TEST_F(MenuSceneTest, DriveButtonLoadsTheCityThroughThePreloader) {
    dt::Engine::Instance().LoadScene(build_index::kMenu);
    Frames();
    ASSERT_EQ(ActiveSceneName(), "Menu");

    // The button's centre, in window pixels from the top left (it is laid out
    // from the bottom left of a 1280 x 720 screen).
    Tap(dt::Vec2(640.0f, 720.0f - 300.0f));
    bool sawPreloader = false;
    for (int i = 0; i < 60 && ActiveSceneName() != "City"; ++i) {
        Frames();
        sawPreloader = sawPreloader || ActiveSceneName() == "Preloader";
    }
    EXPECT_TRUE(sawPreloader);
    EXPECT_EQ(ActiveSceneName(), "City");
}

}  // namespace
}  // namespace app_test
