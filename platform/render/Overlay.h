#pragma once
// OverlayDrawer: something drawn over the 3D picture each frame (the interface
// toolkit's draw lists). Register it with Renderer::AddOverlay.
//
// Limits: main thread only. Drawers are not owned; remove one before it is
// deleted.
namespace dt {

struct OverlayDrawer {
    virtual ~OverlayDrawer() = default;
    // Called after the 3D pass of every rendered frame, in the order the
    // drawers were added, with the window's GL context current, the default
    // framebuffer bound and the viewport set to the whole drawable area of
    // `width` x `height` pixels. Depth testing and culling are off and
    // blending is undefined: set the state you need. A drawer may set up its
    // GL objects on its first call (Window::Current() gives the SDL window and
    // the context).
    virtual void DrawOverlay(int width, int height) = 0;
    // Called once, with the context still current, before the window that
    // owns the context closes: release GL objects here. Drawing may start
    // again later on a new window.
    virtual void ReleaseGraphics() {}
};

}  // namespace dt
