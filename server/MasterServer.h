#pragma once
// MasterServer: the front of a cluster of room servers. It holds no rooms:
// clients say hello to it and ask for a random join or a new room; it answers
// with the address of the room server that holds such a room (GoToServer),
// or places a new room on the least-loaded live room server, and the client
// makes the same request there. What it knows of the room servers comes from
// the room registry (Registry.h), read every refreshSeconds; a server whose
// entry expired is never chosen. Without the registry it refuses with
// NoServer and says why, and serves again as soon as the registry is back.
//
// Limits: single-threaded like the room server (the registry is read on a
// thread of its own); a client that sends anything else is refused, one that
// floods is cut off, and one that stays past its answer is closed after the
// lobby idle time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "server/Registry.h"
#include "server/ServerConfig.h"

namespace dt::server {

struct MasterConfig {
    // Address, port, client count, keepalive, limits (handshake, lobby idle,
    // connections per address), log and metrics, as a room server's.
    ServerConfig server;
    RegistryAddress registry;
    double refreshSeconds = 0.25;
    // An answer older than this counts as no answer (the registry is gone).
    double staleSeconds = 2.0;
};

class MasterServer {
public:
    explicit MasterServer(MasterConfig config);
    ~MasterServer();
    MasterServer(const MasterServer&) = delete;
    MasterServer& operator=(const MasterServer&) = delete;

    bool Start();
    std::uint16_t port() const;
    void Poll(int timeoutMs);
    void Run(const std::atomic<bool>& stop);
    void Shutdown();

    // A small HTML page of the cluster: each room server with its load and
    // liveness, the rooms and players; safe from any thread.
    std::string StatusPage() const;
    // The cluster's gauges in the metrics' text format; safe from any thread.
    std::string ClusterMetrics() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dt::server
