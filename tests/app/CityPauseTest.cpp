// The city's pause menu and the back key: the top panel closes first, and
// leaving the city from the pause menu never leaves the game stopped.
#include <gtest/gtest.h>

#include "core/behaviours/GamePause.h"
#include "core/behaviours/StaticSoundManager.h"
#include "menu/MusicVolume.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Slider.h"
#include "tests/app/SceneTestFixture.h"
#include "ui/GUIGroup.h"
#include "ui/settings/GameSettings.h"

using namespace drivetown;

namespace app_test {
namespace {

// Loads the city afresh before each test and checks that it starts unpaused. The helpers find
// objects by name in the live scene, so the names in the tests must match those the scene gives
// its objects.
class CityPauseTest : public CitySceneFixture {
protected:
    void SetUp() override {
        CitySceneFixture::SetUp();
        dt::Engine::Instance().LoadScene(build_index::kCity);
        Frames(2);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a city that failed to load.
        ASSERT_EQ(ActiveSceneName(), "City");
        ASSERT_FALSE(GamePause::Paused());
    }
    static bool Shown(const char* name) {
        dt::GameObject* object = nullptr;
        // The true argument brings hidden objects into the search. If several share the name, the
        // last one found decides; a name found nowhere also reads as not shown.
        for (dt::RectTransform* rect : dt::GameObject::FindAll<dt::RectTransform>(true))
            if (rect->gameObject()->name() == name) object = rect->gameObject();
        return object && object->activeInHierarchy();
    }
    static dt::Slider* MusicSlider() {
        for (dt::Slider* s : dt::GameObject::FindAll<dt::Slider>())
            if (s->gameObject()->name() == "Music") return s;
        return nullptr;
    }
    static bool SettingsShown() {
        GameSettings* settings = GameSettings::Instance();
        return settings && settings->ui && settings->ui->IsShown();
    }
};

TEST_F(CityPauseTest, TheBackKeyPausesAndThenClosesTheTopPanelFirst) {
    PressKey(dt::Key::Escape);
    EXPECT_TRUE(GamePause::Paused());
    EXPECT_EQ(dt::Time::timeScale(), 0.0f);
    EXPECT_TRUE(Shown("Pause panel"));

    ASSERT_TRUE(TapNamed("Pause settings"));
    EXPECT_TRUE(SettingsShown());
    // The pause panel gives way to the settings while the game stays paused, so the next back key
    // has to bring it back rather than resume.
    EXPECT_FALSE(Shown("Pause panel"));

    PressKey(dt::Key::Escape);
    EXPECT_FALSE(SettingsShown());
    EXPECT_TRUE(GamePause::Paused());
    EXPECT_TRUE(Shown("Pause panel"));

    PressKey(dt::Key::Escape);
    EXPECT_FALSE(GamePause::Paused());
    EXPECT_EQ(dt::Time::timeScale(), 1.0f);
    // This checks "Pause menu", a different object from the "Pause panel" checked above.
    EXPECT_FALSE(Shown("Pause menu"));
}

TEST_F(CityPauseTest, SettingsOpenedInPlayCloseWithoutPausing) {
    ASSERT_TRUE(TapNamed("Settings button"));
    ASSERT_TRUE(SettingsShown());
    PressKey(dt::Key::Escape);
    EXPECT_FALSE(SettingsShown());
    EXPECT_FALSE(GamePause::Paused());
    EXPECT_FALSE(Shown("Pause menu"));
}

// The daily bonus panel over the game: the back key closes it without
// pausing; the next one pauses.
TEST_F(CityPauseTest, TheBackKeyClosesTheDailyBonusPanelBeforePausing) {
    ASSERT_TRUE(TapNamed("Bonus button"));
    // The panel gets 30 frames to open, and later 30 to close, before its state is read.
    Frames(30);
    ASSERT_TRUE(Shown("Daily bonus"));
    PressKey(dt::Key::Escape);
    Frames(30);
    EXPECT_FALSE(Shown("Daily bonus"));
    EXPECT_FALSE(GamePause::Paused());
    PressKey(dt::Key::Escape);
    EXPECT_TRUE(GamePause::Paused());
}

// A mission's offer, as its start trigger shows it: the back key closes it
// without pausing.
TEST_F(CityPauseTest, TheBackKeyClosesAMissionOfferBeforePausing) {
    GUIGroup* offer = nullptr;
    for (GUIGroup* g : dt::GameObject::FindAll<GUIGroup>(true))
        if (g->gameObject()->name() == "Mission offer") offer = g;
    ASSERT_NE(offer, nullptr);
    // Shown directly, so the test needs no drive to a mission's start trigger.
    offer->Show();
    Frames(30);
    ASSERT_TRUE(Shown("Mission offer"));
    PressKey(dt::Key::Escape);
    Frames(30);
    EXPECT_FALSE(Shown("Mission offer"));
    EXPECT_FALSE(GamePause::Paused());
}

TEST_F(CityPauseTest, LeavingForTheMenuOrRestartingRunsTheGameAgain) {
    struct Case {
        const char* button;
        const char* scene;
    };
    // The order matters: restarting ends in the city again, where the second round finds its pause
    // button, while the main menu leaves the city.
    for (const Case& c : {Case{"Restart", "City"}, Case{"To main menu", "Menu"}}) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(TapNamed("Pause button"));
        ASSERT_TRUE(GamePause::Paused());
        ASSERT_TRUE(TapNamed(c.button));
        bool sawPreloader = false;
        // The scene's name alone cannot end the wait. For "Restart" the active scene is already
        // "City" at the first check, so the loop also needs to have seen "Preloader" on the way.
        // It gives up after 120 rounds, and the checks below then report what was missing.
        for (int i = 0; i < 120 && (ActiveSceneName() != c.scene || !sawPreloader); ++i) {
            Frames();
            sawPreloader = sawPreloader || ActiveSceneName() == "Preloader";
        }
        EXPECT_TRUE(sawPreloader);
        EXPECT_EQ(ActiveSceneName(), c.scene);
        EXPECT_FALSE(GamePause::Paused());
        EXPECT_EQ(dt::Time::timeScale(), 1.0f);
        Frames(2);
    }
}

TEST_F(CityPauseTest, TheMusicPlaysAtTheVolumeOfTheSettingsSlider) {
    StaticSoundManager* music = StaticSoundManager::Instance();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->Audio(), nullptr);
    EXPECT_TRUE(music->Audio()->isPlaying());
    EXPECT_FLOAT_EQ(music->Audio()->volume, MusicVolume::kDefault);

    ASSERT_TRUE(TapNamed("Settings button"));
    dt::Slider* slider = MusicSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->value(), MusicVolume::kDefault);
    slider->SetValue(0.2f);
    // No frame runs after SetValue: the slider's change reaches both the playing source and the
    // stored value at once.
    EXPECT_FLOAT_EQ(music->Audio()->volume, 0.2f);
    EXPECT_FLOAT_EQ(MusicVolume::Stored(), 0.2f);

    // The next scene's slider shows the stored volume; a damaged value reads as a valid one.
    dt::Engine::Instance().LoadScene(build_index::kCity);
    Frames(2);
    ASSERT_TRUE(TapNamed("Settings button"));
    // The earlier slider pointer belongs to the scene that was replaced, so the slider is looked
    // up again.
    ASSERT_NE(MusicSlider(), nullptr);
    EXPECT_FLOAT_EQ(MusicSlider()->value(), 0.2f);
    // Written straight to the preferences, past the slider: 7.0 comes back as 1.0, so the limit
    // holds on reading too.
    dt::Prefs::SetFloat(MusicVolume::kKey, 7.0f);
    EXPECT_FLOAT_EQ(MusicVolume::Stored(), 1.0f);
}

}  // namespace
}  // namespace app_test
