#pragma once
// RoomServer: the RoomService on ENet, as one single-threaded event loop.
// Channel 0 is reliable and ordered (operations, properties, remote calls),
// channel 1 unreliable and sequenced (observed streams). ENet's keepalive
// drops a silent peer after the configured timeout; its room sees it leave.
//
// RoomServerThread runs one in a thread of its own, for the game's --host and
// for tests.
//
// Limits: every call of a RoomServer comes from one thread; Stop and
// RequestSummary of the thread wrapper may come from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "server/ServerConfig.h"

namespace dt::server {

class RoomServer {
public:
    explicit RoomServer(ServerConfig config);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds the address and port; false (with a log line) when it cannot.
    bool Start();
    // The bound port (the chosen one when the configured port was 0).
    std::uint16_t port() const;
    // Waits up to `timeoutMs` for the next tick; at the tick, handles all
    // that arrived, then the timers (handshakes, the load summary), then
    // sends what the tick produced.
    void Poll(int timeoutMs);
    // Polls until `stop` becomes true; a true `summary` is cleared and logged.
    void Run(const std::atomic<bool>& stop, std::atomic<bool>* summary = nullptr);
    // Tells every client the server is going and flushes.
    void Shutdown();
    // One line: clients, rooms, players, traffic since the last summary, memory.
    void LogSummary();

    int clientCount() const;
    int roomCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class RoomServerThread {
public:
    explicit RoomServerThread(ServerConfig config);
    // Stops and joins.
    ~RoomServerThread();
    // Binds in the caller's thread (so a failure is known at once), then runs.
    bool Start();
    void Stop();
    void RequestSummary() { summary_ = true; }
    std::uint16_t port() const { return port_; }

private:
    std::unique_ptr<RoomServer> server_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> summary_{false};
    std::uint16_t port_ = 0;
};

}  // namespace dt::server
