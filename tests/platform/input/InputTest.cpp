/*
 * Checks how injected events become the state that game code reads: keys, touches, typed text and
 * controllers. Inject calls only queue an event; Frame() applies the queue at its start, and the
 * queries then answer for that frame. Edges and typed text last a single frame, so the number of
 * Frame() calls between an injection and a check is part of what is tested. The on-screen keyboard
 * flag is the exception and changes at once. Engine and input are shared by the whole process,
 * which is why the fixture resets both around each test.
 */
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "tests/platform/input/InputFixture.h"

namespace dt {
namespace {

using InputTest = test::InputFixture;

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

// Down and up are applied in the same frame, so both edges are set while the key already reads as
// not held. Code that polls only the held state would miss such a tap.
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

// An edge comes from a change of state, not from an event: an up without a down and a second down
// leave no trace. A number cast to Key may lie outside the known keys, and both injecting and
// asking have to put up with it.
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
        // Starts as true so that the check below also fails if OnFrame never ran.
        bool heldWhenInjected = true;
        void OnFrame() override {
            // Injects in the first frame only, so the press seen in the second frame can't come
            // from a later injection.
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

// The queue outlives the engine's reset: Left, queued before it, and Right, queued after it, are
// both applied by the one frame that follows. Without its hook in the new engine the input would
// stay deaf for good.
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

// --- touches

void ExpectTouch(const Touch& t, int finger, Vec2 position, Vec2 delta, TouchPhase phase) {
    // Exact comparison of positions is fine here, as the tests use small whole numbers, which
    // floats hold without rounding.
    EXPECT_EQ(t.fingerId, finger);
    EXPECT_EQ(t.position, position);
    EXPECT_EQ(t.deltaPosition, delta);
    EXPECT_EQ(t.phase, phase);
}

TEST_F(InputTest, TouchGoesThroughItsPhasesWithTheDeltaOfEachFrame) {
    Input::InjectTouchDown(0, {10, 20});
    EXPECT_EQ(Input::touchCount(), 0);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    ExpectTouch(Input::GetTouch(0), 0, {10, 20}, {0, 0}, TouchPhase::Began);

    Input::InjectTouchMove(0, {15, 20});
    // Moves within one frame are merged: the delta runs from the last frame's (10, 20) to (18,
    // 24), which is (8, 4), and not from the move in between, which would give (3, 4).
    Input::InjectTouchMove(0, {18, 24});
    Frame();
    ExpectTouch(Input::GetTouch(0), 0, {18, 24}, {8, 4}, TouchPhase::Moved);
    Frame();
    ExpectTouch(Input::GetTouch(0), 0, {18, 24}, {0, 0}, TouchPhase::Stationary);

    // The release carries a position of its own, so the last bit of the way, from (18, 24) to (20,
    // 24), arrives as the delta of the Ended frame. The touch stays listed for that frame and is
    // gone in the next.
    Input::InjectTouchUp(0, {20, 24});
    Frame();
    ExpectTouch(Input::GetTouch(0), 0, {20, 24}, {2, 0}, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TapsBetweenTwoFramesAreSeenWhole) {
    // A tap: Began, then Ended.
    Input::InjectTouchDown(0, {5, 5});
    // A touch has one phase per frame, so the release waits a frame although both events are
    // already queued. Its position waits with it: Began still shows (5, 5).
    Input::InjectTouchUp(0, {6, 5});
    Frame();
    ExpectTouch(Input::GetTouch(0), 0, {5, 5}, {0, 0}, TouchPhase::Began);
    Frame();
    ExpectTouch(Input::GetTouch(0), 0, {6, 5}, {1, 0}, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    // A double tap: the second one waits until the first has ended.
    Input::InjectTouchDown(0, {1, 1});
    Input::InjectTouchUp(0, {1, 1});
    Input::InjectTouchDown(0, {9, 9});
    Input::InjectTouchUp(0, {9, 9});
    const TouchPhase expected[] = {TouchPhase::Began, TouchPhase::Ended, TouchPhase::Began,
                                   TouchPhase::Ended};
    // Four events queued at once take four frames. Both taps belong to finger 0, so the count
    // stays at one and the second Began can't overtake the first Ended.
    for (TouchPhase phase : expected) {
        Frame();
        ASSERT_EQ(Input::touchCount(), 1);
        EXPECT_EQ(Input::GetTouch(0).phase, phase);
    }
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(9, 9));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, SeveralFingersKeepTheirOrderAndStrayEventsChangeNothing) {
    Input::InjectTouchMove(3, {1, 1});  // not down
    Input::InjectTouchUp(3, {1, 1});
    Input::InjectTouchDown(2, {10, 10});
    Input::InjectTouchDown(5, {50, 50});
    Input::InjectTouchDown(2, {99, 99});  // already down
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    // GetTouch takes a place in the list, not a finger: place 0 holds finger 2 and place 1 finger
    // 5, in the order they came down. The repeated down has not moved finger 2 to (99, 99).
    ExpectTouch(Input::GetTouch(0), 2, {10, 10}, {0, 0}, TouchPhase::Began);
    ExpectTouch(Input::GetTouch(1), 5, {50, 50}, {0, 0}, TouchPhase::Began);
    // A place outside the list gives a touch that has Ended, so a caller that didn't look at the
    // count first finds no active finger.
    EXPECT_EQ(Input::GetTouch(2).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(-1).phase, TouchPhase::Ended);

    Input::InjectTouchMove(5, {52, 50});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    ExpectTouch(Input::GetTouch(1), 5, {52, 50}, {2, 0}, TouchPhase::Moved);
}

TEST_F(InputTest, ReleaseAllLetsGoOfKeysAndTouches) {
    Input::InjectKeyDown(Key::W);
    Input::InjectTouchDown(0, {3, 3});
    Frame();
    // Queued like any other event. It leaves the usual release edge and Ended phase, so code
    // waiting for those isn't left hanging.
    Input::InjectReleaseAll();
    Frame();
    EXPECT_FALSE(Input::IsKeyHeld(Key::W));
    EXPECT_TRUE(Input::WasKeyReleased(Key::W));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

// --- typed text

TEST_F(InputTest, TypedTextLastsOneFrame) {
    Input::InjectText("Пр");
    // Pieces that arrive before the same frame are joined in the order they came.
    Input::InjectText("ивет");
    Frame();
    EXPECT_EQ(Input::typedText(), "Привет");
    Frame();
    EXPECT_EQ(Input::typedText(), "");
}

TEST_F(InputTest, InvalidUtf8IsDroppedWithAWarning) {
    struct Case {
        const char* name;
        std::string text;
        std::string kept;
    };
    // The first text is split in two because a hex escape runs on over every hex digit that
    // follows: "\x80b" would be one escape. Only the bad bytes go: C0 AF is a two-byte spelling of
    // the slash and is dropped, the plain slash after it stays. ED A0 80 would be U+D800, and F4
    // 90 80 80 would be U+110000, one past the last code point.
    const Case cases[] = {
        {"lone continuation byte",
         "a\x80"
         "b",
         "ab"},
        {"overlong slash", "\xC0\xAF/", "/"},
        {"surrogate", "x\xED\xA0\x80", "x"},
        {"cut short", "\xE2\x82", ""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80!", "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each text, so the count of one means one warning per injected text.
        LogCapture log;
        Input::InjectText(c.text);
        Frame();
        EXPECT_EQ(Input::typedText(), c.kept);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    }
    LogCapture log;
    // Valid sequences of three and four bytes pass untouched and log nothing.
    Input::InjectText("€ 😀");
    Frame();
    EXPECT_EQ(Input::typedText(), "€ 😀");
    EXPECT_TRUE(log.Lines().empty());
}

// --- controllers

TEST_F(InputTest, ControllersTakeTheLowestFreeSlot) {
    Input::InjectControllerAxis(70, ControllerAxis::LeftX, -0.5f);  // connects device 70
    Input::InjectControllerConnected(71);
    Frame();
    EXPECT_EQ(Input::controllerCount(), 2);
    EXPECT_FLOAT_EQ(Input::controllerAxis(0, ControllerAxis::LeftX), -0.5f);
    EXPECT_TRUE(Input::isControllerConnected(1));

    // Unplugging leaves a gap and doesn't move the others up: device 71 keeps slot 1, and device
    // 72 then takes the free slot 0.
    Input::InjectControllerDisconnected(70);
    Frame();
    EXPECT_FALSE(Input::isControllerConnected(0));
    EXPECT_EQ(Input::controllerAxis(0, ControllerAxis::LeftX), 0.0f);
    Input::InjectControllerConnected(72);
    Frame();
    EXPECT_TRUE(Input::isControllerConnected(0));
    EXPECT_EQ(Input::controllerAxis(0, ControllerAxis::LeftX), 0.0f);  // a fresh controller
    EXPECT_EQ(Input::controllerCount(), 2);
    EXPECT_FALSE(Input::isControllerConnected(Input::kMaxControllers));
}

TEST_F(InputTest, ControllerSlotsRunOutWithALogLine) {
    for (int id = 0; id < Input::kMaxControllers; ++id) Input::InjectControllerConnected(id);
    LogCapture log;
    // Any event from an unknown device asks for a slot, not only a connection. With all of them
    // taken the event is dropped and logged.
    Input::InjectControllerButton(99, ControllerButton::South, true);
    Frame();
    EXPECT_EQ(Input::controllerCount(), Input::kMaxControllers);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(InputTest, ControllerValuesAreClampedAndButtonsHaveEdges) {
    Input::InjectControllerAxis(1, ControllerAxis::RightY, 3.0f);
    Input::InjectControllerAxis(1, ControllerAxis::LeftTrigger, -0.4f);
    // NaN needs care of its own: it compares false with both bounds, so a plain clamp could let it
    // through. It has to read as a centred 0.
    Input::InjectControllerAxis(1, ControllerAxis::RightTrigger, std::nanf(""));
    Input::InjectControllerButton(1, ControllerButton::Start, true);
    Frame();
    EXPECT_EQ(Input::controllerAxis(0, ControllerAxis::RightY), 1.0f);
    EXPECT_EQ(Input::controllerAxis(0, ControllerAxis::LeftTrigger), 0.0f);
    EXPECT_EQ(Input::controllerAxis(0, ControllerAxis::RightTrigger), 0.0f);
    // Events name the device, here 1, while queries name the slot, here 0.
    EXPECT_TRUE(Input::WasControllerButtonPressed(0, ControllerButton::Start));
    EXPECT_TRUE(Input::IsControllerButtonHeld(0, ControllerButton::Start));
    Frame();
    EXPECT_FALSE(Input::WasControllerButtonPressed(0, ControllerButton::Start));
    EXPECT_TRUE(Input::IsControllerButtonHeld(0, ControllerButton::Start));
    Input::InjectControllerButton(1, ControllerButton::Start, false);
    Frame();
    EXPECT_FALSE(Input::IsControllerButtonHeld(0, ControllerButton::Start));
}

}  // namespace
}  // namespace dt
