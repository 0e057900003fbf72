/*
 * Keeps running counts of a server's traffic, refusals, disconnects and tick times, and turns them
 * into one text page on request. The counting methods only add to atomics, so they never wait for
 * a reader; Publish and SetExtra replace mutex-guarded values, which Render copies out before it
 * formats anything. The HTTP half knows nothing of the counters: it gets its pages as functions
 * and runs them on its own threads. Pages go in first, then Start binds and launches the listening
 * thread, and Stop, which the destructor also calls, joins it.
 */
#include "server/Metrics.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/net/Protocol.h"

namespace dt::server {

namespace {

// "no matching room" -> "no_matching_room": label values that read well in a query.
std::string Label(std::string text) {
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

// Empty labels leave out the braces as well, so a rooms value of 3 gives "drivetown_rooms 3".
void Line(std::string& out, const char* name, const std::string& labels, std::uint64_t value) {
    out += name;
    if (!labels.empty()) out += "{" + labels + "}";
    out += " " + std::to_string(value) + "\n";
}

// Goes once before the samples of its metric, since the format expects a metric's help, type and
// samples in one group.
void Header(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

// A one-byte type cannot index past the 256 entries. Relaxed order is enough because no other data
// is read on the strength of these counters.
void ServerMetrics::CountIn(std::uint8_t type, std::size_t bytes) {
    in_[type].messages.fetch_add(1, std::memory_order_relaxed);
    in_[type].bytes.fetch_add(bytes, std::memory_order_relaxed);
}

// The size is that of one copy: 100 bytes sent to 8 receivers add 8 messages and 800 bytes, and no
// receivers add nothing.
void ServerMetrics::CountOut(std::uint8_t type, std::size_t bytes, std::size_t receivers) {
    out_[type].messages.fetch_add(receivers, std::memory_order_relaxed);
    out_[type].bytes.fetch_add(bytes * receivers, std::memory_order_relaxed);
}

void ServerMetrics::CountRefusal(std::uint8_t code) {
    refusals_[code].fetch_add(1, std::memory_order_relaxed);
}

void ServerMetrics::CountDisconnect(std::uint32_t reason) {
    // Reasons beyond the table share its last slot: with 8 slots, reason 12 is counted in slot 7.
    // Without the clamp a large reason would write outside the array.
    disconnects_[std::min<std::size_t>(reason, disconnects_.size() - 1)].fetch_add(1,
                                                                                   std::memory_order_relaxed);
}

void ServerMetrics::CountShed(std::uint64_t streamUpdates) {
    shed_.fetch_add(streamUpdates, std::memory_order_relaxed);
}

void ServerMetrics::ObserveTick(double seconds) {
    // Finds the first bound not below the time, so bounds are inclusive: 0.001 s stops at index 2,
    // 0.0015 s at index 3. A tick of 0.3 s passes all ten bounds and lands in the extra slot at
    // index 10.
    std::size_t bucket = 0;
    while (bucket < kTickBuckets.size() && seconds > kTickBuckets[bucket]) ++bucket;
    tickBuckets_[bucket].fetch_add(1, std::memory_order_relaxed);
    tickCount_.fetch_add(1, std::memory_order_relaxed);
    // The sum is kept in whole nanoseconds, so 0.25 s adds 250000000. A negative time is raised to
    // zero first, as converting a negative double to unsigned is undefined.
    tickNanoseconds_.fetch_add(static_cast<std::uint64_t>(std::max(0.0, seconds) * 1e9),
                               std::memory_order_relaxed);
}

void ServerMetrics::Publish(const Gauges& gauges) {
    std::lock_guard lock(mutex_);
    gauges_ = gauges;
}

void ServerMetrics::SetExtra(std::function<std::string()> extra) {
    // Replaces any earlier function, and an empty one turns the addition off. The function runs on
    // whichever thread renders, so what it captures must be usable there.
    std::lock_guard lock(mutex_);
    extra_ = std::move(extra);
}

std::string ServerMetrics::Render() const {
    Gauges g;
    std::function<std::string()> extra;
    {
        // The lock covers only the copies. Formatting and the extra function run after it is
        // released, so a slow page doesn't hold up Publish.
        std::lock_guard lock(mutex_);
        g = gauges_;
        extra = extra_;
    }
    std::string out;
    out.reserve(8192);
    Header(out, "drivetown_connections", "gauge", "Connections by state.");
    Line(out, "drivetown_connections", "state=\"half_open\"", g.halfOpen);
    Line(out, "drivetown_connections", "state=\"awaiting_hello\"", g.awaitingHello);
    Line(out, "drivetown_connections", "state=\"in_lobby\"", g.inLobby);
    Line(out, "drivetown_connections", "state=\"in_room\"", g.inRoom);
    Header(out, "drivetown_rooms", "gauge", "Rooms held.");
    Line(out, "drivetown_rooms", "", g.rooms);
    Header(out, "drivetown_players", "gauge", "Players in rooms.");
    Line(out, "drivetown_players", "", g.players);
    Header(out, "drivetown_queued_bytes", "gauge", "Bytes waiting in the per-client queues.");
    Line(out, "drivetown_queued_bytes", "", g.queuedBytes);
    Header(out, "drivetown_resident_bytes", "gauge", "Resident memory of the process.");
    Line(out, "drivetown_resident_bytes", "",
         static_cast<std::uint64_t>(std::max(0L, g.residentKilobytes)) * 1024);

    // One pass over the table yields two metrics. Byte lines are gathered aside and appended under
    // their own header, because mixing them with the message lines would break up both groups.
    // Types with no messages are left out.
    const auto traffic = [&out](const char* messages, const char* bytes, const char* way,
                                const std::array<Traffic, 256>& table) {
        Header(out, messages, "counter", (std::string("Messages ") + way + " by type.").c_str());
        std::string bytesLines;
        for (std::size_t t = 0; t < table.size(); ++t) {
            const std::uint64_t n = table[t].messages.load(std::memory_order_relaxed);
            if (n == 0) continue;
            const std::string label =
                "type=\"" + std::string(net::ToString(static_cast<net::MsgType>(t))) + "\"";
            Line(out, messages, label, n);
            Line(bytesLines, bytes, label, table[t].bytes.load(std::memory_order_relaxed));
        }
        Header(out, bytes, "counter", (std::string("Bytes ") + way + " by message type.").c_str());
        out += bytesLines;
    };
    traffic("drivetown_messages_in_total", "drivetown_bytes_in_total", "received", in_);
    traffic("drivetown_messages_out_total", "drivetown_bytes_out_total", "sent (per receiver)", out_);

    Header(out, "drivetown_refusals_total", "counter", "Requests refused, by reason.");
    for (std::size_t code = 1; code < refusals_.size(); ++code)
        if (const std::uint64_t n = refusals_[code].load(std::memory_order_relaxed); n != 0)
            Line(out, "drivetown_refusals_total",
                 "reason=\"" + Label(net::ToString(static_cast<net::NetError>(code))) + "\"", n);
    Header(out, "drivetown_disconnects_total", "counter", "Clients the server disconnected, by reason.");
    // Slot 0 gets a fixed label here instead of a name from the protocol.
    for (std::size_t reason = 0; reason < disconnects_.size(); ++reason)
        if (const std::uint64_t n = disconnects_[reason].load(std::memory_order_relaxed); n != 0)
            Line(out, "drivetown_disconnects_total",
                 "reason=\"" +
                     (reason == 0 ? std::string("cut_off")
                                  : Label(net::ToString(static_cast<net::KickReason>(reason)))) +
                     "\"",
                 n);
    Header(out, "drivetown_shed_stream_updates_total", "counter",
           "Stream updates dropped from queues over their bound.");
    Line(out, "drivetown_shed_stream_updates_total", "", shed_.load(std::memory_order_relaxed));

    Header(out, "drivetown_tick_seconds", "histogram", "Work of one server tick.");
    // Each slot holds only its own ticks, while the format wants every bucket to include the
    // smaller ones: slots of 4, 3 and 0 are written as 4, 7 and 7. The last, "+Inf", therefore
    // covers all slots.
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b < tickBuckets_.size(); ++b) {
        cumulative += tickBuckets_[b].load(std::memory_order_relaxed);
        char le[32];
        if (b < kTickBuckets.size())
            std::snprintf(le, sizeof le, "%g", kTickBuckets[b]);
        else
            std::snprintf(le, sizeof le, "+Inf");
        Line(out, "drivetown_tick_seconds_bucket", std::string("le=\"") + le + "\"", cumulative);
    }
    char sum[64];
    // Formatted by hand because Line takes only whole numbers; nine decimals keep the nanoseconds.
    std::snprintf(sum, sizeof sum, "drivetown_tick_seconds_sum %.9f\n",
                  static_cast<double>(tickNanoseconds_.load(std::memory_order_relaxed)) / 1e9);
    out += sum;
    Line(out, "drivetown_tick_seconds_count", "", tickCount_.load(std::memory_order_relaxed));
    if (extra) out += extra();
    return out;
}

// --- the endpoint
struct MetricsEndpoint::Impl {
    LogSink log;
    httplib::Server http;
    std::thread thread;
};

MetricsEndpoint::MetricsEndpoint(LogSink log) : impl_(std::make_unique<Impl>()) {
    // An empty sink is replaced here, so later code can call the log unchecked.
    impl_->log = log ? std::move(log) : LogSink(LogToStderr);
    // Few clients, short pages: a small pool is plenty.
    impl_->http.new_task_queue = [] { return new httplib::ThreadPool(2); };
    // With two workers, a stalled client ties up half the pool; these limits, in seconds, bound
    // each wait on it.
    impl_->http.set_read_timeout(2, 0);
    impl_->http.set_write_timeout(2, 0);
}

MetricsEndpoint::~MetricsEndpoint() {
    // Destroying a std::thread that is still joinable ends the process, so the join must come
    // first.
    Stop();
}

void MetricsEndpoint::AddPage(const std::string& path, std::string contentType,
                              std::function<std::string()> render) {
    impl_->http.Get(path, [type = std::move(contentType), render = std::move(render)](
                              const httplib::Request&, httplib::Response& response) {
        response.set_content(render(), type.c_str());
    });
}

bool MetricsEndpoint::Start(const std::string& host, int port) {
    Impl& s = *impl_;
    // A joinable thread marks the endpoint as started; a second call succeeds without looking at
    // its arguments.
    if (s.thread.joinable()) return true;
    // Both ways of binding end in one value: the port in use, or a number not above zero on
    // failure.
    port_ = port == 0 ? s.http.bind_to_any_port(host) : (s.http.bind_to_port(host, port) ? port : -1);
    if (port_ <= 0) {
        s.log(LogLevel::Error, "cannot serve metrics on " + host.substr(0, 100) + ":" + std::to_string(port) +
                                   " (is the port taken?)");
        port_ = 0;
        return false;
    }
    // Binding is already done, so the caller learns of a failure directly and port() is valid
    // before the thread runs.
    s.thread = std::thread([&s] { s.http.listen_after_bind(); });
    s.log(LogLevel::Info, "metrics on http://" + host + ":" + std::to_string(port_) + "/metrics");
    return true;
}

void MetricsEndpoint::Stop() {
    Impl& s = *impl_;
    // Makes Stop harmless before Start and when repeated. The wait below lasts at most 400 times 5
    // ms, about 2 seconds.
    if (!s.thread.joinable()) return;
    // A stop before the listening loop has begun would be missed by it.
    for (int i = 0; i < 400 && !s.http.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    s.http.stop();
    s.thread.join();
}

bool ParseListenAddress(const std::string& text, std::string& host, int& port) {
    // Splitting at the last colon keeps those inside a bracketed IPv6 host: "[::1]:9100" gives
    // "[::1]" and 9100.
    const auto colon = text.rfind(':');
    host = colon == std::string::npos ? "127.0.0.1" : text.substr(0, colon);
    const std::string digits = colon == std::string::npos ? text : text.substr(colon + 1);
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, port);
    // Requiring the parse to reach the end rejects "80x", and ":9100" fails for its empty host.
    // The outputs may have been written even when the result is false.
    return !host.empty() && !digits.empty() && ec == std::errc{} && ptr == end && port >= 0 && port <= 65535;
}

}  // namespace dt::server
