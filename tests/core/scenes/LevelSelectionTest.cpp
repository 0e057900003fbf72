/*
 * Builds a menu scene in code and follows a level choice from toggle to loaded level. A pressed
 * toggle sets the level, online flag and mode on the selection and unlocks the start button.
 * Pressing start waits a frame, then fills SceneTransaction and the loader's Storage, and the
 * preloader scene brings in the level. Tests must therefore run frames between pressing start and
 * checking the outcome.
 */
#include <gtest/gtest.h>

#include "core/scenes/LevelSelection.h"
#include "core/scenes/LevelSelectionToggle.h"
#include "core/scenes/SceneLoader.h"
#include "core/scenes/SceneTransaction.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "tests/core/scenes/ScenesFixture.h"

using namespace drivetown;

namespace scenes_test {
namespace {

// The menu scene: a selection screen with a start button and three level
// entries, the last one on an inactive object; every toggle starts on.
void BuildMenu(dt::Scene&) {
    dt::GameObject* screen = dt::GameObject::Create("LevelSelection");
    auto* selection = screen->AddComponent<LevelSelection>();
    auto* start = dt::GameObject::Create("Start", screen->transform())->AddComponent<dt::Button>();
    selection->startButton = start;
    // The raw pointer capture holds because the button is a child of the selection's own object.
    start->onClick.AddListener([selection] { selection->LoadSelectedLevel(); });
    struct Entry {
        const char* name;
        int level;
        bool online;
        bool active;
        const char* mode = "";
    };
    for (const Entry& e : {Entry{"Level1", 1, false, true}, Entry{"Level2", 2, true, true, "duel"},
                           Entry{"Level3", 3, false, false}}) {
        dt::GameObject* item = dt::GameObject::Create(e.name, screen->transform());
        // Starting on makes the switch-off at enabling visible, and skipping the notification
        // keeps this setup from counting as a pick.
        item->AddComponent<dt::Toggle>()->SetIsOnWithoutNotify(true);
        auto* entry = item->AddComponent<LevelSelectionToggle>();
        entry->level = e.level;
        entry->online = e.online;
        entry->mode = e.mode;
        item->SetActive(e.active);
    }
}

class LevelSelectionTest : public ScenesTest {
protected:
    void SetUp() override {
        ScenesTest::SetUp();
        // The order fixes the build indices: the menu is 0 and Level1 to Level3 are 1 to 3,
        // matching the level numbers given to the entries in BuildMenu. The preloader comes last,
        // at 4, so it doesn't shift them.
        engine.SetBuildList({{"Menu", BuildMenu},
                             {"Level1", {}},
                             {"Level2", {}},
                             {"Level3", {}},
                             {"Preloader", BuildPreloaderScene}});
        engine.LoadScene(0);
        recorder.loaded.clear();
        selection = dt::GameObject::FindFirst<LevelSelection>();
        // A fatal failure here ends SetUp before the pointer is used, and gtest then skips the
        // test body.
        ASSERT_NE(selection, nullptr);
        start = selection->startButton.get();
        ASSERT_NE(start, nullptr);
    }
    // The name must be that of an entry made in BuildMenu, because the lookup result is used
    // without a null check.
    dt::Toggle* ToggleOf(const char* name) const {
        return selection->transform()->FindChild(name)->gameObject()->GetComponent<dt::Toggle>();
    }
    LevelSelection* selection = nullptr;
    dt::Button* start = nullptr;
};

TEST_F(LevelSelectionTest, EnablingSwitchesEveryToggleOffAndLocksTheStartButton) {
    // Level3 sits on an inactive object, so the reset has to reach inactive children too.
    for (const char* name : {"Level1", "Level2", "Level3"}) EXPECT_FALSE(ToggleOf(name)->isOn()) << name;
    EXPECT_FALSE(start->interactable);

    ToggleOf("Level1")->Press();
    EXPECT_TRUE(start->interactable);
    // Disabling and enabling the screen runs the reset again, this time with a level already
    // picked.
    selection->gameObject()->SetActive(false);
    selection->gameObject()->SetActive(true);
    EXPECT_FALSE(ToggleOf("Level1")->isOn());
    EXPECT_FALSE(start->interactable);
}

TEST_F(LevelSelectionTest, TheLastSelectionStaysWhenItsToggleIsSwitchedOff) {
    ToggleOf("Level2")->Press();
    EXPECT_TRUE(start->interactable);
    EXPECT_EQ(selection->SelectedLevel, 2);
    EXPECT_TRUE(selection->Online);

    // A second press switches the toggle off, but the choice stays at level 2 and start stays
    // unlocked. Only switching on another toggle replaces it, as Level1 does below.
    ToggleOf("Level2")->Press();
    EXPECT_FALSE(ToggleOf("Level2")->isOn());
    EXPECT_TRUE(start->interactable);
    EXPECT_EQ(selection->SelectedLevel, 2);
    EXPECT_TRUE(selection->Online);

    ToggleOf("Level1")->SetIsOn(true);
    EXPECT_EQ(selection->SelectedLevel, 1);
    EXPECT_FALSE(selection->Online);
}

TEST_F(LevelSelectionTest, ALockedStartButtonStartsNothing) {
    start->Press();
    Frames(10);
    EXPECT_EQ(recorder.loaded, Strings{});
    EXPECT_FALSE(QX::SceneLoader::Storage::Instance().loadScene);
}

TEST_F(LevelSelectionTest, StartingWaitsAFrameThenHandsOnlineToTheLevelThroughThePreloader) {
    ToggleOf("Level2")->Press();
    // A stale entry shows when the transaction is emptied: it is still there right after the press
    // and gone one frame later, when the new values are in.
    SceneTransaction::Instance().Put("leftover", 5);
    start->Press();
    EXPECT_TRUE(SceneTransaction::Instance().HasKey("leftover"));
    EXPECT_FALSE(QX::SceneLoader::Storage::Instance().loadScene);

    Frames();
    EXPECT_FALSE(SceneTransaction::Instance().HasKey("leftover"));
    EXPECT_TRUE(SceneTransaction::Instance().Get<bool>(SceneTransaction::ONLINE_TAG, false));
    // The flag is stored as a bool, so reading it as an int gives the fallback of -1.
    EXPECT_EQ(SceneTransaction::Instance().GetInt("online", -1), -1);
    EXPECT_TRUE(QX::SceneLoader::Storage::Instance().loadScene);
    EXPECT_EQ(QX::SceneLoader::Storage::Instance().sceneIndex, 2);

    ASSERT_TRUE(FramesUntil([&] { return engine.IsLoaded(2); }));
    EXPECT_EQ(recorder.loaded, (Strings{"Preloader", "Level2"}));
    EXPECT_TRUE(SceneTransaction::Instance().Get<bool>("online", false));  // it survived the scene changes
    EXPECT_EQ(SceneTransaction::Instance().GetString(LevelSelection::MODE_TAG), "duel") << "the level's mode";
}

TEST_F(LevelSelectionTest, ALevelWithoutAModeStartsWithNone) {
    // Picking Level2 first puts "duel" in the selection; Level1 has an empty mode, which must
    // replace it and leave no mode key in the transaction at all.
    ToggleOf("Level2")->Press();
    ToggleOf("Level1")->Press();
    start->Press();
    Frames();
    EXPECT_EQ(QX::SceneLoader::Storage::Instance().sceneIndex, 1);
    EXPECT_FALSE(SceneTransaction::Instance().HasKey(LevelSelection::MODE_TAG))
        << "the earlier pick's mode is gone";
}

}  // namespace
}  // namespace scenes_test
