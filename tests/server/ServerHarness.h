#pragma once
// A room server in a thread of the test on a free loopback port, with short
// timeouts and its log lines kept for the test to read.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/RoomServer.h"

namespace dt::test {

// Settings that keep the tests short: a silent peer goes within half a second.
inline server::ServerConfig FastServerConfig() {
    server::ServerConfig config;
    config.port = 0;
    config.maxRooms = 50;
    config.maxPlayersPerRoom = 8;
    config.allowedTemplates = {"Car"};
    config.pingIntervalMs = 50;
    config.timeoutMinimumMs = 200;
    config.timeoutMaximumMs = 500;
    config.limits.handshakeSeconds = 0.5;
    config.seed = 7;
    return config;
}

class TestServer {
public:
    explicit TestServer(server::ServerConfig config = FastServerConfig()) {
        config.log = [this](server::LogLevel level, std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, std::string(line)});
        };
        thread_ = std::make_unique<server::RoomServerThread>(std::move(config));
        started_ = thread_->Start();
    }
    bool started() const { return started_; }
    std::uint16_t port() const { return thread_->port(); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
    void Stop() { thread_->Stop(); }
    // Asks for a load summary line (logged by the server's thread soon after).
    void RequestSummary() { thread_->RequestSummary(); }

    struct Line {
        server::LogLevel level;
        std::string text;
    };
    std::vector<Line> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Lines that contain `part`.
    int Count(const std::string& part) const {
        int n = 0;
        for (const Line& l : Lines())
            if (l.text.find(part) != std::string::npos) ++n;
        return n;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    std::unique_ptr<server::RoomServerThread> thread_;
    bool started_ = false;
};

// Calls `pump` until `done` holds or `seconds` of real time have passed.
inline bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& pump,
                      double seconds = 5.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pump();
    return done();
}

// Keeps pumping for `seconds`, for checks that something does not happen.
inline void PumpFor(double seconds, const std::function<void()>& pump) {
    WaitUntil([] { return false; }, pump, seconds);
}

}  // namespace dt::test
