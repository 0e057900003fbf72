#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace dt {
namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().ResetForTests();
        Input::ResetForTests();
    }
    void TearDown() override {
        Input::ResetForTests();
        Engine::Instance().ResetForTests();
    }
    static void Frame() { Engine::Instance().Frame(1.0f / 60.0f); }
};

TEST_F(InputTest, EdgesLastOneFrameAndHeldLastsUntilRelease) {
    Input::InjectKeyDown(Key::Q);
    EXPECT_FALSE(Input::IsKeyHeld(Key::Q));  // applied at the start of the next frame
    Frame();
    EXPECT_TRUE(Input::IsKeyHeld(Key::Q));
    EXPECT_TRUE(Input::WasKeyPressed(Key::Q));
    EXPECT_FALSE(Input::WasKeyPressed(Key::E));
    Frame();
    EXPECT_TRUE(Input::IsKeyHeld(Key::Q));
    EXPECT_FALSE(Input::WasKeyPressed(Key::Q));
    Input::InjectKeyUp(Key::Q);
    Frame();
    EXPECT_FALSE(Input::IsKeyHeld(Key::Q));
    EXPECT_TRUE(Input::WasKeyReleased(Key::Q));
    Frame();
    EXPECT_FALSE(Input::WasKeyReleased(Key::Q));
}

TEST_F(InputTest, TapBetweenTwoFramesIsNotLost) {
    Input::InjectKeyDown(Key::Escape);
    Input::InjectKeyUp(Key::Escape);
    Frame();
    EXPECT_TRUE(Input::WasKeyPressed(Key::Escape));
    EXPECT_TRUE(Input::BackKeyReleased());
    EXPECT_FALSE(Input::IsKeyHeld(Key::Escape));
    Frame();
    EXPECT_FALSE(Input::BackKeyReleased());
}

TEST_F(InputTest, RepeatedEventsAndOutOfRangeKeysChangeNothing) {
    Input::InjectKeyUp(Key::Space);  // not held: no release edge
    Input::InjectKeyDown(Key::Space);
    Input::InjectKeyDown(Key::Space);  // auto-repeat
    Input::InjectKeyDown(static_cast<Key>(250));
    Frame();
    EXPECT_TRUE(Input::IsKeyHeld(Key::Space));
    EXPECT_FALSE(Input::WasKeyReleased(Key::Space));
    EXPECT_FALSE(Input::IsKeyHeld(static_cast<Key>(250)));
}

TEST_F(InputTest, KeyInjectedDuringAFrameCountsFromTheNextFrame) {
    struct Injector : Component {
        bool heldWhenInjected = true;
        void OnFrame() override {
            if (Time::frameCount() != 1) return;
            Input::InjectKeyDown(Key::Enter);
            heldWhenInjected = Input::IsKeyHeld(Key::Enter);
        }
    };
    auto* injector = GameObject::Create("Scenario")->AddComponent<Injector>();
    Frame();
    EXPECT_FALSE(injector->heldWhenInjected);
    EXPECT_FALSE(Input::IsKeyHeld(Key::Enter));
    Frame();
    EXPECT_TRUE(Input::WasKeyPressed(Key::Enter));
}

TEST_F(InputTest, FrameHookIsRegisteredAgainAfterAnEngineReset) {
    Input::InjectKeyDown(Key::Left);
    Engine::Instance().ResetForTests();  // forgets every system
    Input::InjectKeyDown(Key::Right);
    Frame();
    EXPECT_TRUE(Input::IsKeyHeld(Key::Left));
    EXPECT_TRUE(Input::IsKeyHeld(Key::Right));
}

TEST_F(InputTest, OnScreenKeyboardIsHiddenUntilSet) {
    EXPECT_FALSE(Input::IsOnScreenKeyboardVisible());
    Input::SetOnScreenKeyboardVisible(true);
    EXPECT_TRUE(Input::IsOnScreenKeyboardVisible());
    Input::ResetForTests();
    EXPECT_FALSE(Input::IsOnScreenKeyboardVisible());
}

}  // namespace
}  // namespace dt
