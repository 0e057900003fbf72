#pragma once
// Settings of the room server, with their defaults and units.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dt::server {

enum class LogLevel { Info, Warning, Error };

// Receives every log line of the server. It may be called from the server's
// own thread, so it must not touch the game's state.
using LogSink = std::function<void(LogLevel, std::string_view)>;
// Writes "[server] <line>" to stderr; safe from any thread.
void LogToStderr(LogLevel level, std::string_view line);

// Per-actor budgets, as token buckets: `...PerSecond` refill, `...Burst` the
// most that can be spent at once. Operations are everything on the reliable
// channel (joins, properties, creations, remote calls); streams are the
// observed-stream updates.
struct ServerLimits {
    double operationsPerSecond = 60.0;
    double operationsBurst = 120.0;
    double streamsPerSecond = 60.0;
    double streamsBurst = 120.0;
    // The same budgets in bytes of what the client sent, so a few large
    // messages cost as much as many small ones.
    double operationBytesPerSecond = 64.0 * 1024;
    double operationBytesBurst = 256.0 * 1024;
    double streamBytesPerSecond = 32.0 * 1024;
    double streamBytesBurst = 64.0 * 1024;
    // A client with more refused messages than this within floodWindowSeconds
    // is disconnected for flooding.
    int floodRefusals = 30;
    double floodWindowSeconds = 10.0;
    // A connection that has not said hello by then is closed.
    // The deadline waits while the server is still working through a burst of
    // arrivals, so a connection is not blamed for the server's backlog.
    double handshakeSeconds = 10.0;
    // A connection past hello that has been in no room for this long is closed.
    double lobbyIdleSeconds = 60.0;
    // Connections and rooms one address may hold at once.
    int connectionsPerAddress = 64;
    int roomsPerAddress = 50;
    // Log lines about one session: a burst, then this many a second.
    double logLinesPerSecond = 1.0;
    double logLinesBurst = 20.0;
};

class ServerMetrics;

struct ServerConfig;
// Why these settings cannot run ("" when they can): a room of the largest size
// whose state could not be sent to a joiner, and the like.
std::string CheckConfig(const ServerConfig& config);

struct ServerConfig {
    std::string address = "127.0.0.1";
    std::uint16_t port = 7777;  // 0: any free port (RoomServer::port() tells which)
    int maxRooms = 1000;
    int maxPlayersPerRoom = 16;  // also the size of a room created with no limit (0)
    int maxClients = 4000;       // connections at once, at most 4095 (ENet's peer limit)
    // Templates clients may create over the network (the car templates); any
    // other name is refused.
    std::vector<std::string> allowedTemplates;
    ServerLimits limits;
    // ENet keepalive: ping interval and the time after which a silent peer is
    // dropped (removed from its room as a leaver).
    std::uint32_t pingIntervalMs = 500;
    std::uint32_t timeoutMinimumMs = 5000;
    std::uint32_t timeoutMaximumMs = 15000;
    // Messages of one service tick go out together, one flush of every peer
    // per tick, so ENet packs each peer's messages into few datagrams.
    int tickMs = 5;
    // Bytes waiting for one peer: past this, its oldest stream updates are
    // dropped (newer ones supersede them); reliable messages are never
    // dropped, but a peer whose backlog grows past kickQueueBytes is cut off.
    std::size_t peerQueueBytes = 256 * 1024;
    std::size_t kickQueueBytes = 4 * 1024 * 1024;
    double summarySeconds = 60.0;  // load summary interval
    std::uint64_t seed = 0;        // random join choice; 0: from the system
    LogSink log = LogToStderr;
    // The cluster's room registry (Redis, "host:port"); empty: the server
    // stands alone. Its entry is written every registryIntervalSeconds and
    // expires registryTtlSeconds after the last write.
    std::string registry;
    // The address clients reach this server at ("host:port"); empty: the
    // listening address and port.
    std::string advertise;
    double registryIntervalSeconds = 0.25;
    double registryTtlSeconds = 3.0;
    // Counters and gauges for the metrics endpoint; none when null.
    std::shared_ptr<ServerMetrics> metrics;
};

}  // namespace dt::server
