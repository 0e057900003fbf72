/*
 * Covers three small widgets: the button that answers the back key, the text that animates its
 * dots, and the toggle row that remembers a choice. Back buttons share a static list ordered by
 * when they were enabled, and a key press goes to the last one. The toggle row reads its index
 * from the preferences when enabled and writes it back when disabled, so those tests switch it off
 * and on to make it save and load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "tests/ui/UiFixture.h"
#include "ui/BackButton.h"
#include "ui/DotAnimationText.h"
#include "ui/ToggleGroupSelection.h"

using namespace drivetown;

namespace ui_test {
namespace {

using Strings = std::vector<std::string>;

class BackButtonTest : public UiTest {
protected:
    dt::GameObject* MakeBackButton(const std::string& name) {
        dt::GameObject* object = dt::GameObject::Create(name);
        // The name is captured by value because the parameter is gone by the time a click comes.
        // The back key works through this Button's onClick, so the order of the presses ends up in
        // the list.
        object->AddComponent<dt::Button>()->onClick.AddListener([this, name] { pressed.push_back(name); });
        object->AddComponent<BackButton>();
        return object;
    }
    // The key goes down and up with a frame after each, so the press is seen once and the next
    // call counts as a new one.
    static void PressBack() {
        dt::Input::InjectKeyDown(dt::Key::Escape);
        Frames();
        dt::Input::InjectKeyUp(dt::Key::Escape);
        Frames();
    }
    Strings pressed;
};

TEST_F(BackButtonTest, TheLastEnabledButtonAnswersThenTheOneBefore) {
    dt::GameObject* first = MakeBackButton("first");
    dt::GameObject* second = MakeBackButton("second");
    PressBack();
    EXPECT_EQ(pressed, Strings{"second"});

    // Deactivating the object takes its button off the list, which leaves the first to answer.
    second->SetActive(false);
    PressBack();
    EXPECT_EQ(pressed, (Strings{"second", "first"}));

    // Enabled again, it goes to the end once.
    second->SetActive(true);
    // Off and on again moves the first button behind the second. The size check makes sure it was
    // moved and not entered twice.
    first->GetComponent<BackButton>()->SetEnabled(false);
    first->GetComponent<BackButton>()->SetEnabled(true);
    EXPECT_EQ(BackButton::backButtons.size(), 2u);
    PressBack();
    EXPECT_EQ(pressed, (Strings{"second", "first", "first"}));
}

TEST_F(BackButtonTest, NothingAnswersWhenInactiveOrEmpty) {
    // With no button in the list a press must be harmless.
    PressBack();
    MakeBackButton("only");
    BackButton::IsActive = false;
    PressBack();
    EXPECT_TRUE(pressed.empty());
    // IsActive is one switch for all back buttons; while it was off, the button stayed in the list
    // and only its answer was held back.
    BackButton::IsActive = true;
    PressBack();
    EXPECT_EQ(pressed, Strings{"only"});
}

TEST_F(BackButtonTest, AClickThatOpensAnotherScreenDoesNotPressItsButtonToo) {
    dt::GameObject* dialog = MakeBackButton("dialog");
    dialog->SetActive(false);
    // The menu's back button opens the dialog, whose back button then comes last.
    dt::GameObject* menu = dt::GameObject::Create("menu");
    menu->AddComponent<dt::Button>()->onClick.AddListener([&] {
        pressed.push_back("menu");
        dialog->SetActive(true);
    });
    menu->AddComponent<BackButton>();
    dt::GameObject* later = MakeBackButton("later");
    later->SetActive(false);
    // Enabled again, the menu's button is last in the list. Its click then activates the dialog,
    // whose button joins the list while the key press is still being handled; that same press must
    // not reach it, only the next one.
    menu->GetComponent<BackButton>()->SetEnabled(false);
    menu->GetComponent<BackButton>()->SetEnabled(true);
    PressBack();
    EXPECT_EQ(pressed, Strings{"menu"});
    PressBack();
    EXPECT_EQ(pressed, (Strings{"menu", "dialog"}));
}

class DotAnimationTest : public UiTest {};

TEST_F(DotAnimationTest, ShowsGrowingDotsAndStartsOver) {
    dt::GameObject* object = dt::GameObject::Create("Waiting");
    auto* text = object->AddComponent<dt::Text>();
    auto* dots = object->AddComponent<DotAnimationText>();
    dots->updateTime = 0.125f;
    dots->dots = 2;
    // The component was added with its default times, so the object is switched off and on to
    // start the animation over with the values set here.
    object->SetActive(false);
    object->SetActive(true);
    Strings shown{text->text()};
    for (int i = 0; i < 4; ++i) {
        Seconds(0.125);
        shown.push_back(text->text());
    }
    // Two dots give a round of three texts, the empty one included, so the third tick is back at
    // the empty text.
    EXPECT_EQ(shown, (Strings{"", ".", "..", "", "."}));
}

class ToggleGroupSelectionTest : public UiTest {
protected:
    // A selection over three toggles in a group, built as a scene builds it.
    ToggleGroupSelection* Build() {
        // The row is built inside a scene load so that the toggles, their group and the listeners
        // are in place when the selection starts. Its prefsTag is also set only after
        // AddComponent, so the stored choice has to be read later than that.
        dt::Engine::Instance().SetBuildList(
            {{"Menu", [this](dt::Scene&) {
                  dt::GameObject* row = dt::GameObject::Create("Row");
                  auto* group = row->AddComponent<dt::ToggleGroup>();
                  for (const char* name : {"a", "b", "c"}) {
                      auto* t = dt::GameObject::Create(name, row->transform())->AddComponent<dt::Toggle>();
                      t->SetGroup(group);
                      t->onValueChanged.AddListener(
                          [this, name](bool on) { events.push_back(std::string(name) + (on ? "+" : "-")); });
                  }
                  row->AddComponent<ToggleGroupSelection>()->prefsTag = "quality";
              }}});
        dt::Engine::Instance().LoadScene(0);
        return dt::GameObject::FindFirst<ToggleGroupSelection>();
    }
    std::vector<bool> States(const ToggleGroupSelection* s) {
        std::vector<bool> on;
        for (const auto& t : s->toggles) on.push_back(t->isOn());
        return on;
    }
    Strings events;
};

TEST_F(ToggleGroupSelectionTest, SwitchesOnTheStoredChoiceClampedToTheToggles) {
    struct Case {
        bool stored;
        int value;
        std::vector<bool> expected;
    };
    // With nothing stored the first toggle is chosen. Out of range values go to the nearest end: 7
    // becomes index 2 and -3 becomes index 0.
    for (const Case& c : {Case{false, 0, {true, false, false}}, Case{true, 1, {false, true, false}},
                          Case{true, 7, {false, false, true}}, Case{true, -3, {true, false, false}}}) {
        // SetUp runs once per test, not per case, so the scene and the preferences of the previous
        // case are cleared here.
        dt::Engine::Instance().ResetForTests();
        dt::Prefs::Reset();
        if (c.stored) dt::Prefs::SetInt("quality", c.value);
        ToggleGroupSelection* selection = Build();
        ASSERT_NE(selection, nullptr);
        ASSERT_EQ(selection->toggles.size(), 3u);
        EXPECT_EQ(States(selection), c.expected) << c.value;
    }
}

TEST_F(ToggleGroupSelectionTest, AnnouncesOffOnCreationAndStoresTheChoiceWhenDisabled) {
    ToggleGroupSelection* selection = Build();
    // The selection reports off for the three toggles first and only then switches on the chosen
    // one, so listeners hear of the whole row and not just of the winner.
    EXPECT_EQ(events, (Strings{"a-", "b-", "c-", "a+"}));
    selection->toggles[2]->Press();
    // Disabling is the moment of saving: the index of the toggle that is on, here 2, goes to the
    // preferences.
    selection->SetEnabled(false);
    EXPECT_EQ(dt::Prefs::GetInt("quality"), 2);

    // None on: the stored choice stays.
    for (const auto& t : selection->toggles) t->SetIsOn(false);
    // Written while the selection is disabled, so finding toggle 1 on afterwards shows that
    // enabling reads the store again.
    dt::Prefs::SetInt("quality", 1);
    selection->SetEnabled(true);
    EXPECT_EQ(States(selection), (std::vector<bool>{false, true, false}));
    for (const auto& t : selection->toggles) t->SetIsOn(false);
    // With no toggle on there is no index to save, and the 1 stored above must survive.
    selection->SetEnabled(false);
    EXPECT_EQ(dt::Prefs::GetInt("quality"), 1);
}

}  // namespace
}  // namespace ui_test
