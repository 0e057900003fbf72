#include "platform/input/Input.h"

#include <bitset>
#include <vector>

#include "platform/engine/Engine.h"

namespace dt {

namespace {
constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);

struct KeyEvent {
    Key key;
    bool down;
};

// Applies the queued events at the start of each frame.
class InputSystem final : public EngineSystem {
public:
    std::bitset<kKeys> held, pressed, released;
    std::vector<KeyEvent> queue, applying;
    bool keyboardVisible = false;

    void OnFrameStart() override {
        pressed.reset();
        released.reset();
        // Swapped first: an event injected by code that runs now waits for the next frame.
        applying.swap(queue);
        for (const KeyEvent& e : applying) {
            const auto i = static_cast<std::size_t>(e.key);
            if (e.down && !held[i]) {
                held[i] = true;
                pressed[i] = true;
            } else if (!e.down && held[i]) {
                held[i] = false;
                released[i] = true;
            }
        }
        applying.clear();
    }
};

InputSystem& State() {
    static InputSystem state;
    return state;
}

bool Valid(Key key) {
    return static_cast<std::size_t>(key) < kKeys;
}

void Queue(Key key, bool down) {
    if (!Valid(key)) return;
    InputSystem& s = State();
    s.queue.push_back({key, down});
    // Registering again is a no-op; it also covers an engine reset that forgot the system.
    Engine::Instance().AddSystem(&s);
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
bool Input::IsOnScreenKeyboardVisible() {
    return State().keyboardVisible;
}

void Input::InjectKeyDown(Key key) {
    Queue(key, true);
}
void Input::InjectKeyUp(Key key) {
    Queue(key, false);
}
void Input::SetOnScreenKeyboardVisible(bool visible) {
    State().keyboardVisible = visible;
}

void Input::ResetForTests() {
    InputSystem& s = State();
    s.held.reset();
    s.pressed.reset();
    s.released.reset();
    s.queue.clear();
    s.keyboardVisible = false;
}

}  // namespace dt
