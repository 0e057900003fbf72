/*
 * Holds program-wide state behind static calls. Quit only raises a flag, which quitRequested
 * reports until ResetForTests lowers it, and ReportLowMemory invokes whoever listens on
 * onLowMemory.
 */
#include "platform/engine/Application.h"

#ifndef DT_VERSION
#error "DT_VERSION is set by the build from the project version"
#endif

namespace dt {
namespace {
struct AppState {
    std::string dataPath;
    bool quit = false;
};
// Built on first use, so a static initialiser in another source file can call in here before this
// file's own statics are set up.
AppState& State() {
    static AppState state;
    return state;
}
}  // namespace

const std::string& Application::productName() {
    static const std::string name = "Drivetown";
    return name;
}

const std::string& Application::version() {
    static const std::string v = DT_VERSION;
    return v;
}

const std::string& Application::PersistentDataPath() {
    return State().dataPath;
}
void Application::SetPersistentDataPath(std::string path) {
    State().dataPath = std::move(path);
}
void Application::Quit() {
    State().quit = true;
}
bool Application::quitRequested() {
    return State().quit;
}
Notification<>& Application::onLowMemory() {
    static Notification<> lowMemory;
    return lowMemory;
}
void Application::ReportLowMemory() {
    onLowMemory().Invoke();
}
void Application::ResetForTests() {
    State().quit = false;
    onLowMemory().RemoveAllListeners();
}

}  // namespace dt
