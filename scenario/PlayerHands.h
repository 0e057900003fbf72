#pragma once
// PlayerHands: the scenario player's fingers and keys. Everything goes
// through dt::Input as the window would feed it: touches at window pixels
// (top-left origin, y down) and keys. Each finger has its own id, so the
// stick, a drag, a tap and held controls can be down at once.
//
// Injected events take effect at the start of the next frame, so a tap is a
// finger down in one frame and up in the next.
//
// Limits: at most kHeldFingers controls held at once.
#include <array>
#include <string>
#include <string_view>

#include "platform/engine/Math.h"
#include "platform/input/Input.h"

namespace drivetown {

namespace scenario {

class PlayerHands {
public:
    static constexpr int kHeldFingers = 8;

    // --- the on-foot stick: a finger on it towards `direction` (x right, y
    // forward of the view) from the stick's centre `centre` of reach `reach`
    // pixels; a zero direction lifts it.
    void HoldStick(dt::Vec2 centre, float reach, dt::Vec2 direction);
    // --- the view: a finger dragged by `pixels` this frame over the upper
    // right of the screen (mostly sky, away from the controls); zero lifts it.
    void DragView(dt::Vec2 screen, dt::Vec2 pixels);
    // --- taps: down at `at`, then up where it went down.
    void TapDown(dt::Vec2 at);
    void TapUp();
    bool tapping() const { return tapDown_; }
    // --- a finger kept on a control until released (pedals, the horn); false when all fingers are busy.
    bool HoldAt(const std::string& control, dt::Vec2 at);
    // False when no finger holds that control.
    bool ReleaseAt(const std::string& control);
    bool holding(const std::string& control) const;
    // --- keys
    void KeyDown(dt::Key key);
    void KeyUp(dt::Key key);
    bool keyHeld(dt::Key key) const { return keys_[static_cast<std::size_t>(key)]; }
    // Sets a key held or not, injecting only a change.
    void SetKey(dt::Key key, bool down);

    // Lifts every finger and lets go of every key.
    void ReleaseAll();

    // Events injected so far; the runner lets one step touch the controls per frame.
    int injections() const { return injections_; }

    // A key pressed and let go within one frame (as a tap of it).
    void PressKey(dt::Key key);

    // --- typing: text typed on the keyboard this frame, as the window
    // hands it to the focused input field.
    void Type(std::string_view utf8);

private:
    void SendTouchDown(int finger, dt::Vec2 at);
    void SendTouchMove(int finger, dt::Vec2 at);
    void SendTouchUp(int finger, dt::Vec2 at);
    void SendKeyDown(dt::Key key);
    void SendKeyUp(dt::Key key);

    struct Held {
        std::string control;
        dt::Vec2 at{0.0f};
    };
    bool stickDown_ = false;
    dt::Vec2 stickAt_{0.0f};
    bool dragDown_ = false;
    dt::Vec2 dragAt_{0.0f};
    bool tapDown_ = false;
    dt::Vec2 tapAt_{0.0f};
    std::array<Held, kHeldFingers> held_{};
    std::array<bool, static_cast<std::size_t>(dt::Key::Count)> keys_{};
    int injections_ = 0;
};

}  // namespace scenario

}  // namespace drivetown
