/*
 * Plays the game's screens frame by frame and checks what a player would see: opacity, scale,
 * position, texts and whether an object is active. Screen groups and timed popups fade through an
 * alpha value and switch their object off at the end; the message popup puts localized texts on a
 * panel that a timed popup then runs; floating messages drift, fade and destroy themselves.
 * Components are set up before their object is activated or the first frame runs, since that is
 * when they start. Several tests stop the game time to show that the interface runs on real time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localization/BuiltInResources.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSettings.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/ui/UiFixture.h"
#include "ui/FloatingMessage.h"
#include "ui/GUIGroup.h"
#include "ui/TimedPopup.h"
#include "ui/UIPopup.h"

using namespace drivetown;

namespace ui_test {
namespace {

// --- screen groups

class GUIGroupTest : public UiTest {
protected:
    // A shown group fading over 8 frames.
    GUIGroup* MakeGroup(dt::Transform* parent = nullptr) {
        dt::GameObject* object = dt::GameObject::Create("Panel", parent);
        auto* group = object->AddComponent<GUIGroup>();
        // Eight frames make the steps easy to predict: the alpha moves by 1/8 = 0.125 per frame.
        group->fadeDuration = 8 * kFrame;
        return group;
    }
    static float Alpha(GUIGroup* g) { return g->Group()->alpha; }
    // The alpha after each of `frames` frames.
    static std::vector<float> Trace(GUIGroup* g, int frames) {
        std::vector<float> alphas;
        for (int i = 0; i < frames; ++i) {
            Frames();
            alphas.push_back(Alpha(g));
        }
        return alphas;
    }
};

TEST_F(GUIGroupTest, ShowFadesInStepByStepAndHideFadesOutThenDeactivates) {
    GUIGroup* group = MakeGroup();
    group->gameObject()->SetActive(false);
    EXPECT_FALSE(group->IsShown());

    group->Show();
    EXPECT_TRUE(group->gameObject()->activeSelf());
    EXPECT_EQ(Alpha(group), 0.0f);
    // Entry i is taken after frame i + 1, and the first frame leaves the alpha at 0. So in[4] is 4
    // x 0.125 = 0.5, full opacity comes at in[8], and 12 frames leave some to spare.
    const std::vector<float> in = Trace(group, 12);
    // One frame at 0, then an eighth per physics step up to full opacity.
    EXPECT_EQ(in[0], 0.0f);
    EXPECT_FLOAT_EQ(in[1], 0.125f);
    EXPECT_FLOAT_EQ(in[4], 0.5f);
    EXPECT_EQ(in.back(), 1.0f);

    // IsShown turns false at once, although the object must stay active until the fade ends;
    // switched off earlier, it would vanish without fading.
    group->Hide();
    EXPECT_FALSE(group->IsShown()) << "a group on its way out is not shown";
    EXPECT_TRUE(group->gameObject()->activeSelf());
    // The same one-frame lag applies on the way out: out[4] is 1 - 4 x 0.125 = 0.5.
    const std::vector<float> out = Trace(group, 6);
    EXPECT_FLOAT_EQ(out[4], 0.5f);
    Frames(6);
    EXPECT_FALSE(group->gameObject()->activeSelf());
}

TEST_F(GUIGroupTest, ScaleFollowsTheFadeWhenAsked) {
    GUIGroup* group = MakeGroup();
    group->useScale = true;
    group->minScale = 0.5f;
    group->maxScale = 1.5f;
    group->gameObject()->SetActive(false);
    group->Show();
    Frames(5);
    // After five frames the alpha is 0.5, so the scale is 0.5 + (1.5 - 0.5) x 0.5 = 1.0. Once the
    // fade is over it rests at maxScale.
    EXPECT_FLOAT_EQ(group->transform()->localScale().x, 1.0f);
    Frames(8);
    EXPECT_FLOAT_EQ(group->transform()->localScale().y, 1.5f);
}

TEST_F(GUIGroupTest, WithoutFadeOrWithAHiddenParentItActsAtOnce) {
    GUIGroup* group = MakeGroup();
    group->fade = false;
    group->Hide();
    EXPECT_FALSE(group->gameObject()->activeSelf());
    group->Show();
    EXPECT_TRUE(group->gameObject()->activeSelf());
    EXPECT_EQ(Alpha(group), 1.0f);

    dt::GameObject* screen = dt::GameObject::Create("Screen");
    GUIGroup* child = MakeGroup(screen->transform());
    // With the screen off, the child is inactive in the hierarchy and has no fade to show, so Hide
    // takes effect at once even though its fade is on.
    screen->SetActive(false);
    child->Hide();
    // This checks activeSelf because activeInHierarchy is already false through the parent and
    // would prove nothing about Hide.
    EXPECT_FALSE(child->gameObject()->activeSelf());
}

TEST_F(GUIGroupTest, AShowDuringAFadeOutWins) {
    // Show and SetVisible(true) must both cancel a fade-out that is under way, so each gets a
    // group of its own.
    for (bool bySetVisible : {false, true}) {
        GUIGroup* group = MakeGroup();
        Frames(2);
        group->Hide();
        Frames(4);
        if (bySetVisible)
            group->SetVisible(true);
        else
            group->Show();
        // Long enough for a fade-out that was not cancelled to finish and switch the object off,
        // which the checks below would catch.
        Frames(20);
        EXPECT_TRUE(group->gameObject()->activeSelf()) << bySetVisible;
        EXPECT_EQ(Alpha(group), 1.0f) << bySetVisible;
        EXPECT_TRUE(group->IsShown());
    }
}

TEST_F(GUIGroupTest, AHideDuringAFadeOutLetsItFinish) {
    GUIGroup* group = MakeGroup();
    group->Hide();
    Frames(4);
    const float halfway = Alpha(group);
    // Hiding again, by either call, must neither start the fade over from full opacity nor stop
    // it. The alpha therefore has to be lower one frame later.
    group->Hide();
    group->SetVisible(false);
    Frames();
    EXPECT_LT(Alpha(group), halfway);
    Frames(10);
    EXPECT_FALSE(group->gameObject()->activeSelf());
}

TEST_F(GUIGroupTest, ADelayedShowOfAHiddenGroupRuns) {
    GUIGroup* group = MakeGroup();
    group->gameObject()->SetActive(false);
    group->Show(0.5f);
    // The delay has to run down while the group's own object is inactive. Halfway through nothing
    // has changed; at 0.5 s the object is switched on and only then does the fade begin.
    Seconds(0.25);
    EXPECT_FALSE(group->gameObject()->activeSelf());
    Seconds(0.25);
    EXPECT_TRUE(group->gameObject()->activeSelf());
    Frames(12);
    EXPECT_EQ(Alpha(group), 1.0f);

    group->Hide(0.25f);
    // Half a second holds both the 0.25 s delay and the eight-frame fade after it.
    Seconds(0.5);
    EXPECT_FALSE(group->gameObject()->activeSelf());
}

TEST_F(GUIGroupTest, ADelayedCallForAGroupDestroyedMeanwhileIsDropped) {
    GUIGroup* group = MakeGroup();
    group->gameObject()->SetActive(false);
    group->Show(0.25f);
    dt::GameObject::Destroy(group->gameObject());
    // The wait runs past the 0.25 s delay, so the call falls due when its group is already gone
    // and must not touch it.
    Seconds(0.5);
    EXPECT_EQ(dt::GameObject::FindFirst<GUIGroup>(true), nullptr);
}

TEST_F(GUIGroupTest, AutoShowFadesInAGroupActivatedByOtherCode) {
    GUIGroup* group = MakeGroup();
    group->autoShow = true;
    group->gameObject()->SetActive(false);
    // Activating the object directly, without Show, must still drop the alpha to 0 right away, or
    // the group would flash at full opacity before fading in.
    group->gameObject()->SetActive(true);
    EXPECT_EQ(Alpha(group), 0.0f);
    Frames(12);
    EXPECT_EQ(Alpha(group), 1.0f);
}

TEST_F(GUIGroupTest, APausedGameStillFadesItsScreensIn) {
    // A pause menu opens with the game time stopped.
    dt::Time::SetTimeScale(0.0f);
    GUIGroup* menu = MakeGroup();
    menu->gameObject()->SetActive(false);
    menu->Show();
    // At a time scale of 0 no game time passes, so a fade counted in game time would stay at 0 for
    // good.
    Frames(12);
    EXPECT_EQ(Alpha(menu), 1.0f);
    menu->Hide();
    Frames(12);
    EXPECT_FALSE(menu->gameObject()->activeSelf());
}

// --- timed popups

class TimedPopupTest : public UiTest {
protected:
    // A popup of type P on an inactive object, fading in and out in 0.125 s.
    template <class P>
    static P* MakePopup(const char* name, float durationSeconds) {
        dt::GameObject* object = dt::GameObject::Create(name);
        // Inactive before the component is added, so the popup does not start with its default
        // times; it begins when a test activates the object.
        object->SetActive(false);
        auto* popup = object->AddComponent<P>();
        popup->fadeInTime = 0.125f;
        popup->fadeOutTime = 0.125f;
        popup->durationSeconds = durationSeconds;
        return popup;
    }
};

TEST_F(TimedPopupTest, FadesInHoldsFadesOutAndHides) {
    auto* popup = MakePopup<TimedPopup>("Panel", 0.5f);
    dt::GameObject* object = popup->gameObject();
    object->SetActive(true);
    EXPECT_EQ(popup->group()->alpha, 0.0f);
    // 0.125 s in, 0.5 s held and 0.125 s out add up to 0.75 s. The checks fall in the hold at 0.25
    // s, at the tail of the fade-out at 0.75 s, and well after the end at 1.0 s.
    Seconds(0.25);
    EXPECT_EQ(popup->group()->alpha, 1.0f);
    Seconds(0.5);
    EXPECT_TRUE(object->activeSelf());
    EXPECT_LT(popup->group()->alpha, 1.0f);
    Seconds(0.25);
    EXPECT_FALSE(object->activeSelf());
}

TEST_F(TimedPopupTest, AnInfinitePopupStartsOverAndSaysSo) {
    auto* popup = MakePopup<InfiniteTimedPopup>("Hint", 0.25f);
    dt::GameObject* object = popup->gameObject();
    int restarts = 0;
    popup->onPopupRestart.AddListener([&] { ++restarts; });
    object->SetActive(true);
    Seconds(2.0);
    EXPECT_TRUE(object->activeSelf());
    // A round takes 0.125 + 0.25 + 0.125 = 0.5 s, so two seconds hold four at most. Frames lost
    // between rounds may push the fourth restart past the end, hence three is accepted too.
    EXPECT_GE(restarts, 3);
    EXPECT_LE(restarts, 4);
}

TEST_F(TimedPopupTest, RunsOnRealTimeWhileThePauseHoldsTheGame) {
    dt::Time::SetTimeScale(0.0f);
    auto* popup = MakePopup<TimedPopup>("Panel", 0.5f);
    dt::GameObject* object = popup->gameObject();
    object->SetActive(true);
    Seconds(0.25);
    EXPECT_EQ(popup->group()->alpha, 1.0f) << "a message shown during the pause is seen";
    Seconds(0.75);
    EXPECT_FALSE(object->activeSelf()) << "and goes after its time";
}

// --- the message popup

class UIPopupTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The language settings are static and outlive a test, so they are reset both before and
        // after.
        Lexicor::LocalizationSettings::ResetForTests();
        // The shipped data, in English.
        BuiltInResources::SetFolder({});
        // Stored before a test creates the manager, so the texts do not depend on the language of
        // the machine running the tests.
        dt::Prefs::SetString(Lexicor::LocalizationSettings::kUserLanguageKey, "English");
    }
    void TearDown() override {
        UiTest::TearDown();
        Lexicor::LocalizationSettings::ResetForTests();
    }
    // The popup as a scene holds it: an inactive panel with a title and a message.
    UIPopup* MakePopup(bool withManager = true) {
        if (withManager)
            dt::GameObject::Create("Localization")->AddComponent<Lexicor::TextLocalizationManager>();
        dt::GameObject* root = dt::GameObject::Create("Popup");
        // The popup component sits on the root, which stays active, while the panel below it is
        // what appears and disappears. That way the popup stays enabled, and reachable through
        // Instance, while its message is hidden.
        auto* popup = root->AddComponent<UIPopup>();
        dt::GameObject* panel = dt::GameObject::Create("Panel", root->transform());
        panel->SetActive(false);
        popup->popupTransform = panel;
        popup->timedPopup = panel->AddComponent<TimedPopup>();
        popup->title = dt::GameObject::Create("Title", panel->transform())->AddComponent<dt::Text>();
        popup->message = dt::GameObject::Create("Message", panel->transform())->AddComponent<dt::Text>();
        return popup;
    }
    static bool Up(UIPopup* popup) { return popup->popupTransform->activeSelf(); }
};

TEST_F(UIPopupTest, WithoutAnEnabledPopupNothingHappens) {
    // The first call finds no popup at all, the later one a popup that is disabled and so not in
    // Instance. Both must simply do nothing.
    UIPopup::ShowPopup("demo_popup_title", "demo_popup_message", true, 8.0f, 0.2f);
    UIPopup* popup = MakePopup();
    popup->SetEnabled(false);
    EXPECT_FALSE(UIPopup::Instance);
    UIPopup::ShowPopup("demo_popup_title", "demo_popup_message", true, 8.0f, 0.2f);
    EXPECT_FALSE(Up(popup));
    popup->SetEnabled(true);
    EXPECT_EQ(UIPopup::Instance.get(), popup);
}

TEST_F(UIPopupTest, ShowsLocalizedTextsForItsTimeThenHides) {
    UIPopup* popup = MakePopup();
    UIPopup::ShowPopup("demo_popup_title", "demo_popup_message", true, 1.0f, 0.125f);
    EXPECT_TRUE(Up(popup));
    EXPECT_EQ(popup->title->text(), "Welcome to Drivetown");
    // The times given to ShowPopup are handed on to the timed popup, replacing those of an earlier
    // message.
    EXPECT_EQ(popup->timedPopup->durationSeconds, 1.0f);
    EXPECT_EQ(popup->timedPopup->fadeOutTime, 0.125f);
    // Fading in comes on top of the 1 s hold and the 0.125 s fade-out, so the panel is still up at
    // 1.25 s and gone by 1.5 s.
    Seconds(1.25);
    EXPECT_TRUE(Up(popup));
    Seconds(0.25);
    EXPECT_FALSE(Up(popup));

    // With the third argument false the strings are shown as given, without a lookup.
    UIPopup::ShowPopup("Plain title", "plain message", false, 1.0f, 0.125f);
    EXPECT_EQ(popup->title->text(), "Plain title");
    EXPECT_EQ(popup->message->text(), "plain message");
}

TEST_F(UIPopupTest, ASecondMessageGetsItsWholeTime) {
    UIPopup* popup = MakePopup();
    UIPopup::ShowPopup("first", "first", false, 1.0f, 0.125f);
    // The second message arrives while the first is still up. The first would have ended by 1.5 s,
    // and the check comes at 1.0 + 1.25 = 2.25 s, so the panel is only up if the time started
    // over.
    Seconds(1.0);
    UIPopup::ShowPopup("second", "second", false, 1.0f, 0.125f);
    Seconds(1.25);
    EXPECT_TRUE(Up(popup)) << "the first message's time must not cut the second short";
    EXPECT_EQ(popup->title->text(), "second");
    Seconds(0.25);
    EXPECT_FALSE(Up(popup));
}

TEST_F(UIPopupTest, UnknownIdsAndMissingDataShowEmptyTextsAndStillShowThePopup) {
    UIPopup* popup = MakePopup();
    // An unknown id empties its own text only; the message beside it is still looked up.
    UIPopup::ShowPopup("no_such_title", "demo_popup_message", true, 1.0f, 0.125f);
    EXPECT_EQ(popup->title->text(), "");
    EXPECT_NE(popup->message->text(), "");

    // A manager whose language file is gone.
    auto* manager = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>();
    // A manager without data gives empty texts, unlike having no manager at all, where the ids
    // themselves are shown.
    manager->Data.reset();
    dt::LogCapture log;
    UIPopup::ShowPopup("demo_popup_title", "demo_popup_message", true, 1.0f, 0.125f);
    EXPECT_TRUE(Up(popup));
    EXPECT_EQ(popup->title->text(), "");
    EXPECT_EQ(popup->message->text(), "");
    EXPECT_EQ(log.Lines().size(), 2u) << "one line per text looked up";
}

TEST_F(UIPopupTest, WithoutAManagerTheIdsAreShown) {
    UIPopup* popup = MakePopup(false);
    UIPopup::ShowPopup("demo_popup_title", "demo_popup_message", true, 1.0f, 0.125f);
    EXPECT_EQ(popup->title->text(), "demo_popup_title");
}

// --- floating messages

class FloatingMessageTest : public UiTest {};

TEST_F(FloatingMessageTest, DriftsFadesAndGoes) {
    for (FloatingMessage::Direction direction :
         {FloatingMessage::Direction::DOWN, FloatingMessage::Direction::UP}) {
        dt::GameObject* object = dt::CreateUiObject("Message", nullptr);
        // The start position is not kept: x ends at 0 and y is measured from 0, not from 40.
        object->transform()->SetLocalPosition(dt::Vec3(30.0f, 40.0f, 0.0f));
        auto* message = object->AddComponent<FloatingMessage>();
        message->direction = direction;
        message->maxLifeTime = 1.0f;
        // Halfway through its life the message has covered 25 of its 100 units and lost a quarter
        // of its opacity. Both fit the square of the elapsed share, 0.5 x 0.5 = 0.25.
        Seconds(0.5);
        // The first frame call comes after the start in the same frame.
        const float sign = direction == FloatingMessage::Direction::UP ? 1.0f : -1.0f;
        EXPECT_NEAR(object->transform()->localPosition().y, sign * 25.0f, 0.5f);
        EXPECT_EQ(object->transform()->localPosition().x, 0.0f);
        EXPECT_NEAR(object->GetComponent<dt::CanvasGroup>()->alpha, 0.75f, 0.01f);
        // A Ref turns false when its object is destroyed; the plain pointer must not be used after
        // that.
        const dt::Ref<dt::GameObject> ref(object);
        Seconds(0.5);
        Frames(2);
        EXPECT_FALSE(ref) << "destroyed after its life";
    }
}

// Records where its object's message stands after the frame calls, as the
// interface draws it.
class PositionProbe : public dt::Component {
public:
    // Owned by the test, not by the probe. It must be set before the first frame, because
    // OnLateFrame uses it without a check.
    std::vector<float>* heights = nullptr;
    void OnLateFrame() override { heights->push_back(transform()->localPosition().y); }
};

TEST_F(FloatingMessageTest, DriftsWhilePausedAndALifeOfZeroEndsAtOnce) {
    dt::Time::SetTimeScale(0.0f);
    dt::GameObject* object = dt::CreateUiObject("Message", nullptr);
    object->AddComponent<FloatingMessage>()->maxLifeTime = 1.0f;
    const dt::Ref<dt::GameObject> ref(object);
    Seconds(0.5);
    EXPECT_NEAR(object->transform()->localPosition().y, -25.0f, 0.5f);
    EXPECT_NEAR(object->GetComponent<dt::CanvasGroup>()->alpha, 0.75f, 0.01f);
    Seconds(0.5);
    EXPECT_FALSE(ref) << "destroyed after its life of real time";

    dt::GameObject* brief = dt::CreateUiObject("Brief", nullptr);
    brief->AddComponent<FloatingMessage>()->maxLifeTime = 0.0f;
    std::vector<float> heights;
    brief->AddComponent<PositionProbe>()->heights = &heights;
    const dt::Ref<dt::GameObject> briefRef(brief);
    // With a life of zero the elapsed share would be 0 / 0, a NaN position. The message is instead
    // placed at the end of its path, 100 down in the default direction, and the probe sees it
    // there once before it is destroyed.
    Frames();
    EXPECT_FALSE(briefRef) << "a message without a life goes at once";
    ASSERT_EQ(heights.size(), 1u);
    EXPECT_EQ(heights[0], -100.0f) << "drawn where its life ends, not at NaN";
}

}  // namespace
}  // namespace ui_test
