// The writer the kill test starts and kills: it continues from the frame the
// store holds, writes and commits frame after frame, and reports each committed
// frame through the pipe whose descriptor it is given.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "platform/prefs/SqlitePrefsStore.h"
#include "tests/platform/prefs/KillFrame.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int reportFd = std::atoi(argv[2]);
    dt::SqlitePrefsStore store(argv[1]);
    std::int32_t frame = store.GetInt("frame");
    // Stops by itself if nobody kills it, so a failed test leaves nothing running.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        ++frame;
        killframe::Write(store, frame);
        store.Commit();
        if (write(reportFd, &frame, sizeof frame) != sizeof frame) return 3;
    }
    return 0;
}
