#pragma once
// The bridge from SDL's event queue to dt::Input. The window's event loop calls
// FeedSdlEvent for every event it pulls from SDL_PollEvent; the event is
// translated and queued like injected input, so it takes effect at the start
// of the next engine frame:
//   - left mouse button down / motion / up -> the one touch (finger 0 of
//     dt::Input::touchCount()/GetTouch(i)); motion with the button up moves
//     nothing; positions are scaled from window coordinates to drawn pixels;
//   - SDL_KEYDOWN / SDL_KEYUP (repeats ignored) -> dt::Key held/pressed/released;
//   - SDL_TEXTINPUT -> dt::Input::typedText() (UTF-8) of that frame;
//   - SDL_CONTROLLERDEVICEADDED/REMOVED, SDL_CONTROLLERAXISMOTION,
//     SDL_CONTROLLERBUTTONDOWN/UP -> dt::Input::controllerAxis and the
//     controller button queries;
//   - the window losing focus -> every held key, touch and button released.
// Events of other kinds are ignored. Controller events arrive only when the
// window initialised SDL with SDL_INIT_GAMECONTROLLER; FeedSdlEvent opens each
// added controller itself.
//
// Limits: main thread only (like SDL's event queue); only the left mouse
// button counts; SDL's own finger events are ignored (SDL turns touches into
// mouse events already).
#include <SDL_events.h>

namespace dt {

void FeedSdlEvent(const SDL_Event& event);

}  // namespace dt
