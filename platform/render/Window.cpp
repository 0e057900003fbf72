/*
 * Opens the SDL window with its OpenGL context, keeps its size and focus state current, and takes
 * it all down again. Create works in a fixed order: environment, SDL subsystems, GL attributes,
 * window, context, version check. A failure midway destroys the half-built Window, whose
 * destructor undoes just the steps that were reached. Each frame OnFrameStart drains SDL's queue
 * through HandleEvent, which reacts to quit, focus and size events and then hands the event to the
 * input layer.
 */
#include "platform/render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/input/SdlInput.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"

namespace dt {

namespace {

// Does not own the window; the unique_ptr from Create does. It is set once Create can no longer
// fail and cleared by that window's destructor.
Window* current = nullptr;

// A variable set to an empty string counts as missing.
bool HasEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// With no display to show a window on, SDL's offscreen driver draws through
// EGL with no set-up; SDL also warns without a runtime folder.
void PrepareEnvironment() {
    // SDL chooses its video driver when the subsystem starts, so this must run before
    // SDL_InitSubSystem. A driver already named in the environment is kept.
    if (!Window::HasDisplay() && !HasEnv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!HasEnv("XDG_RUNTIME_DIR")) {
        // In the shared /tmp, only a real folder of ours that no one else can
        // enter will do (not a link or a folder someone else made first).
        const std::string folder = "/tmp/drivetown-runtime-" + std::to_string(getuid());
        struct stat info {};
        // EEXIST is accepted so that the folder of an earlier run can be used again; the checks
        // below decide whether it will do.
        const bool made = mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
        // lstat does not follow links, so a link fails S_ISDIR. The mask demands no rights for
        // group or others: mode 0700 passes, while 0755 leaves 055 and is refused.
        if (made && lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
            (info.st_mode & 077) == 0)
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        else
            Log::Debug("Window: no private runtime folder at " + folder +
                       "; SDL may warn about XDG_RUNTIME_DIR");
    }
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowSettings& settings, std::string* error) {
    const auto fail = [&](const std::string& reason) -> std::unique_ptr<Window> {
        if (error) *error = reason;
        return nullptr;
    };
    if (current) return fail("a window is already open");
    PrepareEnvironment();

    // From here on, a failed return destroys this object, and the destructor reads window_,
    // context_ and sdlSubsystems_ to know what to undo. Record each resource in its member as soon
    // as it exists.
    std::unique_ptr<Window> window(new Window());
    // When video is already running, sdlSubsystems_ stays 0 and the destructor leaves SDL to
    // whoever started it.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        // Controllers are optional: a machine without the joystick subsystem still gets a window.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
            Log::Warning(std::string("Window: no game controllers: ") + SDL_GetError());
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                return fail(std::string("cannot start SDL video: ") + SDL_GetError());
            window->sdlSubsystems_ = SDL_INIT_VIDEO;
        } else {
            window->sdlSubsystems_ = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
        }
    }

    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int width = std::max(settings.width, 1);
    const int height = std::max(settings.height, 1);
    window->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height, flags);
    if (!window->window_) return fail(std::string("cannot open a window: ") + SDL_GetError());
    window->context_ = SDL_GL_CreateContext(window->window_);
    if (!window->context_) return fail(std::string("cannot make an OpenGL 3.3 context: ") + SDL_GetError());
    // libepoxy reports the version as major * 10 + minor, so 3.3 is 33 and 4.6 is 46. It asks the
    // current context, which SDL_GL_CreateContext has just made current.
    if (epoxy_gl_version() < 33)
        return fail("the OpenGL context is version " + std::to_string(epoxy_gl_version() / 10) + "." +
                    std::to_string(epoxy_gl_version() % 10) + "; 3.3 is needed");
    // A hidden window does not wait for the display's refresh, even with vsync asked for.
    SDL_GL_SetSwapInterval(settings.vsync && !settings.hidden ? 1 : 0);
    window->fullscreen_ = settings.fullscreen;
    window->RefreshSize();
    current = window.get();
    Log::Info("Window: " + std::to_string(window->width_) + " x " + std::to_string(window->height_) +
              ", OpenGL " + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return window;
}

Window* Window::Current() {
    return current;
}

bool Window::HasDisplay() {
    return HasEnv("DISPLAY") || HasEnv("WAYLAND_DISPLAY");
}

// The order matters: the renderer is told while the context still exists and is current, then the
// context goes, then its window, then the subsystems. Each step is skipped when Create never got
// that far.
Window::~Window() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        Renderer::WindowClosing(*this);
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (sdlSubsystems_) SDL_QuitSubSystem(sdlSubsystems_);
    if (current == this) current = nullptr;
}

const char* Window::glslVersion() const {
    return "#version 330 core";
}

// Reads the size back from SDL rather than trusting the requested one, since high-DPI scaling or
// the desktop may change it. The result is at least 1 x 1, and Screen gets the same numbers.
void Window::RefreshSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
    width_ = std::max(w, 1);
    height_ = std::max(h, 1);
    Screen::SetSize(width_, height_);
}

void Window::SetSize(int width, int height) {
    SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
    RefreshSize();
}

void Window::SetFullscreen(bool fullscreen) {
    // On failure fullscreen_ and the size keep their old values, so fullscreen() still tells the
    // mode in use.
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("Window: cannot change fullscreen mode: ") + SDL_GetError());
        return;
    }
    fullscreen_ = fullscreen;
    RefreshSize();
}

void Window::MakeCurrent() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(window_);
}

void Window::OnFrameStart() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
}

void Window::HandleEvent(const SDL_Event& event) {
    // These tests are not an else chain with the last call: an event handled here still reaches
    // FeedSdlEvent.
    if (event.type == SDL_QUIT) Application::Quit();
    if (event.type == SDL_APP_LOWMEMORY) Application::ReportLowMemory();
    if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(window_)) {
        switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                Application::Quit();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                // Only real changes are passed on. focused_ starts as true, so a first gain event
                // after opening is not reported to the engine.
                if (!focused_) {
                    focused_ = true;
                    Engine::Instance().ApplicationFocus(true);
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (focused_) {
                    focused_ = false;
                    Engine::Instance().ApplicationFocus(false);
                }
                break;
            // SDL can send both events for one resize; the second just reads the same size again.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                RefreshSize();
                break;
            default:
                break;
        }
    }
    FeedSdlEvent(event);
}

}  // namespace dt
