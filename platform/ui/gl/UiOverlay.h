#pragma once
// UiOverlay: draws the interface over the 3D picture. Registered as one of the
// renderer's overlays, on each DrawOverlay it sets the interface's screen size
// to the drawable size, builds the draw lists (UiSystem::BuildDrawLists) and
// uploads them with Dear ImGui's OpenGL 3 back end, in an ImGui context of its
// own that shares the interface's font atlas. Sprite textures are uploaded on
// first use and deleted once no sprite holds them; a rebuilt font atlas is
// uploaded again.
//
// The game installs it once when it opens its window; headless runs leave it
// out and nothing else changes.
//
// Limits: main thread only; one window; the GL objects are made on the first
// DrawOverlay and released in ReleaseGraphics (the window closing).
#include "platform/render/Overlay.h"

namespace dt {

class UiOverlay {
public:
    // Adds the process-wide overlay to the renderer's list (again: no-op).
    static void Install();
    static void Uninstall();
    static OverlayDrawer& Drawer();
};

}  // namespace dt
