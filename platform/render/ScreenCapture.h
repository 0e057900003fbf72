#pragma once
// ScreenCapture: writes the picture of a frame to a PNG file, or hands it
// over in memory.
//
// A request made before the renderer draws in a frame takes that frame's
// picture as soon as the overlays are drawn, so a routine that waits for the
// end of the frame finds the file written; a request made later in the frame
// (by an end-of-frame routine) takes the same picture just before it is
// presented. Requests made between frames take the next frame.
//
// A relative path is taken inside Application::PersistentDataPath() when
// that is set; missing folders are created. Failures (no renderer running, a
// folder or file that cannot be written) are logged and nothing is written.
//
// Limits: main thread only; the picture is opaque RGB (alpha 255).
#include <functional>
#include <string>

#include "platform/render/Texture.h"

namespace dt {

class ScreenCapture {
public:
    static void CaptureToFile(const std::string& path);
    static void CaptureToImage(std::function<void(const Picture&)> receiver);
    static int pendingCount();
    // The path a relative capture path is written to.
    static std::string ResolvePath(const std::string& path);
    // Writes `image` as a PNG file; false (with an error line) on failure.
    static bool WritePng(const std::string& path, const Picture& image);

private:
    friend class Renderer;
    // Hands the frame to every waiting request.
    static void Fulfil(const Picture& frame);
    static void DropAll(const char* reason);
};

}  // namespace dt
