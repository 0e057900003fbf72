/*
 * Turns requests for the stick, a view drag, a tap, held controls and keys into injected dt::Input
 * events. It remembers what is down, so a repeated request does not send a second down or up. The
 * Send methods and Type count what they inject in injections_, which the runner compares to end a
 * frame's steps once something was sent.
 */
#include "scenario/PlayerHands.h"

#include <cmath>

namespace drivetown {

namespace scenario {
namespace {

// Finger ids; the mouse is finger 0.
constexpr int kStickFinger = 3;
constexpr int kDragFinger = 4;
constexpr int kTapFinger = 5;
constexpr int kFirstHeldFinger = 6;

}  // namespace

void PlayerHands::SendTouchDown(int finger, dt::Vec2 at) {
    ++injections_;
    dt::Input::InjectTouchDown(finger, at);
}

void PlayerHands::SendTouchMove(int finger, dt::Vec2 at) {
    ++injections_;
    dt::Input::InjectTouchMove(finger, at);
}

void PlayerHands::SendTouchUp(int finger, dt::Vec2 at) {
    ++injections_;
    dt::Input::InjectTouchUp(finger, at);
}

void PlayerHands::SendKeyDown(dt::Key key) {
    ++injections_;
    dt::Input::InjectKeyDown(key);
}

void PlayerHands::SendKeyUp(dt::Key key) {
    ++injections_;
    dt::Input::InjectKeyUp(key);
}

// The direction is normalised, so its angle counts and its length does not; the finger lands
// `reach` pixels from the centre. With centre (200, 800), reach 60 and direction (0, 5) it goes to
// (200, 740), up the window.
void PlayerHands::HoldStick(dt::Vec2 centre, float reach, dt::Vec2 direction) {
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (length < 1e-4f) {
        if (stickDown_) SendTouchUp(kStickFinger, stickAt_);
        stickDown_ = false;
        return;
    }
    // Screen y grows downwards.
    const dt::Vec2 at(centre.x + direction.x / length * reach, centre.y - direction.y / length * reach);
    if (!stickDown_) {
        // Down at the centre first, so the finger starts inside the stick.
        SendTouchDown(kStickFinger, centre);
        stickDown_ = true;
    }
    SendTouchMove(kStickFinger, at);
    stickAt_ = at;
}

// The call that puts the finger down does not apply `pixels`; the moves start with the next call.
// On a 1000 x 500 screen the finger stays within x 500 to 880 and y 50 to 225, and starts again at
// (690, 135).
void PlayerHands::DragView(dt::Vec2 screen, dt::Vec2 pixels) {
    if (pixels.x == 0.0f && pixels.y == 0.0f) {
        if (dragDown_) SendTouchUp(kDragFinger, dragAt_);
        dragDown_ = false;
        return;
    }
    const dt::Vec2 next = dragAt_ + pixels;
    if (!dragDown_ || next.x < screen.x * 0.5f || next.x > screen.x * 0.88f || next.y < screen.y * 0.1f ||
        next.y > screen.y * 0.45f) {
        // Lift and start again from the middle of that area.
        if (dragDown_) SendTouchUp(kDragFinger, dragAt_);
        dragAt_ = dt::Vec2(screen.x * 0.69f, screen.y * 0.27f);
        SendTouchDown(kDragFinger, dragAt_);
        dragDown_ = true;
        return;
    }
    dragAt_ = next;
    SendTouchMove(kDragFinger, dragAt_);
}

void PlayerHands::TapDown(dt::Vec2 at) {
    if (tapDown_) return;
    tapAt_ = at;
    SendTouchDown(kTapFinger, at);
    tapDown_ = true;
}

void PlayerHands::TapUp() {
    if (!tapDown_) return;
    SendTouchUp(kTapFinger, tapAt_);
    tapDown_ = false;
}

// The slot's index gives the finger id, so slot 2 is finger 8. An empty name marks a free slot,
// which is why a held control needs a name.
bool PlayerHands::HoldAt(const std::string& control, dt::Vec2 at) {
    if (holding(control)) return true;
    for (std::size_t i = 0; i < held_.size(); ++i) {
        if (!held_[i].control.empty()) continue;
        held_[i] = {control, at};
        SendTouchDown(kFirstHeldFinger + static_cast<int>(i), at);
        return true;
    }
    return false;
}

// Lifts the finger where it went down, even if the control has moved since. It must return right
// after clearing the slot: ReleaseAll passes the slot's own name by reference, and that name is
// empty from then on.
bool PlayerHands::ReleaseAt(const std::string& control) {
    for (std::size_t i = 0; i < held_.size(); ++i) {
        if (held_[i].control != control) continue;
        SendTouchUp(kFirstHeldFinger + static_cast<int>(i), held_[i].at);
        held_[i] = {};
        return true;
    }
    return false;
}

bool PlayerHands::holding(const std::string& control) const {
    for (const Held& h : held_)
        if (!h.control.empty() && h.control == control) return true;
    return false;
}

void PlayerHands::KeyDown(dt::Key key) {
    SetKey(key, true);
}

void PlayerHands::KeyUp(dt::Key key) {
    SetKey(key, false);
}

void PlayerHands::SetKey(dt::Key key, bool down) {
    bool& held = keys_[static_cast<std::size_t>(key)];
    if (held == down) return;
    held = down;
    if (down)
        SendKeyDown(key);
    else
        SendKeyUp(key);
}

// A key already held is let go first, so the press starts with a real down. The two events bypass
// SetKey, and keys_ rightly stays false.
void PlayerHands::PressKey(dt::Key key) {
    SetKey(key, false);
    // Down and up before the same frame: that frame reads it as pressed and released.
    SendKeyDown(key);
    SendKeyUp(key);
}

void PlayerHands::Type(std::string_view utf8) {
    dt::Input::InjectText(utf8);
    ++injections_;
}

// Zero direction and zero pixels are the requests to lift; both methods then return before they
// use the centre, reach or screen passed here.
void PlayerHands::ReleaseAll() {
    HoldStick(dt::Vec2(0.0f), 0.0f, dt::Vec2(0.0f));
    DragView(dt::Vec2(0.0f), dt::Vec2(0.0f));
    TapUp();
    for (Held& h : held_)
        if (!h.control.empty()) ReleaseAt(h.control);
    for (std::size_t k = 0; k < keys_.size(); ++k) SetKey(static_cast<dt::Key>(k), false);
}

}  // namespace scenario

}  // namespace drivetown
