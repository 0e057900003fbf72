#pragma once
// The running program as the game sees it: names, version, where the player's
// state is kept, a request to quit that the main loop honours after the
// current frame, and the system's low-memory warning.
#include <string>

#include "platform/engine/Notification.h"

namespace dt {

class Application {
public:
    static const std::string& productName();  // "Drivetown"
    static const std::string& version();      // the build's version, "0.1.0"
    // Folder for the player's state (preferences, logs); set by the program at
    // start-up, empty until then.
    static const std::string& PersistentDataPath();
    static void SetPersistentDataPath(std::string path);
    static void Quit();
    static bool quitRequested();
    // The system's warning that memory runs low (the window passes it on);
    // main thread only.
    static Notification<>& onLowMemory();
    static void ReportLowMemory();
    // Back to the start-up state (no quit request, no low-memory listeners);
    // the data path is kept.
    static void ResetForTests();
};

}  // namespace dt
