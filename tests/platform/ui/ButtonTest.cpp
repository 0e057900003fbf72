/*
 * Checks that pressing a button runs its listeners only while it is interactable, enabled and on
 * an active object, and that listeners can be removed or replaced. The fixture builds one button
 * whose first listener raises a shared counter, and the tests read that counter to see whether
 * this listener still runs.
 */
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {
namespace {

class ButtonTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        object = GameObject::Create("Button");
        button = object->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
    }
    GameObject* object = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, PressInvokesListenersOnlyWhenItCanBeUsed) {
    struct Case {
        const char* name;
        bool interactable, enabled, active;
        int clicks;
    };
    const Case cases[] = {
        {"usable", true, true, true, 1},
        {"not interactable", false, true, true, 0},
        {"disabled", true, false, true, 0},
        {"object inactive", true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter and all three states are set afresh in each round, so no case inherits from
        // the one before.
        clicks = 0;
        button->interactable = c.interactable;
        button->SetEnabled(c.enabled);
        object->SetActive(c.active);
        button->Press();
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(ButtonTest, RemoveAllListenersSilencesTheButton) {
    int other = 0;
    button->onClick.AddListener([&other] { ++other; });
    button->Press();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(other, 1);
    button->onClick.RemoveAllListeners();
    button->Press();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(other, 1);
}

TEST_F(ButtonTest, SetClickListenerReplacesTheOthers) {
    int replaced = 0;
    button->SetClickListener([&replaced] { ++replaced; });
    button->Press();
    button->onClick.Invoke();  // invoking directly skips the checks of Press
    button->interactable = false;
    button->Press();
    EXPECT_EQ(clicks, 0);
    // One from the first Press and one from Invoke; the last Press comes after interactable is
    // cleared and adds none.
    EXPECT_EQ(replaced, 2);
}

}  // namespace
}  // namespace dt::test
