/*
 * Translates SDL events, one at a time, into calls to Input's Inject functions. FeedSdlEvent picks
 * the case by event type, and small helpers convert key codes, window coordinates and raw stick
 * values on the way. The only state kept here is the table of open controllers: an added event
 * opens a device and stores its handle, and a removed event closes and erases it. An added event
 * names a controller by its device index, while the later controller events use the instance id,
 * which is also the table's key and the id Input receives.
 */
#include "platform/input/SdlInput.h"

#include <SDL.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine/Log.h"
#include "platform/input/Input.h"

namespace dt {

namespace {
constexpr int kMouseFinger = 0;

// Returns false and leaves `key` untouched for a code without a Key counterpart.
bool ToKey(SDL_Keycode code, Key& key) {
    // SDL's letter codes are consecutive, as are the letters in Key, so the offset carries over:
    // SDLK_c is 2 past SDLK_a and gives Key::C. Reordering the letters in Key would break this.
    if (code >= SDLK_a && code <= SDLK_z) {
        key = static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
        return true;
    }
    // The digits work the same way: SDLK_7 is 7 past SDLK_0 and gives Alpha7.
    if (code >= SDLK_0 && code <= SDLK_9) {
        key = static_cast<Key>(static_cast<int>(Key::Alpha0) + (code - SDLK_0));
        return true;
    }
    switch (code) {
        case SDLK_ESCAPE:
        // The back key of a mobile device shares Escape, which is what Input::BackKeyReleased
        // looks at.
        case SDLK_AC_BACK:
            key = Key::Escape;
            return true;
        case SDLK_SPACE:
            key = Key::Space;
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            key = Key::Enter;
            return true;
        case SDLK_TAB:
            key = Key::Tab;
            return true;
        case SDLK_BACKSPACE:
            key = Key::Backspace;
            return true;
        case SDLK_LSHIFT:
            key = Key::LeftShift;
            return true;
        case SDLK_RSHIFT:
            key = Key::RightShift;
            return true;
        case SDLK_LCTRL:
            key = Key::LeftControl;
            return true;
        case SDLK_RCTRL:
            key = Key::RightControl;
            return true;
        case SDLK_UP:
            key = Key::Up;
            return true;
        case SDLK_DOWN:
            key = Key::Down;
            return true;
        case SDLK_LEFT:
            key = Key::Left;
            return true;
        case SDLK_RIGHT:
            key = Key::Right;
            return true;
        case SDLK_DELETE:
            key = Key::Delete;
            return true;
        case SDLK_HOME:
            key = Key::Home;
            return true;
        case SDLK_END:
            key = Key::End;
            return true;
        default:
            return false;
    }
}

// SDL reports the mouse in window coordinates; a high-DPI window draws more
// pixels than that, and touches are in drawn pixels.
Vec2 ToPixels(Uint32 windowId, int x, int y) {
    Vec2 position(static_cast<float>(x), static_cast<float>(y));
    SDL_Window* window = windowId != 0 ? SDL_GetWindowFromID(windowId) : nullptr;
    // Without a window there is no scale to apply, so the coordinates pass through unchanged.
    if (!window) return position;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    // A 800 x 600 window drawn at 1600 x 1200 turns (100, 50) into (200, 100). The checks keep a
    // zero size from being divided by or from collapsing the position to 0.
    if (w > 0 && h > 0 && pw > 0 && ph > 0)
        position *= Vec2(static_cast<float>(pw) / static_cast<float>(w),
                         static_cast<float>(ph) / static_cast<float>(h));
    return position;
}

// Owns the open handles, keyed by instance id; the map is created on first use.
std::unordered_map<SDL_JoystickID, SDL_GameController*>& OpenControllers() {
    static std::unordered_map<SDL_JoystickID, SDL_GameController*> open;
    return open;
}

// `deviceIndex` is only a place in SDL's current device list and can shift when devices come and
// go, so it is exchanged for the instance id as soon as the controller is open.
void OnControllerAdded(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        Log::Warning("Controller " + std::to_string(deviceIndex) + " could not be opened: " + SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // SDL may announce a controller twice (at start-up and on hot-plug); one open is enough.
    if (auto [it, added] = OpenControllers().emplace(id, controller); !added)
        SDL_GameControllerClose(controller);
    Input::InjectControllerConnected(id);
}

// The disconnect is injected even if the id is not in the table, for example because opening the
// controller failed.
void OnControllerRemoved(SDL_JoystickID id) {
    if (auto it = OpenControllers().find(id); it != OpenControllers().end()) {
        SDL_GameControllerClose(it->second);
        OpenControllers().erase(it);
    }
    Input::InjectControllerDisconnected(id);
}

// Full deflection of 32767 gives exactly 1, and 16384 gives about 0.5.
float AxisValue(Sint16 raw) {
    return static_cast<float>(raw) / 32767.0f;  // -32768 is clamped to -1 by Input
}
}  // namespace

void FeedSdlEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.button != SDL_BUTTON_LEFT) return;
            const Vec2 position = ToPixels(event.button.windowID, event.button.x, event.button.y);
            if (event.type == SDL_MOUSEBUTTONDOWN)
                Input::InjectTouchDown(kMouseFinger, position);
            else
                Input::InjectTouchUp(kMouseFinger, position);
            return;
        }
        case SDL_MOUSEMOTION:
            if ((event.motion.state & SDL_BUTTON_LMASK) == 0) return;
            Input::InjectTouchMove(kMouseFinger,
                                   ToPixels(event.motion.windowID, event.motion.x, event.motion.y));
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            Key key;
            // `key` has no initial value; it is read below only because ToKey returned true and so
            // set it.
            if (event.key.repeat != 0 || !ToKey(event.key.keysym.sym, key)) return;
            if (event.type == SDL_KEYDOWN)
                Input::InjectKeyDown(key);
            else
                Input::InjectKeyUp(key);
            return;
        }
        case SDL_TEXTINPUT: {
            // The text fills a fixed array; stop at its end even without a terminator.
            const char* text = event.text.text;
            std::size_t length = 0;
            while (length < sizeof event.text.text && text[length] != '\0') ++length;
            Input::InjectText(std::string_view(text, length));
            return;
        }
        case SDL_CONTROLLERDEVICEADDED:
            OnControllerAdded(event.cdevice.which);
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            OnControllerRemoved(event.cdevice.which);
            return;
        case SDL_CONTROLLERAXISMOTION:
            // The cast works because ControllerAxis lists the axes in SDL's order; the range check
            // must come first, so that no value outside the enum reaches Input.
            if (event.caxis.axis >= static_cast<Uint8>(ControllerAxis::Count)) return;
            Input::InjectControllerAxis(event.caxis.which, static_cast<ControllerAxis>(event.caxis.axis),
                                        AxisValue(event.caxis.value));
            return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // ControllerButton follows SDL's numbering too, with South as SDL's A button. Buttons
            // SDL numbers after the d-pad, such as paddles, are dropped here.
            if (event.cbutton.button >= static_cast<Uint8>(ControllerButton::Count)) return;
            Input::InjectControllerButton(event.cbutton.which,
                                          static_cast<ControllerButton>(event.cbutton.button),
                                          event.type == SDL_CONTROLLERBUTTONDOWN);
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Input::InjectReleaseAll();
            return;
        default:
            return;
    }
}

}  // namespace dt
