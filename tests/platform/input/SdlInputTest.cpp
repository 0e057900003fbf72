// SDL events as the window's loop hands them over, filled in by hand: no
// window and no SDL start-up needed.
#include "platform/input/SdlInput.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "tests/platform/input/InputFixture.h"

namespace dt {
namespace {

// Builds single SDL events and gives them to FeedSdlEvent, which passes them on as injected input;
// as with any injection, a Frame() is needed before the result can be read.
class SdlInputTest : public test::InputFixture {
protected:
    static void Button(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        FeedSdlEvent(e);
    }
    // The state of a motion event is the mask of buttons held during it, so 0 means the mouse is
    // only hovering.
    static void Motion(Uint32 buttons, int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.state = buttons;
        e.motion.x = x;
        e.motion.y = y;
        FeedSdlEvent(e);
    }
    // A repeat other than 0 marks a key-down that the system made up because the key was kept
    // pressed.
    static void KeyEvent(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.repeat = repeat;
        FeedSdlEvent(e);
    }
};

TEST_F(SdlInputTest, LeftMouseButtonIsTheTouch) {
    Motion(0, 40, 40);  // hovering moves nothing
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 40, 40);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(100, 200));

    Motion(SDL_BUTTON_LMASK, 110, 195);
    // The two motions add up to one delta: from (100, 200) to (130, 190) is (30, -10). The y axis
    // keeps SDL's direction, growing downwards.
    Motion(SDL_BUTTON_LMASK, 130, 190);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(30, -10));
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

    // Releasing another button during a drag must not end the touch. If it did, the touch would
    // end at (0, 0) with a delta of (-130, -190), and not at (131, 190) with (1, 0).
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, 0);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 131, 190);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(1, 0));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(SdlInputTest, KeysWithoutRepeatsAndEscapeAsTheBackKey) {
    KeyEvent(SDL_KEYDOWN, SDLK_q);
    KeyEvent(SDL_KEYDOWN, SDLK_7);
    KeyEvent(SDL_KEYDOWN, SDLK_F13);  // not a game key
    Frame();
    EXPECT_TRUE(Input::WasKeyPressed(Key::Q));
    EXPECT_TRUE(Input::IsKeyHeld(Key::Alpha7));

    KeyEvent(SDL_KEYUP, SDLK_q);
    // Comes after the release within the same frame on purpose: taken for a real press, it would
    // leave Q held with no release to follow.
    KeyEvent(SDL_KEYDOWN, SDLK_q, 1);  // auto-repeat after the release: ignored
    Frame();
    EXPECT_TRUE(Input::WasKeyReleased(Key::Q));
    EXPECT_FALSE(Input::IsKeyHeld(Key::Q));

    KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE);
    KeyEvent(SDL_KEYUP, SDLK_ESCAPE);
    Frame();
    EXPECT_TRUE(Input::BackKeyReleased());
}

TEST_F(SdlInputTest, TextInputIsTheTypedText) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The copy brings its terminator along, so the text ends well before the array does.
    std::strcpy(e.text.text, "Straße ");
    FeedSdlEvent(e);
    // A full array with no terminator is read up to its end.
    std::memset(e.text.text, 'z', sizeof e.text.text);
    // The same event is filled again before any frame has run, so the first text must have been
    // copied when it was fed. The result below holds both, in order.
    FeedSdlEvent(e);
    Frame();
    EXPECT_EQ(Input::typedText(), "Straße " + std::string(sizeof e.text.text, 'z'));
}

TEST_F(SdlInputTest, ControllerAxesButtonsAndUnplugging) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 3;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    // The lowest 16-bit value has no positive twin: divided by 32767 it would come out just below
    // -1, yet the axis has to read -1.
    e.caxis.value = -32768;
    FeedSdlEvent(e);
    e.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // About half of 32767; the quotient is 0.500015 and not quite 0.5, hence the tolerance in the
    // check.
    e.caxis.value = 16384;
    FeedSdlEvent(e);
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.which = 3;
    // SDL names the face buttons by letter, the input by place: Y is the upper one, North.
    b.cbutton.button = SDL_CONTROLLER_BUTTON_Y;
    FeedSdlEvent(b);
    Frame();
    ASSERT_TRUE(Input::isControllerConnected(0));
    EXPECT_FLOAT_EQ(Input::controllerAxis(0, ControllerAxis::LeftX), -1.0f);
    EXPECT_NEAR(Input::controllerAxis(0, ControllerAxis::RightTrigger), 0.5f, 1e-4f);
    EXPECT_TRUE(Input::WasControllerButtonPressed(0, ControllerButton::North));

    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 3;
    FeedSdlEvent(removed);
    Frame();
    EXPECT_EQ(Input::controllerCount(), 0);
}

// A controller plugged in through SDL itself (a virtual one): opened on its
// arrival, read through its axis events, let go when unplugged.
TEST_F(SdlInputTest, ControllerPluggedInThroughSdl) {
    // A machine where SDL can't start its controller part skips the test, since that says nothing
    // about the code under test.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
    // Does the work of the window's loop: has SDL look at its devices, then feeds everything
    // waiting in its queue.
    const auto pump = [] {
        SDL_GameControllerUpdate();
        for (SDL_Event e; SDL_PollEvent(&e);) FeedSdlEvent(e);
    };
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    pump();
    Frame();
    ASSERT_EQ(Input::controllerCount(), 1);

    // The attach call returns a device index, while open joysticks are found by instance id, so
    // one is turned into the other. SDL finds only joysticks that are open, so a result here shows
    // that the arrival event has opened it.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(joystick, nullptr);
    // Sets only the virtual device's state; the axis event appears when the next pump updates SDL.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    pump();
    Frame();
    EXPECT_FLOAT_EQ(Input::controllerAxis(0, ControllerAxis::LeftY), 1.0f);

    SDL_JoystickDetachVirtual(device);
    pump();
    Frame();
    EXPECT_EQ(Input::controllerCount(), 0);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Once the focus is gone, the key-up and button-up go to another window. Without a release of
// everything, W would stay held and the touch would stay down after the player comes back.
TEST_F(SdlInputTest, LosingFocusReleasesWhatIsHeld) {
    KeyEvent(SDL_KEYDOWN, SDLK_w);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1);
    Frame();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    FeedSdlEvent(e);
    Frame();
    EXPECT_FALSE(Input::IsKeyHeld(Key::W));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

}  // namespace
}  // namespace dt
