#include "server/RoomServer.h"

#include <enet/enet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <unordered_map>

#include "server/RoomService.h"

namespace dt::server {

namespace {

// Events handled in one Poll before the timers get their turn.
constexpr int kMaxEventsPerPoll = 4096;
// The largest packet a client may send, and the most a peer may keep waiting
// for reassembly: far below ENet's defaults of 32 MB each.
constexpr std::size_t kMaxWaitingBytes = 256 * 1024;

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

}  // namespace

struct RoomServer::Impl final : Transport {
    explicit Impl(ServerConfig c) : config(std::move(c)) {
        if (!config.log) config.log = LogToStderr;
    }

    ~Impl() override {
        if (host) enet_host_destroy(host);
    }

    void Send(std::span<const SessionId> to, SessionId except, std::uint8_t channel,
              std::span<const std::uint8_t> bytes) override {
        const enet_uint32 flags = channel == net::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        if (!packet) return;
        // One packet for every receiver: ENet counts its references.
        for (SessionId id : to) {
            if (id == except) continue;
            auto it = peers.find(id);
            if (it != peers.end()) enet_peer_send(it->second, channel, packet);
        }
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
    }

    void Kick(SessionId id, net::KickReason reason) override {
        auto it = peers.find(id);
        if (it != peers.end()) enet_peer_disconnect_later(it->second, static_cast<enet_uint32>(reason));
    }

    double Now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void Handle(ENetEvent& event) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                SessionId id = nextId++;
                if (nextId == 0) nextId = 1;
                event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                enet_peer_timeout(event.peer, 0, config.timeoutMinimumMs, config.timeoutMaximumMs);
                enet_peer_ping_interval(event.peer, config.pingIntervalMs);
                peers[id] = event.peer;
                service->OnConnect(id, Now());
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                const auto id = static_cast<SessionId>(reinterpret_cast<std::uintptr_t>(event.peer->data));
                if (id != 0) service->OnMessage(id, {event.packet->data, event.packet->dataLength}, Now());
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const auto id = static_cast<SessionId>(reinterpret_cast<std::uintptr_t>(event.peer->data));
                event.peer->data = nullptr;
                if (id != 0) {
                    service->OnDisconnect(id);
                    peers.erase(id);
                }
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    ServerConfig config;
    ENetHost* host = nullptr;
    std::unique_ptr<RoomService> service;
    std::unordered_map<SessionId, ENetPeer*> peers;
    SessionId nextId = 1;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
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
    if (!InitEnet()) return fail("ENet could not be initialised");
    if (s.host) return true;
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
    s.service = std::make_unique<RoomService>(s.config, s);
    s.lastSummary = s.Now();
    s.config.log(LogLevel::Info, "listening on " + s.config.address + ":" + std::to_string(port()) + " (" +
                                     std::to_string(s.config.maxRooms) + " rooms of up to " +
                                     std::to_string(s.config.maxPlayersPerRoom) + " players, " +
                                     std::to_string(clients) + " clients)");
    return true;
}

std::uint16_t RoomServer::port() const {
    return impl_->host ? impl_->host->address.port : 0;
}

void RoomServer::Poll(int timeoutMs) {
    Impl& s = *impl_;
    if (!s.host) return;
    ENetEvent event;
    int handled = 0;
    int result = enet_host_service(s.host, &event, static_cast<enet_uint32>(std::max(0, timeoutMs)));
    while (result > 0) {
        s.Handle(event);
        if (++handled >= kMaxEventsPerPoll) {
            enet_host_flush(s.host);
            break;
        }
        result = enet_host_service(s.host, &event, 0);
    }
    const double now = s.Now();
    s.service->Tick(now);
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
    for (auto& [id, peer] : s.peers)
        enet_peer_disconnect(peer, static_cast<enet_uint32>(net::KickReason::ServerShutdown));
    enet_host_flush(s.host);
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
    char line[320];
    std::snprintf(line, sizeof line,
                  "load: %d clients, %d rooms, %d players in rooms; last %.1f s: %llu messages in (%.0f/s), "
                  "%llu out (%.0f/s), %llu refused, %llu disconnected; memory %ld KB",
                  s.service->sessionCount(), s.service->roomCount(), s.service->playersInRooms(), span,
                  static_cast<unsigned long long>(in), static_cast<double>(in) / span,
                  static_cast<unsigned long long>(out), static_cast<double>(out) / span,
                  static_cast<unsigned long long>(st.refused - s.lastStats.refused),
                  static_cast<unsigned long long>(st.kicked - s.lastStats.kicked), ResidentKilobytes());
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
