#pragma once
// ServerMetrics: what an operator watches a server by, as the counters and
// gauges of the text exposition format that monitoring systems scrape.
// MetricsEndpoint serves them over HTTP at /metrics, and any other page the
// server adds (the master's status page at /).
//
// Threads: the server's loop counts and publishes; the endpoint's threads
// render. Counters are atomics; gauges are published as one snapshot.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "server/ServerConfig.h"

namespace dt::server {

class ServerMetrics {
public:
    // The state of the server at one moment, published by its loop.
    struct Gauges {
        int halfOpen = 0;       // connections not yet established
        int awaitingHello = 0;  // established, no hello yet
        int inLobby = 0;        // past hello, in no room
        int inRoom = 0;
        int rooms = 0;
        int players = 0;
        std::size_t queuedBytes = 0;  // waiting in the server's per-client queues
        long residentKilobytes = 0;
    };

    // A message by its first byte (the message type).
    void CountIn(std::uint8_t type, std::size_t bytes);
    void CountOut(std::uint8_t type, std::size_t bytes, std::size_t receivers);
    // A refusal by its error code, a disconnect by its reason.
    void CountRefusal(std::uint8_t code);
    void CountDisconnect(std::uint32_t reason);
    void CountShed(std::uint64_t streamUpdates);
    // The work of one tick (arrivals, rules, the flush), in seconds.
    void ObserveTick(double seconds);
    void Publish(const Gauges& gauges);
    // Lines of the caller's own, appended to the exposition (the master's
    // cluster gauges); each ends in a newline.
    void SetExtra(std::function<std::string()> extra);

    std::uint64_t messagesIn(std::uint8_t type) const { return in_[type].messages.load(); }
    std::uint64_t messagesOut(std::uint8_t type) const { return out_[type].messages.load(); }

    std::string Render() const;

    // Upper bounds of the tick histogram's buckets, in seconds.
    static constexpr std::array<double, 10> kTickBuckets{0.0002, 0.0005, 0.001, 0.002, 0.005,
                                                         0.01,   0.02,   0.05,  0.1,   0.25};

private:
    struct Traffic {
        std::atomic<std::uint64_t> messages{0};
        std::atomic<std::uint64_t> bytes{0};
    };
    std::array<Traffic, 256> in_;
    std::array<Traffic, 256> out_;
    std::array<std::atomic<std::uint64_t>, 256> refusals_{};
    std::array<std::atomic<std::uint64_t>, 8> disconnects_{};
    std::atomic<std::uint64_t> shed_{0};
    std::array<std::atomic<std::uint64_t>, kTickBuckets.size() + 1> tickBuckets_{};
    std::atomic<std::uint64_t> tickCount_{0};
    std::atomic<std::uint64_t> tickNanoseconds_{0};
    mutable std::mutex mutex_;
    Gauges gauges_;
    std::function<std::string()> extra_;
};

// A small HTTP server on its own threads. Pages are registered before Start.
class MetricsEndpoint {
public:
    explicit MetricsEndpoint(LogSink log);
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    // `render` is called on the endpoint's threads for every request of `path`.
    void AddPage(const std::string& path, std::string contentType, std::function<std::string()> render);
    // Binds "HOST:PORT" (port 0: any free one) and serves; false (with a log
    // line) when it cannot.
    bool Start(const std::string& host, int port);
    void Stop();
    int port() const { return port_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

// "HOST:PORT" or "PORT" (then on 127.0.0.1), port 0 to 65535; false when it is neither.
bool ParseListenAddress(const std::string& text, std::string& host, int& port);

}  // namespace dt::server
