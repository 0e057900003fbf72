// Kills a writing process at random moments and checks that every reopened
// store holds whole frames and has lost at most the frame in flight.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "platform/engine/LogCapture.h"
#include "platform/prefs/SqlitePrefsStore.h"
#include "tests/platform/prefs/KillFrame.h"
#include "tests/platform/prefs/TempFolder.h"

namespace {

// Starts the writer and returns its pid; `readFd` gets the end of its report pipe.
pid_t StartWriter(const std::string& folder, int& readFd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const std::string fdText = std::to_string(fds[1]);
    const char* argv[] = {DT_PREFS_KILL_CHILD, folder.c_str(), fdText.c_str(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        fcntl(fds[1], F_SETFD, 0);
        execv(DT_PREFS_KILL_CHILD, const_cast<char* const*>(argv));
        _exit(127);
    }
    close(fds[1]);
    readFd = fds[0];
    return pid;
}

// The last frame the writer reported as committed, or `none` if it reported none.
std::int32_t LastReported(int fd, std::int32_t none) {
    std::int32_t last = none, frame = 0;
    while (read(fd, &frame, sizeof frame) == sizeof frame) last = frame;
    return last;
}

TEST(PrefsKill, KilledWritersLeaveWholeFramesAndLoseAtMostOne) {
    TempFolder folder;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMs(1, 30);
    std::int32_t stored = 0;
    int runsThatCommitted = 0;

    for (int run = 0; run < 50; ++run) {
        int readFd = -1;
        const pid_t pid = StartWriter(folder.Path().string(), readFd);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "run " << run << " status " << status;
        const std::int32_t reported = LastReported(readFd, stored);
        close(readFd);
        if (reported > stored) ++runsThatCommitted;

        dt::LogCapture log;
        dt::SqlitePrefsStore store(folder.Path());
        EXPECT_TRUE(log.Lines().empty()) << "run " << run << ": " << log.Lines()[0].text;
        const std::int32_t frame = store.GetInt("frame");
        // The writer may have committed one frame more than it managed to report.
        EXPECT_GE(frame, reported) << "run " << run;
        EXPECT_LE(frame, reported + 1) << "run " << run;
        if (frame > 0) {
            EXPECT_EQ(killframe::Mismatch(store, frame), "") << "run " << run << " frame " << frame;
        }
        stored = frame;
    }
    RecordProperty("frames", stored);
    RecordProperty("runsThatCommitted", runsThatCommitted);
    EXPECT_GT(runsThatCommitted, 0);
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
}

}  // namespace
