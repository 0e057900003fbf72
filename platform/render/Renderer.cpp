#include "platform/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/render/GlDevice.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Window.h"

namespace dt {

namespace {

std::vector<OverlayDrawer*>& Overlays() {
    static std::vector<OverlayDrawer*> overlays;
    return overlays;
}

Renderer* current = nullptr;
constexpr int kFramesPerSweep = 120;
// A frame the GPU has not finished after this long is let go (a lost device
// must not hang the game); the wait is tried again the next frame.
constexpr GLuint64 kFrameWaitNanoseconds = 2'000'000'000;

}  // namespace

void Renderer::AddOverlay(OverlayDrawer* drawer) {
    if (!drawer) return;
    auto& list = Overlays();
    if (std::find(list.begin(), list.end(), drawer) == list.end()) list.push_back(drawer);
}

void Renderer::RemoveOverlay(OverlayDrawer* drawer) {
    auto& list = Overlays();
    list.erase(std::remove(list.begin(), list.end(), drawer), list.end());
}

Renderer::Renderer(Window& window) : EngineSystem(SystemSlot::Renderer), window_(&window) {}

std::unique_ptr<Renderer> Renderer::Create(Window& window, std::string* error) {
    window.MakeCurrent();
    std::unique_ptr<Renderer> renderer(new Renderer(window));
    std::string reason;
    renderer->device_ = GlDevice::Create(window.glslVersion(), &reason);
    if (!renderer->device_) {
        if (error) *error = reason;
        Log::Error("Renderer: " + reason);
        return nullptr;
    }
    current = renderer.get();
    return renderer;
}

Renderer* Renderer::Current() {
    return current;
}

Renderer::~Renderer() {
    if (window_ && device_) {
        window_->MakeCurrent();
        if (frameFence_) glDeleteSync(static_cast<GLsync>(frameFence_));
    }
    device_.reset();
    planner_.Clear();
    if (current == this) {
        current = nullptr;
        ScreenCapture::DropAll("the renderer closed");
    }
}

void Renderer::WindowClosing(Window& window) {
    for (OverlayDrawer* drawer : std::vector<OverlayDrawer*>(Overlays())) drawer->ReleaseGraphics();
    if (current && current->window_ == &window) {
        if (current->frameFence_) glDeleteSync(static_cast<GLsync>(current->frameFence_));
        current->frameFence_ = nullptr;
        current->device_.reset();
        current->window_ = nullptr;
    }
}

void Renderer::OnRender() {
    if (!window_ || !device_) return;
    window_->MakeCurrent();
    const int width = window_->width();
    const int height = window_->height();
    const FramePlan& plan = planner_.Plan(width, height);
    const RenderSettings& settings = RenderSettings::Current();
    const bool edgePass = settings.smoothing == RenderSettings::Smoothing::EdgePass ||
                          (settings.smoothing == RenderSettings::Smoothing::Auto && device_->software());
    device_->BeginFrame(width, height, settings.multisampling ? QualitySettings::msaaSamples() : 0, edgePass);
    stats_ = device_->Draw(plan, settings);
    // Overlays draw over the resolved picture: their shapes and letters are
    // smoothed by their own means, and they may read what is under them.
    device_->EndFrame();
    planner_.DeliverVisibility();
    // A visibility call may have closed the window.
    if (!window_ || !device_) return;

    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    for (OverlayDrawer* drawer : std::vector<OverlayDrawer*>(Overlays())) {
        // Drawers removed by an earlier one in this frame are skipped.
        const auto& list = Overlays();
        if (std::find(list.begin(), list.end(), drawer) == list.end()) continue;
        drawer->DrawOverlay(width, height);
    }
    TakeCaptures();
    if (++framesSinceSweep_ >= kFramesPerSweep) {
        framesSinceSweep_ = 0;
        device_->Sweep();
    }
}

void Renderer::OnEndOfFrame() {
    if (!window_ || !device_) return;
    window_->MakeCurrent();
    TakeCaptures();
    window_->SwapBuffers();
    KeepOneFrameInFlight();
}

void Renderer::KeepOneFrameInFlight() {
    // Drivers without a display to pace them (the offscreen one) would queue
    // frames without limit, and their memory with them: wait for the last
    // frame before this one is handed over.
    if (frameFence_) {
        const auto fence = static_cast<GLsync>(frameFence_);
        if (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameWaitNanoseconds) == GL_TIMEOUT_EXPIRED)
            return;
        glDeleteSync(fence);
    }
    frameFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void Renderer::TakeCaptures() {
    if (ScreenCapture::pendingCount() == 0) return;
    ScreenCapture::Fulfil(GlDevice::ReadPixels(window_->width(), window_->height()));
}

}  // namespace dt
