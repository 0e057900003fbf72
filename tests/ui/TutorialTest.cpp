/*
 * Runs the tutorial overlay through real scene objects and checks which stage or page is current,
 * what the overlay shows and what the preferences keep. The fixture lays a screen canvas under a
 * tutorial layer. A test then builds a tutorial with its stages and popups, runs a frame, starts
 * it and presses buttons directly. Highlighted controls are looked up as copies under the overlay,
 * so a press goes from the copy to the control and on to the stage. Frames are run where the
 * outcome depends on start-up, copying or delayed destruction. Later tests cover the page
 * tutorial, which also holds back the back key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/SceneUi.h"
#include "tests/ui/UiFixture.h"
#include "ui/BackButton.h"
#include "ui/GUIGroup.h"
#include "ui/Tutorial.h"

using namespace drivetown;

namespace ui_test {

namespace {

// A scene with the tutorial overlay on a canvas of its own, a screen of
// controls under it, and tutorials built on demand.
class TutorialTest : public UiTest {
protected:
    void SetUp() override {
        // The base reset has to come first: objects created before it would belong to the scene
        // that it clears.
        UiTest::SetUp();
        dt::Canvas* screen = scene_ui::CreateCanvas("Screen", 0);
        screen_ = screen->transform();
        dt::Canvas* layer = scene_ui::CreateCanvas("Tutorial layer", 5);
        dt::GameObject* dim = scene_ui::Fill("Overlay", layer->transform());
        dim->AddComponent<dt::Image>()->color = dt::Vec4(0.0f, 0.0f, 0.0f, 0.6f);
        auto* group = dim->AddComponent<GUIGroup>();
        // Without a fade the tests can check IsShown after a single frame instead of waiting for
        // an animation.
        group->fade = false;
        dim->SetActive(false);
        canvas_ = layer->gameObject()->AddComponent<TutorialCanvas>();
        canvas_->overlay = group;
        // Popups become siblings of the overlay, not children. They outlive the tutorial as
        // inactive objects, so under the overlay they would spoil the check that its child count
        // returns to 0.
        popupParent_ = layer->transform();
    }

    // Without a parent the control goes on the screen canvas below the tutorial layer. Its name
    // matters: StandIn finds the overlay's copy of a control by that same name.
    dt::Button* Control(const std::string& name, float x, float y, dt::Transform* parent = nullptr) {
        dt::GameObject* object = scene_ui::Place(name, parent ? parent : screen_, x, y, 120.0f, 50.0f);
        return scene_ui::AddButton(object, name, 20.0f);
    }

    // A popup (inactive until its stage shows it) holding one button.
    dt::GameObject* Popup(const std::string& name, dt::Button** button = nullptr) {
        dt::GameObject* popup = scene_ui::Place(name, popupParent_, 400.0f, 500.0f, 400.0f, 150.0f);
        dt::Button* b = Control(name + " button", 10.0f, 10.0f, popup->transform());
        if (button) *button = b;
        popup->SetActive(false);
        return popup;
    }

    // The key names both the object and the preference, so a test can store 1 under it beforehand
    // or read it back afterwards. The tutorial comes without stages; tests add them with GuiStage
    // before the first frame runs.
    TutorialBehaviour* Tutorial(const std::string& key) {
        dt::GameObject* object = dt::GameObject::Create("Tutorial " + key);
        auto* tutorial = object->AddComponent<TutorialBehaviour>();
        tutorial->prefsTag = key;
        return tutorial;
    }

    // The stage is a child object of the tutorial, and stages are played in the order they are
    // created here. What completes a stage is left at its defaults, so callers set those flags on
    // the returned stage before starting the tutorial.
    TutorialStageGUI* GuiStage(TutorialBehaviour* tutorial, const std::string& name, dt::GameObject* popup,
                               dt::GameObject* highlight = nullptr) {
        dt::GameObject* object = dt::GameObject::Create(name, tutorial->gameObject()->transform());
        auto* stage = object->AddComponent<TutorialStageGUI>();
        stage->popupUI = popup;
        stage->highlightUI = highlight;
        return stage;
    }

    // The stand-in of a highlighted control: the overlay's button of that name.
    dt::Button* StandIn(const std::string& name) {
        // Inactive buttons are searched too, because a copy is hidden, not removed, while its
        // control is hidden. Copies already marked for destruction are skipped: they can linger
        // after a page change and carry the same name as the new one. Returns null when nothing
        // matches.
        for (dt::Button* b :
             canvas_->overlayTransform()->gameObject()->GetComponentsInChildren<dt::Button>(true))
            if (b->gameObject()->name() == name && !b->gameObject()->isDestroying()) return b;
        return nullptr;
    }

    // These point to objects owned by the scene and are good only until the next engine reset;
    // SetUp fills them anew for each test.
    dt::Transform* screen_ = nullptr;
    dt::Transform* popupParent_ = nullptr;
    TutorialCanvas* canvas_ = nullptr;
};

// Whether a tutorial needs to start, by what is stored and what it waits for.
TEST_F(TutorialTest, NeedToStartFollowsTheStoredKeysOfItselfItsDependencyAndItsChain) {
    struct Case {
        const char* what;
        bool seen, depended, dependencySeen, chained, hasPrevious, previousSeen, needs;
    };
    // The columns follow the fields above. In the sixth row the dependency is met but the previous
    // tutorial is unseen, and the answer is still no: the dependency and the chain both have to
    // allow the start.
    const Case cases[] = {
        {"fresh", false, false, false, false, false, false, true},
        {"seen", true, false, false, false, false, false, false},
        {"waiting for an unseen tutorial", false, true, false, false, false, false, false},
        {"its dependency seen", false, true, true, false, false, false, true},
        {"a chain without a previous tutorial", false, false, false, true, false, false, false},
        {"a chain whose previous is unseen, dependency met", false, true, true, true, true, false, false},
        {"a chain whose previous is seen", false, false, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        // Clears the keys stored by the row before, or a "this" or "other" marked as seen would
        // leak into the next case. No frame runs in this test, so NeedToStart is asked before any
        // tutorial has started by itself.
        dt::Prefs::Reset();
        TutorialBehaviour* before = Tutorial("before");
        TutorialBehaviour* tutorial = Tutorial("this");
        if (c.seen) dt::Prefs::SetInt("this", 1);
        tutorial->depended = c.depended;
        // The id is set in all rows, even where depended is false, which shows that the flag alone
        // decides whether the dependency counts: the fresh row needs to start although "other" is
        // unseen.
        tutorial->dependedTutorialId = "other";
        if (c.dependencySeen) dt::Prefs::SetInt("other", 1);
        tutorial->hyerarhycal = c.chained;
        if (c.hasPrevious) tutorial->SetPrevious(before);
        if (c.previousSeen) dt::Prefs::SetInt("before", 1);
        EXPECT_EQ(tutorial->NeedToStart(), c.needs) << c.what;
    }
    dt::Prefs::SetInt("other", 2);
    EXPECT_FALSE(TutorialBehaviour::IsTutorialViewed("other")) << "only 1 marks a tutorial seen";
}

// Two tutorials that both ask to run on start share one frame; the stored 1 is what keeps the
// first idle, with no current stage. The third is started by hand and has nothing to show.
TEST_F(TutorialTest, RunsOnStartOnlyWhenNotSeenAndCompletesWithoutStagesAtOnce) {
    dt::Prefs::SetInt("seen", 1);
    TutorialBehaviour* seen = Tutorial("seen");
    seen->runOnStart = true;
    GuiStage(seen, "Stage", Popup("Seen popup"));
    TutorialBehaviour* fresh = Tutorial("fresh");
    fresh->runOnStart = true;
    dt::GameObject* popup = Popup("Fresh popup");
    GuiStage(fresh, "Stage", popup);
    Frames();
    EXPECT_FALSE(seen->IsActive());
    EXPECT_EQ(seen->Current(), nullptr);
    EXPECT_TRUE(fresh->IsActive());
    EXPECT_EQ(fresh->currentStageIndex(), 0);
    EXPECT_TRUE(popup->activeSelf());
    EXPECT_TRUE(canvas_->overlay->IsShown());

    TutorialBehaviour* empty = Tutorial("empty");
    int completions = 0;
    empty->events.complete.AddListener([&] { ++completions; });
    Frames();
    EXPECT_EQ(empty->StagesCount(), 0);
    // With no stage to wait for, the tutorial ends inside this call: it is already inactive, has
    // raised complete once and has stored 1 without a further frame.
    empty->StartTutorial();
    EXPECT_FALSE(empty->IsActive());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(dt::Prefs::GetInt("empty", 0), 1);
}

// The popup's button moves the tutorial on, stage by stage, then the tutorial
// is stored as seen; the overlay's other buttons are off meanwhile.
TEST_F(TutorialTest, PopupButtonAdvancesStagesWhileTheOverlaysOtherButtonsAreOff) {
    TutorialBehaviour* tutorial = Tutorial("steps");
    dt::Button* next = nullptr;
    dt::GameObject* popup = Popup("Popup", &next);
    // The marker component is what a stage with completeButtonInPopup looks for among the popup's
    // buttons.
    next->gameObject()->AddComponent<TutorialButton>();
    dt::Button* shown = Control("Shown control", 100.0f, 100.0f);
    TutorialStageGUI* first = GuiStage(tutorial, "First", popup, shown->gameObject());
    first->completeButtonInPopup = true;
    // This reaches only buttons on the overlay, such as the copy of the shown control. The popup's
    // own button lies outside it and still has to work, as the press below proves.
    first->disablePopupButtons = true;
    TutorialStageGUI* second = GuiStage(tutorial, "Second", popup);
    second->completeButtonInPopup = true;
    Frames();
    tutorial->StartTutorial();
    Frames();
    ASSERT_EQ(tutorial->Current(), first);
    dt::Button* standIn = StandIn("Shown control");
    ASSERT_NE(standIn, nullptr);
    EXPECT_FALSE(standIn->IsInteractable()) << "disablePopupButtons turns the overlay's buttons off";

    // The press is handled at once, so the next stage is current without running a frame.
    next->Press();
    EXPECT_EQ(tutorial->Current(), second);
    EXPECT_TRUE(second->IsActive());
    EXPECT_FALSE(first->IsActive());
    // Both stages use the same popup. The first hides it on completion and the second shows it, so
    // hiding must come before showing or the second stage would run with no popup.
    EXPECT_TRUE(popup->activeSelf());
    next->Press();
    EXPECT_FALSE(tutorial->IsActive());
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_TRUE(tutorial->IsViewed());
    // Destroyed objects leave the hierarchy with the frame, so the child count is checked only
    // after one has run.
    Frames();
    EXPECT_FALSE(canvas_->overlay->IsShown());
    EXPECT_EQ(canvas_->overlayTransform()->childCount(), 0) << "the stand-ins are gone";
}

// A highlighted control that completes the stage (its stand-in carries the
// marker) keeps working when the stage turns the overlay's buttons off, and a
// press on the stand-in reaches the control itself.
TEST_F(TutorialTest, DisablingPopupButtonsLeavesTheButtonThatCompletesTheStage) {
    TutorialBehaviour* tutorial = Tutorial("get in");
    dt::Button* enter = Control("Enter", 600.0f, 200.0f);
    // Here the marker sits on the highlighted control itself, and completeButtonInPopup stays
    // unset, so the press that completes the stage comes from the screen and not from the popup.
    enter->gameObject()->AddComponent<TutorialButton>();
    int entered = 0;
    enter->onClick.AddListener([&] { ++entered; });
    dt::Button* other = Control("Other", 100.0f, 100.0f);
    TutorialStageGUI* stage = GuiStage(tutorial, "Get in", Popup("Popup"), enter->gameObject());
    stage->disablePopupButtons = true;
    // A second stage gives the tutorial somewhere to go: completion shows as index 1 instead of
    // ending the tutorial.
    GuiStage(tutorial, "Afterwards", Popup("Later"));
    Frames();
    tutorial->StartTutorial();
    // Puts an unmarked control on the overlay by hand, so the marked copy is not the only button
    // there when the stage turns buttons off.
    canvas_->ShowTutorialUI(other->gameObject());
    Frames();

    dt::Button* standIn = StandIn("Enter");
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(standIn->IsInteractable());
    // The copy lives on another canvas but has to cover exactly the same screen area, or the
    // player would press beside the control they see.
    EXPECT_EQ(standIn->gameObject()->GetComponent<dt::RectTransform>()->screenRect(),
              enter->gameObject()->GetComponent<dt::RectTransform>()->screenRect());
    standIn->Press();
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(tutorial->currentStageIndex(), 1) << "the stand-in completed the stage";
}

// Uses the canvas without any tutorial. The copy is brought up to date frame by frame, in its
// visibility as well as its label, so a text changed after copying still appears on the overlay.
TEST_F(TutorialTest, StandInShowsOnlyWhileItsControlShows) {
    dt::Button* control = Control("Map", 300.0f, 300.0f);
    canvas_->ShowTutorialUI(control->gameObject());
    Frames();
    ASSERT_NE(StandIn("Map"), nullptr);
    EXPECT_TRUE(StandIn("Map")->gameObject()->activeSelf());
    control->gameObject()->SetActive(false);
    Frames();
    // The copy is still found here, only inactive, because StandIn searches inactive buttons as
    // well.
    EXPECT_FALSE(StandIn("Map")->gameObject()->activeSelf());
    control->gameObject()->SetActive(true);
    control->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>()->SetText("Karte");
    Frames();
    EXPECT_TRUE(StandIn("Map")->gameObject()->activeSelf());
    EXPECT_EQ(StandIn("Map")->gameObject()->GetComponentInChildren<dt::Text>()->text(), "Karte");
}

// What a stage put on the buttons goes when it completes: a button used by two
// stages carries no listener of the first once it is over, and none at all at
// the end.
TEST_F(TutorialTest, StageListenersAreRemovedWhenTheStageCompletes) {
    TutorialBehaviour* tutorial = Tutorial("shared");
    dt::Button* next = nullptr;
    dt::GameObject* popup = Popup("Popup", &next);
    next->gameObject()->AddComponent<TutorialButton>();
    // The button may carry listeners of its own from its setup, so later counts are compared with
    // this number and not with zero.
    const int own = next->onClick.listenerCount();
    for (const char* name : {"One", "Two", "Three"})
        GuiStage(tutorial, name, popup)->completeButtonInPopup = true;
    Frames();
    tutorial->StartTutorial();
    // Three stages share the button but only the running one listens: one listener more, not
    // three.
    EXPECT_EQ(next->onClick.listenerCount(), own + 1);
    next->Press();
    EXPECT_EQ(next->onClick.listenerCount(), own + 1);
    // The second stage adds its listener while the first press is still being handled. It must not
    // hear that same press, or the index would be 2.
    EXPECT_EQ(tutorial->currentStageIndex(), 1) << "one press, one stage";
    next->Press();
    next->Press();
    EXPECT_FALSE(tutorial->IsActive());
    EXPECT_EQ(next->onClick.listenerCount(), own);
}

// Skipping in the first of two stages ends the whole tutorial, not just the stage, and stores it
// as seen like a completed one. Current() still returns a stage afterwards, but an inactive one.
TEST_F(TutorialTest, SkipEndsTheRunningTutorialAsSeen) {
    TutorialBehaviour* tutorial = Tutorial("skipped");
    dt::Button* next = nullptr;
    dt::GameObject* popup = Popup("Popup", &next);
    GuiStage(tutorial, "One", popup);
    GuiStage(tutorial, "Two", popup);
    Frames();
    tutorial->StartTutorial();
    tutorial->Skip();
    EXPECT_FALSE(tutorial->IsActive());
    EXPECT_TRUE(tutorial->IsViewed());
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_FALSE(tutorial->Current()->IsActive());
}

// --- the page tutorial

class PageTutorialTest : public TutorialTest {
protected:
    // Builds a page tutorial whose entries pair a "Next" control with a hidden page. All the
    // controls share one name and place, so StandIn("Next") gives the copy for the page that is
    // showing. The preference key is the same for each call, so two page tutorials in one test
    // share their seen state.
    TutorialController* Pages(int count) {
        dt::GameObject* object = dt::GameObject::Create("Pages");
        auto* pages = object->AddComponent<TutorialController>();
        pages->prefsTag = "pages";
        for (int i = 0; i < count; ++i) {
            dt::GameObject* page = scene_ui::Place("Page " + std::to_string(i), popupParent_, 0, 0, 100, 100);
            page->SetActive(false);
            pages->stages.push_back({dt::Ref<dt::GameObject>(Control("Next", 900.0f, 40.0f)->gameObject()),
                                     dt::Ref<dt::GameObject>(page)});
        }
        return pages;
    }
};

TEST_F(PageTutorialTest, BackKeyIsOffDuringThePagesAndOnAfterTheLast) {
    dt::GameObject* back = scene_ui::Place("Back", screen_, 0, 0, 50, 50);
    int presses = 0;
    scene_ui::AddButton(back, "Back")->onClick.AddListener([&] { ++presses; });
    // Ties the back key to the button on this object, so a handled Escape shows up as a press in
    // the counter.
    back->AddComponent<BackButton>();
    TutorialController* pages = Pages(2);
    Frames();
    pages->StartTutorial();
    Frames();
    EXPECT_TRUE(pages->stages[0].stageUI->activeSelf());
    // Down, a frame, up, a frame makes one complete key press. Without the release, the later key
    // down would not count as a new press.
    dt::Input::InjectKeyDown(dt::Key::Escape);
    Frames();
    dt::Input::InjectKeyUp(dt::Key::Escape);
    Frames();
    EXPECT_EQ(presses, 0) << "the back key does nothing during the pages";

    StandIn("Next")->Press();
    Frames();
    EXPECT_FALSE(pages->stages[0].stageUI->activeSelf());
    EXPECT_TRUE(pages->stages[1].stageUI->activeSelf());
    EXPECT_EQ(pages->currentStage, 1) << "one press, one page (the old stand-in is not listened to)";
    StandIn("Next")->Press();
    Frames();
    EXPECT_FALSE(pages->IsActive());
    EXPECT_TRUE(pages->IsViewed());
    // The flag is static and shared by the back buttons, which is why a tutorial that forgot to
    // restore it would silence the key everywhere.
    EXPECT_TRUE(BackButton::IsActive);
    dt::Input::InjectKeyDown(dt::Key::Escape);
    Frames();
    dt::Input::InjectKeyUp(dt::Key::Escape);
    Frames();
    EXPECT_EQ(presses, 1);
}

// Switched off in the middle (its screen closed, the scene left), the page
// tutorial gives the back key back.
TEST_F(PageTutorialTest, BackKeyComesBackWhenThePagesAreInterrupted) {
    TutorialController* pages = Pages(3);
    Frames();
    pages->StartTutorial();
    // Stops the test if the key was never turned off, since the checks below would then pass
    // without proving anything.
    ASSERT_FALSE(BackButton::IsActive);
    // Deactivation restores the key at once, with no frame in between.
    pages->gameObject()->SetActive(false);
    EXPECT_TRUE(BackButton::IsActive);
    EXPECT_FALSE(pages->IsViewed()) << "an interrupted tutorial is not seen";

    TutorialController* again = Pages(1);
    Frames();
    again->StartTutorial();
    // Destruction is delayed, so unlike the deactivation above it needs a frame before the flag
    // can be checked.
    dt::GameObject::Destroy(again->gameObject());
    Frames();
    EXPECT_TRUE(BackButton::IsActive);
}

}  // namespace

}  // namespace ui_test
