// The toolkit demo scene run headless, pressed through hit testing as a
// player's touches would.
#include <gtest/gtest.h>

#include <string>

#include "localization/BuiltInResources.h"
#include "localization/LocalizationSettings.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "scenes/BuildList.h"
#include "scenes/ToolkitDemoLayout.h"
#include "scenes/ToolkitDemoScene.h"
#include "tests/ui/UiFixture.h"
#include "ui/UIPopup.h"

using namespace drivetown;

namespace ui_test {
namespace {

// Loads the real demo scene through the build list, so these tests depend on its layout, its
// object names and the shipped texts. Taps are injected as touches at layout positions, and the
// results are read from the labels by path.
class ToolkitDemoTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Lexicor::LocalizationSettings::ResetForTests();
        BuiltInResources::SetFolder({});
        // Has to be stored before the scene loads, because the scene builds its texts in the
        // player's language.
        dt::Prefs::SetString(Lexicor::LocalizationSettings::kUserLanguageKey, "English");
        RegisterBuildList(dt::Engine::Instance());
        const int index = FindScene("Toolkit");
        // A failed assertion here leaves SetUp at once, so LoadScene is not called with -1.
        ASSERT_GE(index, 0);
        dt::Engine::Instance().LoadScene(index);
        Frames();
    }
    void TearDown() override {
        UiTest::TearDown();
        Lexicor::LocalizationSettings::ResetForTests();
    }
    static int FindScene(const std::string& name) {
        for (int i = 0; i < dt::Engine::Instance().sceneCount(); ++i)
            if (dt::Engine::Instance().sceneName(i) == name) return i;
        return -1;
    }
    // A tap at the centre of a rect of the layout (window pixels, top-left origin).
    static void Tap(const DemoRect& r) {
        // The layout counts y from the top and touches count it from the bottom, hence the flip.
        // In a window 600 high, for example, a rect at y 100 and 40 high has its centre at 600 -
        // 120 = 480.
        const dt::Vec2 at(r.x + r.width / 2.0f, toolkit_demo::kReferenceHeight - (r.y + r.height / 2.0f));
        // A frame between down and up lets the interface see a press and then a release, which
        // together make a click.
        dt::Input::InjectTouchDown(0, at);
        Frames();
        dt::Input::InjectTouchUp(0, at);
        Frames();
    }
    // Every way of not finding the text returns a bracketed note instead of a null pointer, so a
    // failed comparison prints which step went wrong.
    static std::string TextOf(const std::string& path) {
        dt::GameObject* canvas = nullptr;
        for (dt::GameObject* root : dt::Engine::Instance().activeScene()->roots())
            if (root->name() == "Canvas") canvas = root;
        if (!canvas) return "(no canvas)";
        dt::Transform* t = canvas->transform()->Find(path);
        if (!t) return "(no " + path + ")";
        auto* text = t->gameObject()->GetComponent<dt::Text>();
        return text ? text->text() : "(no text)";
    }
};

TEST_F(ToolkitDemoTest, StartsWithTheWelcomeMessageInThePlayersLanguage) {
    EXPECT_EQ(dt::Engine::Instance().sceneName(dt::Engine::Instance().sceneCount() - 1), "Preloader");
    ASSERT_TRUE(UIPopup::Instance);
    EXPECT_TRUE(UIPopup::Instance->popupTransform->activeSelf());
    EXPECT_EQ(UIPopup::Instance->title->text(), "Welcome to Drivetown");
    EXPECT_EQ(TextOf("Title"), "Interface toolkit");
    EXPECT_EQ(TextOf("Language label"), "Language: English");
    EXPECT_EQ(TextOf("Version"), "Version 0.1.0");
    // The timer runs for 30 s, and SetUp has already played a frame, so the whole seconds left are
    // 29.
    EXPECT_EQ(TextOf("Timer/Time"), "00:29");
}

TEST_F(ToolkitDemoTest, TheLanguageButtonCyclesTheOfferedLanguages) {
    // One tap changes the label, the button's own caption and the version line together. Three
    // taps go from English through Russian and German back to English, and the choice is also kept
    // in the preferences.
    Tap(toolkit_demo::kLanguageButton);
    EXPECT_EQ(TextOf("Language label"), "Язык: русский");
    EXPECT_EQ(TextOf("Language button/Label"), "Следующий язык");
    EXPECT_EQ(TextOf("Version"), "Версия 0.1.0");
    Tap(toolkit_demo::kLanguageButton);
    EXPECT_EQ(TextOf("Language label"), "Sprache: Deutsch");
    Tap(toolkit_demo::kLanguageButton);
    EXPECT_EQ(TextOf("Language label"), "Language: English");
    EXPECT_EQ(dt::Prefs::GetString(Lexicor::LocalizationSettings::kUserLanguageKey), "English");
}

TEST_F(ToolkitDemoTest, ThePopupHidesAndTheButtonBringsItBack) {
    // Long enough for the welcome message to run out by itself, so the tap has to bring back a
    // popup that is really hidden.
    Seconds(9.0);
    EXPECT_FALSE(UIPopup::Instance->popupTransform->activeSelf());
    Tap(toolkit_demo::kShowPopupButton);
    EXPECT_TRUE(UIPopup::Instance->popupTransform->activeSelf());
}

TEST_F(ToolkitDemoTest, TheTimerEmptiesTheBarAndStartsOver) {
    // Looked up while the bar is still active; the pointer is kept for the checks made when it is
    // hidden.
    auto* bar = dt::GameObject::FindFirst<dt::Slider>();
    ASSERT_NE(bar, nullptr);
    // 15 of 30 seconds leave the bar half full, and at 30.5 s the run is over. One second later a
    // new run is at most 1.5 s old, so the bar is at least 1 - 1.5 / 30 = 0.95 full.
    Seconds(15.0);
    EXPECT_NEAR(bar->value(), 0.5f, 0.01f);
    Seconds(15.5);
    EXPECT_FALSE(bar->gameObject()->activeInHierarchy()) << "finished, waiting to start over";
    Seconds(1.0);
    EXPECT_TRUE(bar->gameObject()->activeInHierarchy());
    EXPECT_GT(bar->value(), 0.9f);
}

}  // namespace
}  // namespace ui_test
