#pragma once
// Window: the game's SDL window and its OpenGL 3.3 core context (made through
// SDL, functions loaded by libepoxy).
//
// As an EngineSystem it pumps SDL events in OnFrameStart: every event goes to
// the input layer; closing the window asks Application::Quit(); focus changes
// go to Engine::ApplicationFocus; size changes update width()/height().
//
// With neither DISPLAY nor WAYLAND_DISPLAY set, Create() picks SDL's offscreen
// driver (EGL), so screenshots work with no display and no set-up; it sets
// XDG_RUNTIME_DIR to a private folder in /tmp when that is missing. It starts
// SDL's video and game-controller subsystems and the window stops them again.
//
// Limits: one window at a time (Current()); main thread only. Shaders written
// for it stay within the GLES 3.0 subset so a phone build remains possible.
#include <memory>
#include <string>

#include "platform/engine/Engine.h"

struct SDL_Window;
union SDL_Event;

namespace dt {

struct WindowSettings {
    std::string title = "Drivetown";
    int width = 1280;         // pixels, at least 1
    int height = 720;         // pixels, at least 1
    bool fullscreen = false;  // desktop-sized borderless fullscreen
    bool resizable = true;
    bool hidden = false;  // no visible window (tests, screenshots)
    bool vsync = true;
};

class Window : public EngineSystem {
public:
    // Opens the window and makes its context current. On failure returns
    // nullptr and puts a readable reason in `error`.
    static std::unique_ptr<Window> Create(const WindowSettings& settings, std::string* error = nullptr);
    // The open window, nullptr when there is none.
    static Window* Current();
    // Whether DISPLAY or WAYLAND_DISPLAY names a display to show a window on.
    static bool HasDisplay();

    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // --- for the interface toolkit's ImGui SDL/GL back-end set-up
    SDL_Window* sdlWindow() const { return window_; }
    // The SDL_GLContext (a void*).
    void* glContext() const { return context_; }
    // "#version 330 core" here; "#version 300 es" on a GLES context.
    const char* glslVersion() const;

    // --- size and mode
    // Drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    // Values below 1 are raised to 1.
    void SetSize(int width, int height);
    bool fullscreen() const { return fullscreen_; }
    void SetFullscreen(bool fullscreen);
    bool hasFocus() const { return focused_; }

    void MakeCurrent();
    void SwapBuffers();

    // EngineSystem
    void OnFrameStart() override;

private:
    Window() : EngineSystem(SystemSlot::Window) {}
    void HandleEvent(const SDL_Event& event);
    void RefreshSize();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool fullscreen_ = false;
    bool focused_ = true;
    unsigned sdlSubsystems_ = 0;  // what this window started and stops
};

}  // namespace dt
