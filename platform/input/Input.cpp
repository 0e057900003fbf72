/*
 * Turns injected input events into a state that stays the same for a whole frame. The Inject
 * functions check their arguments and queue an event, which also registers the input system with
 * the engine. At the start of a frame OnFrameStart clears the one-frame flags and applies the
 * queue in order, and the query functions just read the result. An event is therefore visible from
 * the next frame start on, and touch events that would hide a phase from the game wait one frame
 * longer.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstddef>
#include <unordered_set>
#include <variant>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"

namespace dt {

namespace {
// The Count enumerators size the arrays and bitsets below and bound the index checks, so each must
// stay last in its enum.
constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
constexpr std::size_t kAxes = static_cast<std::size_t>(ControllerAxis::Count);
constexpr std::size_t kButtons = static_cast<std::size_t>(ControllerButton::Count);

struct KeyEvent {
    Key key;
    bool down;
};
enum class TouchAction : std::uint8_t { Down, Move, Up };
struct TouchEvent {
    int fingerId;
    TouchAction action;
    Vec2 position;
};
struct TextEvent {
    std::string text;
};
enum class ControllerAction : std::uint8_t { Connect, Disconnect, Axis, ButtonDown, ButtonUp };
struct ControllerEvent {
    int deviceId;
    ControllerAction action;
    // Checked by the Inject functions before queueing, because Apply uses it as an index without
    // another test.
    std::uint8_t index = 0;  // axis or button
    float value = 0.0f;
};
// Carries no data: what has to be released is worked out from the state at the time it is applied.
struct ReleaseAllEvent {};
using Event = std::variant<KeyEvent, TouchEvent, TextEvent, ControllerEvent, ReleaseAllEvent>;

// One slot. The game addresses a controller by its position in the array, while events carry the
// device id; FindController maps the id to the slot.
struct Controller {
    bool connected = false;
    int deviceId = 0;
    std::array<float, kAxes> axes{};
    std::bitset<kButtons> held, pressed;
};

// Applies the queued events at the start of each frame.
class InputSystem final : public EngineSystem {
public:
    InputSystem() : EngineSystem(SystemSlot::Input) {}
    std::bitset<kKeys> held, pressed, released;
    std::vector<Touch> touches;
    std::string typed;
    std::array<Controller, Input::kMaxControllers> controllers;
    // queue collects events between frames, applying is the batch being worked through, and
    // deferred holds touch events for the next frame.
    std::vector<Event> queue, applying, deferred;
    bool keyboardVisible = false;

    void OnFrameStart() override {
        pressed.reset();
        released.reset();
        typed.clear();
        // A touch that ended stays listed for the frame in which it ended and goes at the start of
        // the next.
        std::erase_if(touches, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
        // Runs before the events are applied: a touch that was Began turns Stationary here, and
        // only then can a held-back Up end it.
        for (Touch& t : touches) {
            t.phase = TouchPhase::Stationary;
            t.deltaPosition = Vec2(0.0f);
        }
        for (Controller& c : controllers) c.pressed.reset();

        // Swapped first: an event injected by code that runs now waits for the
        // next frame. Touch events held back last frame go before the new ones.
        applying.swap(deferred);
        applying.insert(applying.end(), std::make_move_iterator(queue.begin()),
                        std::make_move_iterator(queue.end()));
        queue.clear();
        // Must come before the loop, otherwise the events deferred last frame would be deferred
        // again and never take effect.
        heldBack_.clear();
        for (Event& e : applying) std::visit([this](auto& event) { Apply(event); }, e);
        applying.clear();
    }

    // heldBack_ needs no clearing here, since OnFrameStart empties it before it applies anything.
    void Reset() {
        held.reset();
        pressed.reset();
        released.reset();
        touches.clear();
        typed.clear();
        controllers = {};
        queue.clear();
        deferred.clear();
        keyboardVisible = false;
    }

    Controller* FindController(int deviceId) {
        // The connected test is needed because a free slot holds device id 0, which a real device
        // may have too.
        for (Controller& c : controllers)
            if (c.connected && c.deviceId == deviceId) return &c;
        return nullptr;
    }

private:
    // Fingers whose events wait for the next frame (a tap within one frame).
    std::unordered_set<int> heldBack_;

    void Apply(KeyEvent& e) {
        const auto i = static_cast<std::size_t>(e.key);
        // A repeated down for a held key changes nothing, so key repeat does not count as a new
        // press. Down and up within one frame leave held false but set both pressed and released,
        // so a quick tap is still seen.
        if (e.down && !held[i]) {
            held[i] = true;
            pressed[i] = true;
        } else if (!e.down && held[i]) {
            held[i] = false;
            released[i] = true;
        }
    }

    Touch* FindTouch(int fingerId) {
        for (Touch& t : touches)
            if (t.fingerId == fingerId) return &t;
        return nullptr;
    }

    void Apply(TouchEvent& e) {
        // Once one event of a finger waits, its later ones must wait behind it, or they would be
        // applied out of order.
        if (heldBack_.contains(e.fingerId)) {
            deferred.emplace_back(e);
            return;
        }
        Touch* touch = FindTouch(e.fingerId);
        switch (e.action) {
            case TouchAction::Down:
                if (!touch) {
                    // A Down for a finger that is already on the screen matches neither branch and
                    // is ignored.
                    touches.push_back({e.fingerId, e.position, Vec2(0.0f), TouchPhase::Began});
                } else if (touch->phase == TouchPhase::Ended) {
                    // For Up and Down in one frame, this frame shows Ended; the next one drops
                    // that touch and the waiting Down starts a new one.
                    HoldBack(e);  // down again after an up in this frame
                }
                break;
            case TouchAction::Move:
                if (!touch || touch->phase == TouchPhase::Ended) break;
                // A move to the same place leaves the touch Stationary.
                if (e.position == touch->position) break;
                // Several moves in one frame add up: from (0,0) to (5,0) and then (8,0) gives a
                // delta of (8,0).
                touch->deltaPosition += e.position - touch->position;
                touch->position = e.position;
                // Began outlasts a move in the same frame, so the game does not miss the start of
                // the touch.
                if (touch->phase != TouchPhase::Began) touch->phase = TouchPhase::Moved;
                break;
            case TouchAction::Up:
                if (!touch || touch->phase == TouchPhase::Ended) break;
                // A tap with Down and Up in one frame takes three: Began in the first, Ended in
                // the second when the waiting Up is applied, gone in the third.
                if (touch->phase == TouchPhase::Began) {
                    HoldBack(e);  // Began must be seen for one frame first
                    break;
                }
                // The way from the last known position to the lift point counts as movement of
                // this final frame.
                touch->deltaPosition += e.position - touch->position;
                touch->position = e.position;
                touch->phase = TouchPhase::Ended;
                break;
        }
    }

    void HoldBack(const TouchEvent& e) {
        heldBack_.insert(e.fingerId);
        deferred.emplace_back(e);
    }

    void Apply(TextEvent& e) { typed += e.text; }

    void Apply(ControllerEvent& e) {
        Controller* c = FindController(e.deviceId);
        if (e.action == ControllerAction::Disconnect) {
            // Frees the slot and drops its axes and buttons, so nothing stays held after the
            // device is gone.
            if (c) *c = Controller{};
            return;
        }
        // Any other event from an unknown device claims a slot as well, so input works even if no
        // connect event came first.
        if (!c) c = Connect(e.deviceId);
        if (!c) return;
        switch (e.action) {
            case ControllerAction::Axis:
                c->axes[e.index] = e.value;
                break;
            case ControllerAction::ButtonDown:
                // Only the change from up to down counts as a press. The flag outlasts a ButtonUp
                // in the same frame, so a short press is not lost.
                if (!c->held[e.index]) c->pressed[e.index] = true;
                c->held[e.index] = true;
                break;
            case ControllerAction::ButtonUp:
                c->held[e.index] = false;
                break;
            case ControllerAction::Connect:
            case ControllerAction::Disconnect:
                break;
        }
    }

    // Takes the first free slot and moves no other controller, so the slot numbers already in use
    // stay valid. Returns nullptr when all are taken, and the event is then dropped.
    Controller* Connect(int deviceId) {
        for (Controller& c : controllers) {
            if (c.connected) continue;
            c = Controller{};
            c.connected = true;
            c.deviceId = deviceId;
            return &c;
        }
        Log::Info("Controller " + std::to_string(deviceId) + " ignored: all " +
                  std::to_string(Input::kMaxControllers) + " controller slots are taken");
        return nullptr;
    }

    void Apply(ReleaseAllEvent&) {
        for (std::size_t i = 0; i < kKeys; ++i) {
            if (!held[i]) continue;
            KeyEvent up{static_cast<Key>(i), false};
            // Goes through the normal key path, so WasKeyReleased reports these keys as it does
            // for a real release.
            Apply(up);
        }
        for (Touch& t : touches) {
            if (t.phase == TouchPhase::Ended) continue;
            if (t.phase == TouchPhase::Began) {
                // A touch that began in this frame gets a waiting Up, as in a tap. If one was
                // already waiting, the second finds the touch Ended and does nothing.
                HoldBack({t.fingerId, TouchAction::Up, t.position});
                continue;
            }
            t.phase = TouchPhase::Ended;
        }
        for (Controller& c : controllers) c.held.reset();
    }
};

InputSystem& State() {
    static InputSystem state;
    return state;
}

bool Valid(Key key) {
    return static_cast<std::size_t>(key) < kKeys;
}

// The engine is given the address of the static system, which lives until the program exits.
void Queue(Event event) {
    InputSystem& s = State();
    s.queue.push_back(std::move(event));
    // Registering again is a no-op; it also covers an engine reset that forgot the system.
    Engine::Instance().AddSystem(&s);
}

// Gives nullptr for a number out of range as well as for a free slot, so the callers need one test
// for both.
const Controller* Slot(int slot) {
    if (slot < 0 || slot >= Input::kMaxControllers) return nullptr;
    const Controller& c = State().controllers[static_cast<std::size_t>(slot)];
    return c.connected ? &c : nullptr;
}

// Length of the valid UTF-8 sequence starting at `text[i]`, or 0 when the
// bytes there do not form one (overlong forms, surrogates and values above
// U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by less than A0 would be overlong, and ED followed by more than 9F would be
        // a surrogate: ED A0 80 is U+D800.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 90 80 80 is U+10000, the lowest four-byte value, and F4 8F BF BF is U+10FFFF, the
        // highest allowed.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must precede the reads below, which would otherwise run past the end of a truncated text.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}
}  // namespace

bool Input::IsKeyHeld(Key key) {
    return Valid(key) && State().held[static_cast<std::size_t>(key)];
}
bool Input::WasKeyPressed(Key key) {
    return Valid(key) && State().pressed[static_cast<std::size_t>(key)];
}
bool Input::WasKeyReleased(Key key) {
    return Valid(key) && State().released[static_cast<std::size_t>(key)];
}

int Input::touchCount() {
    return static_cast<int>(State().touches.size());
}
Touch Input::GetTouch(int index) {
    const auto& touches = State().touches;
    // An index out of range gives a touch marked Ended, so a caller does not take it for an active
    // finger.
    if (index < 0 || index >= static_cast<int>(touches.size())) {
        Touch none;
        none.phase = TouchPhase::Ended;
        return none;
    }
    return touches[static_cast<std::size_t>(index)];
}

const std::string& Input::typedText() {
    return State().typed;
}

int Input::controllerCount() {
    int count = 0;
    for (const Controller& c : State().controllers) count += c.connected ? 1 : 0;
    return count;
}
bool Input::isControllerConnected(int slot) {
    return Slot(slot) != nullptr;
}
float Input::controllerAxis(int slot, ControllerAxis axis) {
    const Controller* c = Slot(slot);
    const auto i = static_cast<std::size_t>(axis);
    // The index is tested as well as the slot, since an enum value can be cast from any number.
    return c && i < kAxes ? c->axes[i] : 0.0f;
}
bool Input::IsControllerButtonHeld(int slot, ControllerButton button) {
    const Controller* c = Slot(slot);
    const auto i = static_cast<std::size_t>(button);
    return c && i < kButtons && c->held[i];
}
bool Input::WasControllerButtonPressed(int slot, ControllerButton button) {
    const Controller* c = Slot(slot);
    const auto i = static_cast<std::size_t>(button);
    return c && i < kButtons && c->pressed[i];
}

bool Input::IsOnScreenKeyboardVisible() {
    return State().keyboardVisible;
}
void Input::SetOnScreenKeyboardVisible(bool visible) {
    // Takes effect at once, unlike the injected events, which wait for the next frame start.
    State().keyboardVisible = visible;
}

void Input::InjectKeyDown(Key key) {
    // Invalid keys stop here; Apply indexes the bitsets without a check.
    if (Valid(key)) Queue(KeyEvent{key, true});
}
void Input::InjectKeyUp(Key key) {
    if (Valid(key)) Queue(KeyEvent{key, false});
}

void Input::InjectTouchDown(int fingerId, Vec2 position) {
    Queue(TouchEvent{fingerId, TouchAction::Down, position});
}
void Input::InjectTouchMove(int fingerId, Vec2 position) {
    Queue(TouchEvent{fingerId, TouchAction::Move, position});
}
void Input::InjectTouchUp(int fingerId, Vec2 position) {
    Queue(TouchEvent{fingerId, TouchAction::Up, position});
}

void Input::InjectText(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    std::size_t dropped = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = Utf8SequenceLength(utf8, i);
        if (length == 0) {
            ++dropped;
            // Steps over a single byte and tries again, so the text resumes at the next valid
            // character: 61 FF 62 becomes "ab" with one byte dropped.
            ++i;
            continue;
        }
        text.append(utf8.substr(i, length));
        i += length;
    }
    if (dropped > 0)
        Log::Warning("Typed text: " + std::to_string(dropped) + " byte(s) of invalid UTF-8 dropped");
    if (!text.empty()) Queue(TextEvent{std::move(text)});
}

void Input::InjectControllerConnected(int deviceId) {
    Queue(ControllerEvent{deviceId, ControllerAction::Connect});
}
void Input::InjectControllerDisconnected(int deviceId) {
    Queue(ControllerEvent{deviceId, ControllerAction::Disconnect});
}
void Input::InjectControllerAxis(int deviceId, ControllerAxis axis, float value) {
    if (static_cast<std::size_t>(axis) >= kAxes) return;
    const bool trigger = axis == ControllerAxis::LeftTrigger || axis == ControllerAxis::RightTrigger;
    // Triggers run from 0 to 1, the other axes from -1 to 1: -0.4 stays on a stick but becomes 0
    // on a trigger. NaN is handled first because clamp would pass it through.
    value = std::isnan(value) ? 0.0f : std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
    Queue(ControllerEvent{deviceId, ControllerAction::Axis, static_cast<std::uint8_t>(axis), value});
}
void Input::InjectControllerButton(int deviceId, ControllerButton button, bool down) {
    if (static_cast<std::size_t>(button) >= kButtons) return;
    Queue(ControllerEvent{deviceId, down ? ControllerAction::ButtonDown : ControllerAction::ButtonUp,
                          static_cast<std::uint8_t>(button)});
}

void Input::InjectReleaseAll() {
    Queue(ReleaseAllEvent{});
}

void Input::ResetForTests() {
    // Empties the existing object rather than replacing it, so the address given to the engine
    // stays good.
    State().Reset();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool inputResetRegistered = TestResets::Add(&Input::ResetForTests);

}  // namespace dt
