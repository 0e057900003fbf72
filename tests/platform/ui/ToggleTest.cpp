/*
 * Checks how a toggle's value, its notifications and its group's one-on rule play together. Each
 * test builds toggles whose listeners append to one shared list in the fixture, so comparing that
 * list proves both which notifications were sent and in what order. The value is driven by code
 * with notice, by code without it and by a press, because the group and the usability flags treat
 * these differently. What destruction leaves behind is checked only after a frame has run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {
namespace {

class ToggleTest : public EngineTest {
protected:
    // A toggle that records its notifications as "<name>:on" / "<name>:off".
    Toggle* MakeToggle(const std::string& name) {
        Toggle* toggle = GameObject::Create(name)->AddComponent<Toggle>();
        toggle->onValueChanged.AddListener(
            [this, name](bool on) { events.push_back(name + (on ? ":on" : ":off")); });
        return toggle;
    }
    Strings events;
};

TEST_F(ToggleTest, SetIsOnNotifiesOnlyOnChange) {
    Toggle* t = MakeToggle("a");
    t->SetIsOn(true);
    t->SetIsOn(true);
    t->SetIsOn(false);
    EXPECT_EQ(events, (Strings{"a:on", "a:off"}));

    // The list still holds the two entries from above, so a size of 2 proves the silent change
    // added nothing.
    t->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(ToggleTest, NotifyValueChangedSendsTheCurrentValueChangedOrNot) {
    Toggle* t = MakeToggle("a");
    t->SetIsOnWithoutNotify(true);
    t->NotifyValueChanged();
    t->NotifyValueChanged();
    EXPECT_EQ(events, (Strings{"a:on", "a:on"}));
}

TEST_F(ToggleTest, PressFlipsOnlyWhenItCanBeUsed) {
    Toggle* t = MakeToggle("a");
    t->Press();
    EXPECT_TRUE(t->isOn());
    t->Press();
    EXPECT_FALSE(t->isOn());

    t->interactable = false;
    t->Press();
    EXPECT_FALSE(t->isOn());
    t->interactable = true;
    // The control is made usable again first, so the refusal below can only come from the inactive
    // object.
    t->gameObject()->SetActive(false);
    t->Press();
    EXPECT_FALSE(t->isOn());
    EXPECT_EQ(events, (Strings{"a:on", "a:off"}));
}

TEST_F(ToggleTest, GroupKeepsOneOnAndNotifiesTheOnesSwitchedOff) {
    auto* group = GameObject::Create("Group")->AddComponent<ToggleGroup>();
    Toggle* a = MakeToggle("a");
    Toggle* b = MakeToggle("b");
    a->SetGroup(group);
    b->SetGroup(group);

    a->SetIsOn(true);
    b->SetIsOn(true);
    EXPECT_FALSE(a->isOn());
    EXPECT_TRUE(b->isOn());
    // The order matters: the toggle that loses its place reports before the one that took it, so a
    // listener to "b:on" already finds "a" off.
    EXPECT_EQ(events, (Strings{"a:on", "a:off", "b:on"}));

    // Turning one on without its own notification still switches the other off, loudly.
    events.clear();
    a->SetIsOnWithoutNotify(true);
    EXPECT_EQ(events, (Strings{"b:off"}));
}

TEST_F(ToggleTest, AllowSwitchOffGovernsClicksButNotCode) {
    auto* group = GameObject::Create("Group")->AddComponent<ToggleGroup>();
    Toggle* a = MakeToggle("a");
    a->SetGroup(group);
    a->Press();
    // The first press switched it on. This one would leave the group with none on, so it is
    // refused.
    a->Press();
    EXPECT_TRUE(a->isOn());

    group->allowSwitchOff = true;
    a->Press();
    EXPECT_FALSE(a->isOn());

    // With the rule back in force, SetIsOn(false) still empties the group, where a press would
    // not.
    group->allowSwitchOff = false;
    a->SetIsOn(true);
    a->SetIsOn(false);
    EXPECT_FALSE(a->isOn());
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(ToggleTest, JoiningWhileOnSwitchesTheOthersOffAndLeavingFreesIt) {
    auto* group = GameObject::Create("Group")->AddComponent<ToggleGroup>();
    Toggle* a = MakeToggle("a");
    Toggle* b = MakeToggle("b");
    a->SetGroup(group);
    a->SetIsOn(true);
    // Not a member yet, so both are on at this point and joining has a conflict to settle in
    // favour of the newcomer.
    b->SetIsOn(true);
    b->SetGroup(group);
    EXPECT_FALSE(a->isOn());

    b->SetGroup(nullptr);
    // Had "b" still been bound to the group, this would have switched it off.
    a->SetIsOn(true);
    EXPECT_TRUE(b->isOn());
    EXPECT_EQ(group->toggles(), (std::vector<Toggle*>{a}));
}

TEST_F(ToggleTest, DestroyedMembersAndGroupsAreForgotten) {
    auto* group = GameObject::Create("Group")->AddComponent<ToggleGroup>();
    Toggle* a = MakeToggle("a");
    Toggle* b = MakeToggle("b");
    a->SetGroup(group);
    b->SetGroup(group);
    GameObject::Destroy(b->gameObject());
    Frames();
    EXPECT_EQ(group->toggles(), (std::vector<Toggle*>{a}));

    GameObject::Destroy(group->gameObject());
    Frames();
    EXPECT_EQ(a->group(), nullptr);
    a->SetIsOn(true);
    EXPECT_TRUE(a->isOn());
}

TEST_F(ToggleTest, SetAllTogglesOff) {
    auto* group = GameObject::Create("Group")->AddComponent<ToggleGroup>();
    Toggle* a = MakeToggle("a");
    a->SetGroup(group);
    a->SetIsOn(true);
    group->SetAllTogglesOff();
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_EQ(events, (Strings{"a:on", "a:off"}));
}

}  // namespace
}  // namespace dt::test
