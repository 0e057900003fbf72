#pragma once
// Input: what the player presses, as data. Whoever produces input (the
// window's event loop through FeedSdlEvent in SdlInput.h, a scenario file, a
// test) injects events; the game reads the state through the static queries.
//
// Sections: keys, touches, typed text, game controllers, the on-screen
// keyboard, injection.
//
// Frame edges: injected events are queued and applied, in the order they were
// injected, at the start of the next engine frame by an EngineSystem hook that
// Input registers whenever an event is injected (so an engine reset does not
// lose it). Edges ("pressed", "released", a touch's Began and Ended, typed
// text) then hold for exactly that frame.
//   - A key pressed and released between two frames reads as both pressed and
//     released in the frame that follows, and not held.
//   - A touch that goes down and up between two frames reads as Began in the
//     frame that follows and as Ended in the frame after, so a tap is never
//     lost; its later events wait with it.
//
// Touches: the mouse is touch 0 (left button). Positions are in pixels of the
// window's drawable area, origin at the top left, x to the right, y down; a
// touch's delta is how far it moved since the previous frame. The touch
// interface reads positions, deltas and phases; names here are kept stable.
//
// Limits: main thread only; one mouse pointer (no pinch or pan gestures yet);
// at most kMaxControllers controllers. The state is process-wide;
// ResetForTests clears it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Math.h"

namespace dt {

// clang-format off
enum class Key : std::uint8_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Escape, Space, Enter, Tab, Backspace, LeftShift, RightShift, LeftControl, RightControl,
    Up, Down, Left, Right,
    Delete, Home, End,
    Count  // number of keys, not a key
};
// clang-format on

enum class TouchPhase : std::uint8_t {
    Began,       // went down in this frame
    Moved,       // moved in this frame
    Stationary,  // down, and did not move in this frame
    Ended,       // went up in this frame; gone in the next
};

struct Touch {
    int fingerId = 0;                // 0 is the mouse; injected touches use their own ids
    Vec2 position{0.0f, 0.0f};       // pixels, top-left origin, y down
    Vec2 deltaPosition{0.0f, 0.0f};  // moved since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

// Sticks: -1 left/up .. 1 right/down, as the device reports them; triggers
// 0 (released) .. 1 (fully pressed). No dead zone is applied.
enum class ControllerAxis : std::uint8_t {
    LeftX,
    LeftY,
    RightX,
    RightY,
    LeftTrigger,
    RightTrigger,
    Count  // number of axes, not an axis
};

// The face buttons are named by their place on the pad.
// clang-format off
enum class ControllerButton : std::uint8_t {
    South, East, West, North, Back, Guide, Start, LeftStick, RightStick,
    LeftShoulder, RightShoulder, DpadUp, DpadDown, DpadLeft, DpadRight,
    Count  // number of buttons, not a button
};
// clang-format on

class Input {
public:
    static constexpr int kMaxControllers = 4;

    // --- keys
    static bool IsKeyHeld(Key key);
    static bool WasKeyPressed(Key key);   // went down in this frame
    static bool WasKeyReleased(Key key);  // went up in this frame
    // The device's back key (Escape on a desktop) was released in this frame.
    static bool BackKeyReleased() { return WasKeyReleased(Key::Escape); }

    // --- touches, in the order they began; Ended ones count for their last frame
    static int touchCount();
    // An index outside [0, touchCount()) gives a default Touch with phase Ended.
    static Touch GetTouch(int index);

    // --- typed text: UTF-8 typed in this frame (for input fields), empty when none
    static const std::string& typedText();

    // --- game controllers, by slot 0..kMaxControllers-1 (a newly connected
    // controller takes the lowest free slot; an unplugged one frees it)
    static int controllerCount();
    static bool isControllerConnected(int slot);
    // 0 for an empty slot.
    static float controllerAxis(int slot, ControllerAxis axis);
    static bool IsControllerButtonHeld(int slot, ControllerButton button);
    static bool WasControllerButtonPressed(int slot, ControllerButton button);  // in this frame

    // --- on-screen keyboard: false on a desktop; set by the platform (or a test) while one shows
    static bool IsOnScreenKeyboardVisible();
    // Takes effect at once.
    static void SetOnScreenKeyboardVisible(bool visible);

    // --- injection, queued for the start of the next frame
    // A key that is already down (or up) when its event is applied stays as it is.
    static void InjectKeyDown(Key key);
    static void InjectKeyUp(Key key);
    // A down for a finger that is already down, and a move or up for one that
    // is not, change nothing.
    static void InjectTouchDown(int fingerId, Vec2 position);
    static void InjectTouchMove(int fingerId, Vec2 position);
    static void InjectTouchUp(int fingerId, Vec2 position);
    // Invalid UTF-8 sequences are dropped, with a warning.
    static void InjectText(std::string_view utf8);
    // `deviceId` names a controller to the producer (SDL's instance id); the
    // game sees slots. Events of a device not connected connect it first.
    static void InjectControllerConnected(int deviceId);
    static void InjectControllerDisconnected(int deviceId);
    // Stick values outside [-1, 1] and trigger values outside [0, 1] are
    // clamped; NaN counts as 0.
    static void InjectControllerAxis(int deviceId, ControllerAxis axis, float value);
    static void InjectControllerButton(int deviceId, ControllerButton button, bool down);
    // Releases every held key, touch and controller button (the window lost
    // focus, so their release events will not come).
    static void InjectReleaseAll();

    // Forgets keys, touches, text, controllers, queued events and the
    // on-screen keyboard. Only for tests.
    static void ResetForTests();
};

}  // namespace dt
