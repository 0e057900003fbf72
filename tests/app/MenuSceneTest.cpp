// The main menu: the privacy panel accepted, "Drive" opens the level
// selection, and starting the city, each pressed as a player's touch would,
// takes the game through the preloader to the city.
#include <gtest/gtest.h>

#include "menu/MenuCarManager.h"
#include "platform/ui/Button.h"
#include "scenes/BuildList.h"
#include "service/MenuService.h"
#include "tests/app/SceneTestFixture.h"
#include "tuning/controller/TuningController.h"

using namespace drivetown;

namespace app_test {
namespace {

using MenuSceneTest = CitySceneFixture;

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

    ASSERT_TRUE(TapNamed("Accept privacy"));
    ASSERT_TRUE(TapNamed("Drive button"));
    Frames();
    ASSERT_TRUE(TapNamed("Level city"));
    ASSERT_TRUE(TapNamed("Start level"));
    bool sawPreloader = false;
    for (int i = 0; i < 60 && ActiveSceneName() != "City"; ++i) {
        Frames();
        sawPreloader = sawPreloader || ActiveSceneName() == "Preloader";
    }
    EXPECT_TRUE(sawPreloader);
    EXPECT_EQ(ActiveSceneName(), "City");
}

// The rating dialog over the menu closes with the back key (the achievements
// screen needs a signed-in profile, which has no data folder here).
TEST_F(MenuSceneTest, TheBackKeyClosesTheRatingDialog) {
    dt::Engine::Instance().LoadScene(build_index::kMenu);
    Frames();
    ASSERT_TRUE(TapNamed("Accept privacy"));
    auto shown = [](const char* name) {
        for (dt::RectTransform* rect : dt::GameObject::FindAll<dt::RectTransform>())
            if (rect->gameObject()->name() == name) return true;
        return false;
    };
    Frames(30);  // the privacy panel fades away
    ASSERT_TRUE(TapNamed("Rate button"));
    Frames();
    ASSERT_TRUE(shown("Rating dialog"));
    PressKey(dt::Key::Escape);
    Frames();
    EXPECT_FALSE(shown("Rating dialog"));
    EXPECT_EQ(ActiveSceneName(), "Menu");
}

// The online entry loads the same city marked for online play: there the
// nickname dialog opens free ride.
TEST_F(MenuSceneTest, TheOnlineEntryOpensTheCityWithTheNicknameDialog) {
    dt::Engine::Instance().LoadScene(build_index::kMenu);
    Frames();
    ASSERT_TRUE(TapNamed("Accept privacy"));
    ASSERT_TRUE(TapNamed("Drive button"));
    Frames();
    ASSERT_TRUE(TapNamed("Level online free ride"));
    ASSERT_TRUE(TapNamed("Start level"));
    for (int i = 0; i < 60 && ActiveSceneName() != "City"; ++i) Frames();
    ASSERT_EQ(ActiveSceneName(), "City");
    Frames(3);
    bool dialogShown = false;
    for (dt::RectTransform* rect : dt::GameObject::FindAll<dt::RectTransform>())
        dialogShown = dialogShown || (rect->gameObject()->name() == "Nickname dialog" &&
                                      rect->gameObject()->activeInHierarchy());
    EXPECT_TRUE(dialogShown);
}

// The contest's entry loads the city with the contest alone: it connects at
// once, free ride stays out of the city, and leaving it opens the menu.
TEST_F(MenuSceneTest, TheContestEntryOpensTheCityWithTheContestOnlyAndLeavingItTheMenu) {
    dt::Engine::Instance().LoadScene(build_index::kMenu);
    Frames();
    ASSERT_TRUE(TapNamed("Accept privacy"));
    ASSERT_TRUE(TapNamed("Drive button"));
    Frames();
    ASSERT_TRUE(TapNamed("Level online contest"));
    ASSERT_TRUE(TapNamed("Start level"));
    for (int i = 0; i < 60 && ActiveSceneName() != "City"; ++i) Frames();
    ASSERT_EQ(ActiveSceneName(), "City");
    Frames(3);
    const auto active = [](const std::string& name) {
        for (dt::Component* c : dt::GameObject::FindAll<dt::Component>(true))
            if (c->gameObject()->name() == name) return c->gameObject()->activeInHierarchy();
        return false;
    };
    EXPECT_TRUE(active("Online contest"));
    EXPECT_TRUE(active("Contest panel")) << "the contest has started";
    EXPECT_FALSE(active("Online free ride"));
    EXPECT_FALSE(active("Nickname dialog"));
    // Leaving gives the contest up and goes back to the menu.
    ASSERT_TRUE(TapNamed("Leave contest"));
    for (int i = 0; i < 60 && ActiveSceneName() != "Menu"; ++i) Frames();
    EXPECT_EQ(ActiveSceneName(), "Menu");
}

TEST_F(MenuSceneTest, TheGarageTunesTheCarShownInTheShowroom) {
    dt::Engine::Instance().LoadScene(build_index::kMenu);
    Frames(2);
    ASSERT_TRUE(TapNamed("Accept privacy"));
    const MenuCarManager* showroom = dt::GameObject::FindFirst<MenuCarManager>();
    ASSERT_NE(showroom, nullptr);
    ASSERT_EQ(showroom->carPlace->childCount(), static_cast<int>(CarSettings::Instance()->cars.size()));
    // The police cruiser is locked: no garage for it.
    ASSERT_TRUE(TapNamed("Car police"));
    EXPECT_FALSE(TapNamed("Garage button"));
    ASSERT_TRUE(TapNamed("Car hatchback"));
    ASSERT_TRUE(TapNamed("Garage button"));
    const MenuService* garage = dt::GameObject::FindFirst<MenuService>();
    ASSERT_TRUE(garage && garage->IsOpen());
    // The garage works on the showroom's own model, nothing made beside it.
    EXPECT_EQ(garage->carPlace.get(), showroom->carPlace.get());
    EXPECT_EQ(showroom->carPlace->childCount(), static_cast<int>(CarSettings::Instance()->cars.size()));
    EXPECT_FALSE(TapNamed("Drive button")) << "the showroom's buttons hide while the garage is open";
    ASSERT_TRUE(TapNamed("Service exit"));
    Frames();
    EXPECT_FALSE(garage->IsOpen());
    EXPECT_TRUE(TapNamed("Drive button"));
    ASSERT_TRUE(TapNamed("Level back"));

    // The back key leaves the garage as its exit button does.
    ASSERT_TRUE(TapNamed("Garage button"));
    ASSERT_TRUE(garage->IsOpen());
    PressKey(dt::Key::Escape);
    Frames();
    EXPECT_FALSE(garage->IsOpen());
}

}  // namespace
}  // namespace app_test
