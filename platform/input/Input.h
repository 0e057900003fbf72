#pragma once
// Input: the state of the keys and the on-screen keyboard, as data. Whoever
// produces input (the window's event loop, a scenario file, a test) injects
// key events; the game reads the state.
//
// Frame edges: injected events are queued and applied at the start of the
// next engine frame, by an EngineSystem hook that Input registers whenever an
// event is injected (so an engine reset does not lose it). "Pressed" and
// "released" then hold for exactly that frame; a key pressed and released
// between two frames reads as both pressed and released in the frame that
// follows, and not held.
//
// Limits: main thread only; touches and drags are not tracked yet. The state is
// process-wide; ResetForTests clears it.
#include <cstdint>

namespace dt {

// clang-format off
enum class Key : std::uint8_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Escape, Space, Enter, Tab, Backspace, LeftShift, RightShift, LeftControl, RightControl,
    Up, Down, Left, Right,
    Count  // number of keys, not a key
};
// clang-format on

class Input {
public:
    static bool IsKeyHeld(Key key);
    static bool WasKeyPressed(Key key);   // went down in this frame
    static bool WasKeyReleased(Key key);  // went up in this frame
    // The device's back key (Escape on a desktop) was released in this frame.
    static bool BackKeyReleased() { return WasKeyReleased(Key::Escape); }
    // False on a desktop; set by the platform (or a test) while one shows.
    static bool IsOnScreenKeyboardVisible();

    // Queued for the start of the next frame. A key that is already down (or
    // up) when its event is applied stays as it is.
    static void InjectKeyDown(Key key);
    static void InjectKeyUp(Key key);
    // Takes effect at once.
    static void SetOnScreenKeyboardVisible(bool visible);

    // Forgets keys, queued events and the on-screen keyboard. Only for tests.
    static void ResetForTests();
};

}  // namespace dt
