#include "server/RoomServer.h"

#include <enet/enet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <thread>
#include <unordered_map>

#include "server/Metrics.h"
#include "server/Registry.h"
#include "server/RoomService.h"

namespace dt::server {

namespace {

// Events handled in one Poll before the timers get their turn.
constexpr int kMaxEventsPerPoll = 4096;
// The largest packet a client may send, and the most a peer may keep waiting
// for reassembly: far below ENet's defaults of 32 MB each.
constexpr std::size_t kMaxWaitingBytes = 256 * 1024;
constexpr std::size_t kSocketBytesPerPeer = 4 * 1024;
// How often the gauges of the metrics endpoint are brought up to date.
constexpr double kGaugeSeconds = 0.25;

bool InitEnet() {
    static const bool ok = enet_initialize() == 0;
    return ok;
}

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return -1;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int SocketBuffer(ENetSocket socket, int option) {
    int value = 0;
    socklen_t size = sizeof value;
    getsockopt(socket, SOL_SOCKET, option, &value, &size);
    return value;
}

}  // namespace

struct RoomServer::Impl final : Transport {
    explicit Impl(ServerConfig c) : config(std::move(c)), metrics(config.metrics.get()) {
        if (!config.log) config.log = LogToStderr;
    }

    ~Impl() override {
        for (auto& [id, peer] : peers) Drop(peer);
        if (host) enet_host_destroy(host);
    }

    // A message waiting for the tick's flush; the queue holds a reference.
    struct Outgoing {
        ENetPacket* packet;
        std::uint8_t channel;
    };
    struct Peer {
        ENetPeer* peer = nullptr;
        std::deque<Outgoing> queue;
        std::size_t bytes = 0;
        std::size_t streams = 0;  // stream updates among the queue
        bool dirty = false;
    };

    static void Release(ENetPacket* packet) {
        if (--packet->referenceCount == 0) enet_packet_destroy(packet);
    }
    static void Drop(Peer& p) {
        for (const Outgoing& o : p.queue) Release(o.packet);
        p.queue.clear();
        p.bytes = p.streams = 0;
    }
    // Gives the queue to ENet, which packs it into datagrams at the flush;
    // at most `limit` bytes (and at least one message), so ENet never holds
    // much more for a slow peer than the bound.
    static void HandOver(Peer& p, std::size_t limit = SIZE_MAX) {
        std::size_t given = 0;
        while (!p.queue.empty() && (given == 0 || given + p.queue.front().packet->dataLength <= limit)) {
            const Outgoing o = p.queue.front();
            p.queue.pop_front();
            given += o.packet->dataLength;
            p.bytes -= o.packet->dataLength;
            if (o.channel == net::kStreamChannel) --p.streams;
            enet_peer_send(p.peer, o.channel, o.packet);
            Release(o.packet);
        }
    }

    void Enqueue(SessionId id, Peer& p, ENetPacket* packet, std::uint8_t channel) {
        ++packet->referenceCount;
        p.queue.push_back({packet, channel});
        p.bytes += packet->dataLength;
        if (channel == net::kStreamChannel) ++p.streams;
        if (!p.dirty) {
            p.dirty = true;
            dirty.push_back(id);
        }
        // Over the bound the oldest stream updates go first: a newer update
        // of the same view supersedes them.
        for (auto it = p.queue.begin(); p.bytes > config.peerQueueBytes && p.streams > 0;) {
            if (it->channel != net::kStreamChannel) {
                ++it;
                continue;
            }
            p.bytes -= it->packet->dataLength;
            --p.streams;
            ++shedStreams;
            if (metrics) metrics->CountShed(1);
            Release(it->packet);
            it = p.queue.erase(it);
        }
    }

    void Send(std::span<const SessionId> to, SessionId except, std::uint8_t channel,
              std::span<const std::uint8_t> bytes) override {
        const enet_uint32 flags = channel == net::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        if (!packet) return;
        // One packet for every receiver: the queues and ENet count their references.
        ++packet->referenceCount;
        std::size_t receivers = 0;
        for (SessionId id : to) {
            if (id == except) continue;
            auto it = peers.find(id);
            if (it == peers.end()) continue;
            Enqueue(id, it->second, packet, channel);
            ++receivers;
        }
        Release(packet);
        if (metrics && !bytes.empty()) {
            metrics->CountOut(bytes[0], bytes.size(), receivers);
            // An Error reply: type, the refused request's type, then its code.
            if (bytes[0] == static_cast<std::uint8_t>(net::MsgType::Error) && bytes.size() >= 3)
                for (std::size_t i = 0; i < receivers; ++i) metrics->CountRefusal(bytes[2]);
        }
    }

    void Kick(SessionId id, net::KickReason reason) override {
        auto it = peers.find(id);
        if (it == peers.end()) return;
        if (metrics) metrics->CountDisconnect(static_cast<std::uint32_t>(reason));
        Peer& p = it->second;
        // A peer too far behind gets nothing more; any other gets what was
        // meant for it (its refusal, say) before the disconnect.
        if (p.bytes > config.kickQueueBytes) {
            Drop(p);
            enet_peer_disconnect(p.peer, static_cast<enet_uint32>(reason));
        } else {
            HandOver(p);
            enet_peer_disconnect_later(p.peer, static_cast<enet_uint32>(reason));
        }
    }

    // Once per tick: every peer with messages waiting gets them (up to the
    // bound), unless ENet still holds earlier ones for it (its window is
    // full: the peer is slow), in which case they wait here, where the bound
    // above applies.
    void Flush() {
        std::vector<SessionId> waiting;
        std::vector<SessionId> behind;
        for (SessionId id : dirty) {
            auto it = peers.find(id);
            if (it == peers.end()) continue;
            Peer& p = it->second;
            const bool idle = enet_list_empty(&p.peer->outgoingCommands);
            if (idle) HandOver(p, config.peerQueueBytes);
            if (p.queue.empty()) {
                p.dirty = false;
            } else {
                waiting.push_back(id);
                // Only a peer ENet still cannot send to is behind; a burst
                // to a peer that keeps up drains over the next ticks.
                if (!idle && p.bytes > config.kickQueueBytes) behind.push_back(id);
            }
        }
        dirty.swap(waiting);
        enet_host_flush(host);
        for (SessionId id : behind) {
            auto it = peers.find(id);
            if (it != peers.end())
                service->CutOff(
                    id, "cannot keep up (" + std::to_string(it->second.bytes / 1024) + " KB waiting)");
        }
    }

    double Now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void Handle(ENetEvent& event) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                ++connectionsTotal;
                SessionId id = nextId++;
                if (nextId == 0) nextId = 1;
                event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                enet_peer_timeout(event.peer, 0, config.timeoutMinimumMs, config.timeoutMaximumMs);
                enet_peer_ping_interval(event.peer, config.pingIntervalMs);
                peers[id].peer = event.peer;
                service->OnConnect(id, Now(), event.peer->address.host);
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                const auto id = static_cast<SessionId>(reinterpret_cast<std::uintptr_t>(event.peer->data));
                if (metrics)
                    metrics->CountIn(event.packet->dataLength > 0 ? event.packet->data[0] : 0,
                                     event.packet->dataLength);
                if (id != 0) service->OnMessage(id, {event.packet->data, event.packet->dataLength}, Now());
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const auto id = static_cast<SessionId>(reinterpret_cast<std::uintptr_t>(event.peer->data));
                event.peer->data = nullptr;
                if (id != 0) {
                    service->OnDisconnect(id);
                    auto it = peers.find(id);
                    if (it != peers.end()) {
                        Drop(it->second);
                        peers.erase(it);
                    }
                }
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    // Peers ENet holds that have not completed their connection.
    int HalfOpen() const {
        int n = 0;
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            const ENetPeerState state = host->peers[i].state;
            n += state >= ENET_PEER_STATE_CONNECTING && state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED ? 1 : 0;
        }
        return n;
    }

    std::size_t QueuedBytes() const {
        std::size_t n = 0;
        for (SessionId id : dirty)
            if (auto it = peers.find(id); it != peers.end()) n += it->second.bytes;
        return n;
    }

    // The gauges, for the metrics endpoint (their counts scan every session).
    void PublishGauges() {
        ServerMetrics::Gauges g;
        g.halfOpen = HalfOpen();
        g.awaitingHello = service->awaitingHello();
        g.inLobby = service->inLobby();
        g.inRoom = std::max(0, service->sessionCount() - g.awaitingHello - g.inLobby);
        g.rooms = service->roomCount();
        g.players = service->playersInRooms();
        g.queuedBytes = QueuedBytes();
        g.residentKilobytes = ResidentKilobytes();
        metrics->Publish(g);
    }

    // This server's entry in the cluster's room registry.
    void Register() {
        ServerEntry entry;
        entry.address = advertised;
        entry.clients = service->sessionCount();
        entry.maxClients = config.maxClients;
        entry.rooms = service->roomCount();
        entry.maxRooms = config.maxRooms;
        entry.maxPlayersPerRoom = config.maxPlayersPerRoom;
        entry.writtenAt = WallSeconds();
        entry.connections = connectionsTotal;
        entry.roomList = service->RoomSummaries();
        for (const RoomSummary& r : entry.roomList) entry.players += r.players;
        publisher->Offer(std::move(entry));
    }

    ServerConfig config;
    ServerMetrics* metrics = nullptr;
    std::unique_ptr<RegistryPublisher> publisher;
    std::string advertised;
    double nextRegistry = 0.0;
    std::uint64_t connectionsTotal = 0;
    double nextGauges = 0.0;
    ENetHost* host = nullptr;
    std::unique_ptr<RoomService> service;
    std::unordered_map<SessionId, Peer> peers;
    std::vector<SessionId> dirty;  // peers with messages waiting, each once
    std::uint64_t shedStreams = 0;
    std::uint64_t lastShed = 0;
    SessionId nextId = 1;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double nextTick = 0.0;
    bool backlog = false;
    double lastSummary = 0.0;
    ServiceStats lastStats;
};

RoomServer::RoomServer(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

RoomServer::~RoomServer() = default;

bool RoomServer::Start() {
    Impl& s = *impl_;
    const auto fail = [&s](const std::string& why) {
        s.config.log(LogLevel::Error, why);
        return false;
    };
    if (s.host) return true;
    if (std::string why = CheckConfig(s.config); !why.empty()) return fail("cannot start: " + why);
    if (!InitEnet()) return fail("ENet could not be initialised");
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, s.config.address.c_str()) != 0 &&
        enet_address_set_host(&address, s.config.address.c_str()) != 0)
        return fail("unknown address " + s.config.address);
    address.port = s.config.port;
    const auto clients = static_cast<std::size_t>(std::clamp(s.config.maxClients, 1, 4095));
    s.host = enet_host_create(&address, clients, net::kChannelCount, 0, 0);
    if (!s.host)
        return fail("cannot listen on " + s.config.address + ":" + std::to_string(s.config.port) +
                    " (is another server running there?)");
    s.host->maximumPacketSize = net::kMaxClientMessageBytes;
    s.host->maximumWaitingData = kMaxWaitingBytes;
    // ENet refuses a connection from an address that holds this many already.
    s.host->duplicatePeers = static_cast<std::size_t>(s.config.limits.connectionsPerAddress);
    // A burst of arrivals from every peer at once must fit in the socket's
    // buffers: a few datagrams per peer (the kernel may grant less).
    const int wanted = static_cast<int>(
        std::clamp<std::size_t>(clients * kSocketBytesPerPeer, 256 * 1024, 16 * 1024 * 1024));
    enet_socket_set_option(s.host->socket, ENET_SOCKOPT_RCVBUF, wanted);
    enet_socket_set_option(s.host->socket, ENET_SOCKOPT_SNDBUF, wanted);
    s.service = std::make_unique<RoomService>(s.config, s);
    if (!s.config.registry.empty()) {
        RegistryAddress registry;
        if (!ParseRegistryAddress(s.config.registry, registry))
            return fail("the room registry " + s.config.registry.substr(0, 100) + " is not HOST:PORT");
        if (s.config.advertise.empty() && (s.config.address == "0.0.0.0" || s.config.address == "::"))
            return fail(
                "a room server listening on every address needs --advertise HOST:PORT for the players");
        s.advertised = !s.config.advertise.empty() ? s.config.advertise
                                                   : s.config.address + ":" + std::to_string(port());
        s.publisher = std::make_unique<RegistryPublisher>(registry, s.config.registryIntervalSeconds,
                                                          s.config.registryTtlSeconds, s.config.log);
        s.config.log(LogLevel::Info, "registering as " + s.advertised.substr(0, 100) +
                                         " in the room registry at " + s.config.registry.substr(0, 100));
    }
    s.lastSummary = s.nextTick = s.Now();
    s.config.log(LogLevel::Info,
                 "listening on " + s.config.address + ":" + std::to_string(port()) + " (" +
                     std::to_string(s.config.maxRooms) + " rooms of up to " +
                     std::to_string(s.config.maxPlayersPerRoom) + " players, " + std::to_string(clients) +
                     " clients, " + std::to_string(s.config.limits.connectionsPerAddress) +
                     " per address; tick " + std::to_string(s.config.tickMs) + " ms; socket buffers " +
                     std::to_string(SocketBuffer(s.host->socket, SO_RCVBUF) / 1024) + " KB in, " +
                     std::to_string(SocketBuffer(s.host->socket, SO_SNDBUF) / 1024) + " KB out of " +
                     std::to_string(wanted / 1024) + " KB asked)");
    return true;
}

std::uint16_t RoomServer::port() const {
    return impl_->host ? impl_->host->address.port : 0;
}

void RoomServer::Poll(int timeoutMs) {
    Impl& s = *impl_;
    if (!s.host) return;
    // Arrivals wait in the socket until the tick, then are taken in large
    // batches: every ENet service call walks the whole peer table, so one
    // call per arriving datagram would cost more than the relay itself.
    // Messages go out at the tick either way, so the wait adds no latency.
    if (!s.backlog) {
        const double untilTick = s.nextTick - s.Now();
        if (untilTick > 0.0) {
            std::this_thread::sleep_for(
                std::chrono::duration<double>(std::min(untilTick, std::max(0, timeoutMs) / 1000.0)));
            if (s.Now() < s.nextTick) return;
        }
    }
    const double workStart = s.Now();
    ENetEvent event;
    int handled = 0;
    int result = enet_host_service(s.host, &event, 0);
    while (result > 0) {
        s.Handle(event);
        if (++handled >= kMaxEventsPerPoll) break;
        result = enet_host_service(s.host, &event, 0);
    }
    // Stopped by the cap: more is waiting, so the deadlines wait too, and
    // the next poll goes on at once.
    s.backlog = handled >= kMaxEventsPerPoll;
    const double now = s.Now();
    const double tick = s.config.tickMs / 1000.0;
    s.nextTick = std::min(std::max(s.nextTick + tick, now), now + tick);
    s.service->Tick(now, s.backlog);
    s.Flush();
    if (s.metrics) {
        s.metrics->ObserveTick(s.Now() - workStart);
        if (now >= s.nextGauges) {
            s.nextGauges = now + kGaugeSeconds;
            s.PublishGauges();
        }
    }
    if (s.publisher && now >= s.nextRegistry) {
        s.nextRegistry = now + s.config.registryIntervalSeconds;
        s.Register();
    }
    if (now - s.lastSummary >= s.config.summarySeconds) LogSummary();
}

void RoomServer::Run(const std::atomic<bool>& stop, std::atomic<bool>* summary) {
    while (!stop.load(std::memory_order_relaxed)) {
        Poll(20);
        if (summary && summary->exchange(false)) LogSummary();
    }
}

void RoomServer::Shutdown() {
    Impl& s = *impl_;
    if (!s.host) return;
    for (auto& [id, peer] : s.peers) {
        Impl::HandOver(peer);
        enet_peer_disconnect(peer.peer, static_cast<enet_uint32>(net::KickReason::ServerShutdown));
    }
    enet_host_flush(s.host);
    s.publisher.reset();
    s.config.log(LogLevel::Info, "stopped");
}

void RoomServer::LogSummary() {
    Impl& s = *impl_;
    if (!s.service) return;
    const double now = s.Now();
    const double span = std::max(1e-3, now - s.lastSummary);
    const ServiceStats& st = s.service->stats();
    const auto in = st.messagesIn - s.lastStats.messagesIn;
    const auto out = st.messagesOut - s.lastStats.messagesOut;
    char line[512];
    std::snprintf(
        line, sizeof line,
        "load: %d clients (%d half-open, %d awaiting hello, %d in no room), %d rooms, %d players in "
        "rooms; last %.1f s: %llu messages in (%.0f/s), %llu out (%.0f/s), %llu stream updates shed, "
        "%llu refused, %llu disconnected; %zu KB queued; memory %ld KB",
        s.service->sessionCount(), s.HalfOpen(), s.service->awaitingHello(), s.service->inLobby(),
        s.service->roomCount(), s.service->playersInRooms(), span, static_cast<unsigned long long>(in),
        static_cast<double>(in) / span, static_cast<unsigned long long>(out), static_cast<double>(out) / span,
        static_cast<unsigned long long>(s.shedStreams - s.lastShed),
        static_cast<unsigned long long>(st.refused - s.lastStats.refused),
        static_cast<unsigned long long>(st.kicked - s.lastStats.kicked), s.QueuedBytes() / 1024,
        ResidentKilobytes());
    s.lastShed = s.shedStreams;
    s.config.log(LogLevel::Info, line);
    s.lastStats = st;
    s.lastSummary = now;
}

int RoomServer::clientCount() const {
    return impl_->service ? impl_->service->sessionCount() : 0;
}
int RoomServer::roomCount() const {
    return impl_->service ? impl_->service->roomCount() : 0;
}

RoomServerThread::RoomServerThread(ServerConfig config)
    : server_(std::make_unique<RoomServer>(std::move(config))) {}

RoomServerThread::~RoomServerThread() {
    Stop();
}

bool RoomServerThread::Start() {
    if (thread_.joinable()) return true;
    if (!server_->Start()) return false;
    port_ = server_->port();
    stop_ = false;
    thread_ = std::thread([this] {
        server_->Run(stop_, &summary_);
        server_->Shutdown();
    });
    return true;
}

void RoomServerThread::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

}  // namespace dt::server
