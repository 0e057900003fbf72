#pragma once
// The room registry of a cluster, in Redis: every room server keeps one entry
// (its address, load and rooms) under a key that expires, so a server that
// dies drops out within the expiry; the master front reads every entry.
//
// Sections: the entry; the connection; the publisher (room servers); the
// reader (the master).
//
// Threads: a Registry is used by one thread; the publisher and the reader
// each own one and a thread of their own, so a server's loop never waits on
// Redis.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/RoomService.h"
#include "server/ServerConfig.h"

namespace dt::server {

// --- the entry
struct ServerEntry {
    std::string address;  // "host:port" clients connect to; also the entry's key
    int clients = 0;
    int maxClients = 0;
    std::uint64_t connections = 0;  // accepted since the server started
    int rooms = 0;
    int maxRooms = 0;
    int players = 0;
    int maxPlayersPerRoom = 0;
    // When the server wrote it (WallSeconds), so the front can tell which of
    // its placements the entry shows.
    double writtenAt = 0.0;
    std::vector<RoomSummary> roomList;
};
std::string ToJson(const ServerEntry& entry);
// False (with the reason) when the text is not an entry.
bool FromJson(const std::string& text, ServerEntry& entry, std::string& why);

// A random join's rule on a registry's view of a room: joinable, of the size
// asked for (0: any), every expected property among the lobby-visible ones.
bool MatchesRandomJoin(const RoomSummary& room, const NetProperties& expected,
                       std::uint8_t expectedMaxPlayers);

// --- the connection
struct RegistryAddress {
    std::string host = "127.0.0.1";
    int port = 6379;
    std::string prefix = "drivetown:server:";  // of every entry's key
};

// "host:port" with a port of 1 to 65535 into `out`; false when it is not.
bool ParseRegistryAddress(const std::string& text, RegistryAddress& out);

class Registry {
public:
    explicit Registry(RegistryAddress address);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Each call connects first when not connected; false (and lastError)
    // when Redis cannot be reached or refuses.
    bool Put(const ServerEntry& entry, double ttlSeconds);
    bool Remove(const std::string& address);
    std::optional<std::vector<ServerEntry>> ReadAll();
    const std::string& lastError() const { return error_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

// --- the publisher: keeps a room server's entry fresh
class RegistryPublisher {
public:
    RegistryPublisher(RegistryAddress address, double intervalSeconds, double ttlSeconds, LogSink log);
    // Removes the entry, so the master stops placing rooms here at once.
    ~RegistryPublisher();
    // The latest state; written at the next interval.
    void Offer(ServerEntry entry);

private:
    void Loop();
    Registry registry_;
    double interval_;
    double ttl_;
    LogSink log_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<ServerEntry> latest_;
    std::string address_;  // of the last entry written
    bool stop_ = false;
    std::thread thread_;
};

// --- the reader: what the master places rooms by
struct RegistrySnapshot {
    bool reachable = false;
    std::string error;                 // why not, when not
    double readAt = -1.0;              // steady seconds of the read; -1 before the first
    std::vector<ServerEntry> servers;  // every live one
};

class RegistryReader {
public:
    RegistryReader(RegistryAddress address, double intervalSeconds, LogSink log);
    ~RegistryReader();
    RegistrySnapshot Latest() const;
    // The time of the latest read, cheaply, to tell whether Latest has news.
    double latestReadAt() const { return latestReadAt_.load(std::memory_order_acquire); }

private:
    void Loop();
    Registry registry_;
    double interval_;
    LogSink log_;
    std::atomic<double> latestReadAt_{-1.0};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    RegistrySnapshot latest_;
    bool stop_ = false;
    std::thread thread_;
};

// Seconds on the steady clock the snapshots are stamped with.
double SteadySeconds();
// Seconds since the epoch on the wall clock, which the servers of a cluster share.
double WallSeconds();

}  // namespace dt::server
