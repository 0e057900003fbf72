#pragma once
// Renderer: the forward renderer. As an EngineSystem it draws in OnRender:
// every enabled camera in depth order (sky or clear, opaque draws grouped by
// material, transparent draws far to near, lens flares), then delivers
// visibility changes, then draws the overlays; captures asked for are taken
// then. In OnEndOfFrame it takes late captures, presents the picture and
// waits until the GPU has finished the frame before it, so that at most one
// frame is in flight (offscreen drivers have no display to pace them).
//
// Lighting per object: ambient, the sun, and up to the quality level's budget
// of point and spot lights, nearest first; emission adds on top; fog last.
//
// Limits: main thread only. One renderer draws into one Window (Window.h),
// whose context must stay alive while the renderer draws; closing the window
// first is safe (the renderer then draws nothing).
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/Overlay.h"
#include "platform/render/RenderStats.h"

namespace dt {

class GlDevice;
class Window;

class Renderer : public EngineSystem {
public:
    // Overlays are drawn after the 3D pass of each frame by whichever renderer
    // is running, in the order they were added; adding one twice adds it once,
    // removing one never added does nothing. The list lives without a
    // renderer, so a drawer may register before the window opens.
    static void AddOverlay(OverlayDrawer* drawer);
    static void RemoveOverlay(OverlayDrawer* drawer);

    // Builds the GPU side on the window's context. nullptr, with a reason in
    // `error`, when it cannot.
    static std::unique_ptr<Renderer> Create(Window& window, std::string* error = nullptr);
    // The renderer drawing now; nullptr when there is none (headless).
    static Renderer* Current();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // What the last frame drew.
    const RenderStats& stats() const { return stats_; }
    const FramePlanner& planner() const { return planner_; }

    // The window calls this before its context goes: overlays release their
    // GL objects and a renderer drawing into it stops for good.
    static void WindowClosing(Window& window);

    void OnRender() override;
    void OnEndOfFrame() override;

private:
    explicit Renderer(Window& window);
    void TakeCaptures();
    void KeepOneFrameInFlight();

    Window* window_;
    std::unique_ptr<GlDevice> device_;
    FramePlanner planner_;
    RenderStats stats_;
    int framesSinceSweep_ = 0;
    void* frameFence_ = nullptr;  // a GLsync set after the last presented frame
};

}  // namespace dt
