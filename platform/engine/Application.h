#pragma once
// The running program as the game sees it: names, version, where the player's
// state is kept, and a request to quit that the main loop honours after the
// current frame.
#include <string>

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
    // Back to the start-up state (no quit request); the data path is kept.
    static void ResetForTests();
};

}  // namespace dt
