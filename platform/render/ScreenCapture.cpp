/*
 * Queues requests for a picture of the frame and serves them together when the renderer hands a
 * frame to Fulfil. The two capture calls check that a renderer is running and then add to one
 * shared list. Fulfil empties that list, calling the receiver or writing a PNG for each entry, and
 * DropAll empties it with a warning apiece.
 */
#include "platform/render/ScreenCapture.h"

#include <stb/stb_image_write.h>

#include <filesystem>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/render/Renderer.h"

namespace dt {

namespace {

struct Request {
    std::string path;  // resolved; empty for an in-memory capture
    std::function<void(const Picture&)> receiver;
};

std::vector<Request>& Pending() {
    static std::vector<Request> pending;
    return pending;
}

}  // namespace

std::string ScreenCapture::ResolvePath(const std::string& path) {
    // With no persistent data path set, a relative path comes back unchanged and so counts from
    // the working directory.
    const std::filesystem::path p(path);
    if (p.is_relative() && !Application::PersistentDataPath().empty())
        return (std::filesystem::path(Application::PersistentDataPath()) / p).string();
    return path;
}

void ScreenCapture::CaptureToFile(const std::string& path) {
    if (path.empty()) {
        Log::Error("Screen capture: no file name given; nothing is written");
        return;
    }
    if (!Renderer::Current()) {
        Log::Warning("Screen capture to '" + path + "' skipped: nothing is being drawn");
        return;
    }
    // The path is resolved now, so a later change of the data path does not move this capture.
    Pending().push_back({ResolvePath(path), {}});
}

void ScreenCapture::CaptureToImage(std::function<void(const Picture&)> receiver) {
    // An empty receiver must not be queued: Fulfil tells the two kinds of request apart by it and
    // would take this one for a file without a name.
    if (!receiver) return;
    if (!Renderer::Current()) {
        Log::Warning("Screen capture skipped: nothing is being drawn");
        return;
    }
    Pending().push_back({{}, std::move(receiver)});
}

int ScreenCapture::pendingCount() {
    return static_cast<int>(Pending().size());
}

bool ScreenCapture::WritePng(const std::string& path, const Picture& image) {
    if (image.empty()) {
        Log::Error("Screen capture to '" + path + "' failed: the picture is empty");
        return false;
    }
    const std::filesystem::path file(path);
    std::error_code error;
    // A folder that already exists is no error here, and a failure is reported through `error`
    // instead of being thrown.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        Log::Error("Screen capture to '" + path + "' failed: cannot make its folder: " + error.message());
        return false;
    }
    // The last argument is the length of a row in bytes, with no padding between rows: 1280 pixels
    // make 5120.
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        Log::Error("Screen capture to '" + path + "' failed: the file cannot be written");
        return false;
    }
    return true;
}

void ScreenCapture::Fulfil(const Picture& frame) {
    // Receivers may ask for more captures; those wait for the next frame.
    std::vector<Request> requests;
    // The swap leaves the shared list empty before any receiver runs; a request added while
    // looping over that list itself could reallocate it under the loop.
    requests.swap(Pending());
    for (Request& r : requests) {
        if (r.receiver)
            r.receiver(frame);
        else
            WritePng(r.path, frame);
    }
}

void ScreenCapture::DropAll(const char* reason) {
    for (const Request& r : Pending())
        Log::Warning("Screen capture" + (r.path.empty() ? std::string() : " to '" + r.path + "'") +
                     " skipped: " + reason);
    Pending().clear();
}

}  // namespace dt
