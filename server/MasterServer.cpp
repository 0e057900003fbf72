/*
 * Runs the front server of a cluster: clients connect over ENet, say hello, ask to join or create
 * a room, and are told the address of a room server to go to. Poll drives everything: Handle turns
 * ENet events into sessions and messages, OnMessage checks and routes them, and Tick ages
 * placements, takes new registry reads and closes overdue sessions. Choices rest on the latest
 * registry snapshot corrected by the placements made since. Start must succeed before Poll does
 * any work. StatusPage and ClusterMetrics read a separate copy under a mutex, apart from the
 * loop's own state.
 */
#include "server/MasterServer.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <unordered_map>

#include "platform/net/Protocol.h"
#include "server/Metrics.h"

// Sections: sessions; receiving; answering; placing; timers; sending; the
// status page and metrics; the loop.

namespace dt::server {

using namespace dt::net;

namespace {

// Placements are remembered this long: past it, every live server has
// written an entry that shows them.
constexpr double kPendingSeconds = 5.0;
// What a client sent on takes to reach its room server and ask there: a
// placement this much older than an entry may not be in it yet.
constexpr double kTransitSeconds = 0.5;
// A client sent on leaves the front at once; one still there after this is closed.
constexpr double kSentOnSeconds = 5.0;
// Takes the place of the room in a pending key to count whatever was sent to a server. The leading
// control byte sets it apart from an ordinary room name, and the empty name is already used for
// new rooms.
constexpr const char* kAnyRoom = "\x01any";
// Servers that dropped out stay on the status page this long.
constexpr double kGoneShownSeconds = 120.0;
// The lowest protocol whose clients understand being sent on; older ones are refused with
// NotAllowed.
constexpr std::uint16_t kFirstFollowingVersion = 2;

// The static local makes ENet initialise once per process, however many servers are started, and
// keeps the outcome for later calls.
bool InitMasterEnet() {
    static const bool ok = enet_initialize() == 0;
    return ok;
}

// The input is cut to 200 bytes before escaping, so the cut can't fall inside an entity; the
// result may be longer than 200.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 200)) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

// Sessions, placements and the snapshot have no lock and belong to the thread that calls Poll.
// What StatusPage and ClusterMetrics read is the status member, behind statusMutex, and the two
// atomic redirect counters.
struct MasterServer::Impl {
    // --- sessions
    struct Session {
        // A session moves from Hello to Lobby to SentOn, and from any of them to Closed when
        // kicked. A closed one stays in the map until ENet reports the disconnect.
        enum class Phase { Hello, Lobby, SentOn, Closed };
        ENetPeer* peer = nullptr;
        Phase phase = Phase::Hello;
        std::uint16_t protocol = 0;
        std::string appKey;
        std::uint32_t address = 0;
        double deadline = 0.0;  // of its hello, then of its stay
        // A token bucket: OnMessage refills it by elapsed time and takes one token a message.
        double tokens = 0.0;
        double tokensAt = 0.0;
        std::deque<double> refusals;
    };
    // Times here are wall-clock, because they are compared with the writtenAt of registry entries.
    struct Placement {
        double at = 0.0;
        std::string server;
        std::string room;  // empty for a new room
    };
    // lastSeen takes the steady-clock time of the registry read that showed the server, not the
    // time its entry was written.
    struct Known {
        ServerEntry entry;
        double lastSeen = 0.0;
        bool live = false;
        bool reported = false;  // its dropping out was logged
    };

    explicit Impl(MasterConfig c) : config(std::move(c)), metrics(config.server.metrics.get()) {
        if (!config.server.log) config.server.log = LogToStderr;
        // A seed other than 0 makes the random room choice repeatable; 0 draws one from the
        // system.
        random.seed(config.server.seed != 0 ? config.server.seed : std::random_device{}());
    }
    // Shutdown leaves the ENet host open, so it is released here.
    ~Impl() {
        if (host) enet_host_destroy(host);
    }

    void Log(LogLevel level, const std::string& line) const { config.server.log(level, line); }
    // Three time bases are in use and must not be mixed. Now counts from construction and times
    // sessions, sweeps and log tokens; plain SteadySeconds goes with snapshot.readAt; WallSeconds
    // goes with placements and writtenAt.
    double Now() const { return SteadySeconds() - start; }

    // --- receiving
    void Handle(ENetEvent& event) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                const std::uint32_t id = nextId++;
                // Zero is skipped when the counter wraps, since a peer whose data was cleared
                // reads as id 0.
                if (nextId == 0) nextId = 1;
                // The peer carries the id and not a pointer to its session, so a late event for an
                // erased session simply finds nothing in the map.
                event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                enet_peer_timeout(event.peer, 0, config.server.timeoutMinimumMs,
                                  config.server.timeoutMaximumMs);
                enet_peer_ping_interval(event.peer, config.server.pingIntervalMs);
                Session& s = sessions[id];
                s.peer = event.peer;
                s.address = event.peer->address.host;
                s.deadline = Now() + config.server.limits.handshakeSeconds;
                // Starts with a full bucket, so a new client may send its first messages in one
                // burst.
                s.tokens = config.server.limits.operationsBurst;
                s.tokensAt = Now();
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                const auto id =
                    static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(event.peer->data));
                // Counted before the session lookup, so traffic without a session shows up too; an
                // empty packet counts as type 0.
                if (metrics)
                    metrics->CountIn(event.packet->dataLength > 0 ? event.packet->data[0] : 0,
                                     event.packet->dataLength);
                auto it = sessions.find(id);
                if (it != sessions.end())
                    OnMessage(id, it->second, {event.packet->data, event.packet->dataLength});
                // OnMessage reads straight from the packet's memory, so the packet is freed only
                // after it returns, and also when no session was found.
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const auto id =
                    static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(event.peer->data));
                // ENet reuses peer slots, so the old id must not linger. This is the only place a
                // session leaves the map.
                event.peer->data = nullptr;
                sessions.erase(id);
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    void OnMessage(std::uint32_t id, Session& s, std::span<const std::uint8_t> bytes) {
        // Messages that still arrive after a kick are dropped without an answer, a token or
        // another refusal.
        if (s.phase == Session::Phase::Closed) return;
        const double now = Now();
        const ServerLimits& l = config.server.limits;
        const std::uint8_t type = bytes.empty() ? 0 : bytes[0];
        // Read from the raw byte ahead of decoding, so that even a rate-limited or undecodable
        // message gets a refusal naming its request. Bytes outside the known range become None
        // instead of an invalid enum value.
        const MsgType request = type >= 1 && type <= static_cast<std::uint8_t>(MsgType::Stream)
                                    ? static_cast<MsgType>(type)
                                    : MsgType::None;
        // With a rate of 10 a second and a burst of 20, a client at 2 tokens that waits half a
        // second has 2 + 0.5 x 10 = 7. Messages refused here still count towards the flood limit
        // in Refuse.
        s.tokens = std::min(l.operationsBurst, s.tokens + (now - s.tokensAt) * l.operationsPerSecond);
        s.tokensAt = now;
        if (s.tokens < 1.0) return Refuse(id, s, request, NetError::RateLimited, "over its rate limit");
        s.tokens -= 1.0;

        Decoded<ClientMessage> decoded = DecodeClientMessage(bytes);
        if (!decoded.message) {
            Refuse(id, s, request, decoded.error, decoded.reason);
            // A client of the wrong protocol can't do better by trying again. If the refusal just
            // above already kicked it for flooding, Kick returns at once.
            if (decoded.error == NetError::ProtocolMismatch)
                Kick(id, s, KickReason::ProtocolMismatch, decoded.reason);
            return;
        }
        ClientMessage& message = *decoded.message;
        const MsgType kind = TypeOf(message);
        if (auto* hello = std::get_if<Hello>(&message)) {
            if (s.phase != Session::Phase::Hello)
                return Refuse(id, s, kind, NetError::NotReady, "said hello twice");
            s.phase = Session::Phase::Lobby;
            s.protocol = hello->protocol;
            // Built from app id and game version; OnJoinRandom offers only rooms with an equal
            // key.
            s.appKey = AppKey(hello->appId, hello->gameVersion);
            // The deadline changes from the time allowed for hello to the time allowed in the
            // lobby. Later requests don't extend it.
            s.deadline = now + l.lobbyIdleSeconds;
            return Send(s, Welcome{hello->protocol});
        }
        if (s.phase == Session::Phase::Hello)
            return Refuse(id, s, kind, NetError::NotReady,
                          "sent " + std::string(ToString(kind)) + " before hello");
        // One answer a connection: a client that asks again would skew the
        // placement and fill the front's memory with placements.
        if (s.phase == Session::Phase::SentOn)
            return Refuse(id, s, kind, NetError::NotReady, "already sent on to a room server");
        if (auto* join = std::get_if<JoinRandom>(&message)) return OnJoinRandom(id, s, *join);
        if (auto* create = std::get_if<CreateRoom>(&message)) return OnCreateRoom(id, s, *create);
        Refuse(id, s, kind, NetError::NotInRoom,
               "this server holds no rooms; it sends players on to room servers");
    }

    // --- answering
    // Why no request can be placed now ("" when one can): no registry, or none recently.
    std::string Unplaceable(const Session& s) const {
        // Tested first because waiting does not cure it. The callers repeat this test to answer
        // NotAllowed here and NoServer for the other reasons.
        if (s.protocol < kFirstFollowingVersion)
            return "this server sends players on to room servers; a client of protocol " +
                   std::to_string(s.protocol) + " cannot follow (update the game)";
        if (snapshot.readAt < 0.0) return "the room registry has not been read yet; try again shortly";
        if (!snapshot.reachable)
            return "the room registry cannot be reached (" + snapshot.error.substr(0, 120) +
                   "); no new rooms until it is back";
        // A snapshot that was good when read is not trusted for ever: if reads stop coming,
        // placing stops after staleSeconds.
        if (SteadySeconds() - snapshot.readAt > config.staleSeconds)
            return "the room registry has not answered for " +
                   std::to_string(static_cast<int>(SteadySeconds() - snapshot.readAt)) +
                   " s; try again shortly";
        return "";
    }

    // Placements the registry may not show yet: those sent after the
    // server's entry was written (less what a client takes to get there), to
    // one of its rooms (room "" for new rooms) or to it at all.
    static std::string PendingKey(const std::string& server, const std::string& room) {
        // The separator keeps pairs apart: without it, server "h:1" with room "2" and server
        // "h:12" with a new room would both give "h:12".
        return server + '\n' + room;
    }
    int PendingSince(const std::string& key, double since) const {
        auto it = pending.find(key);
        if (it == pending.end()) return 0;
        const std::deque<double>& times = it->second;
        // Counts the times strictly later than since, and relies on the queue being in ascending
        // order. Times 10, 11 and 12 with since 11 give 1.
        return static_cast<int>(times.end() - std::upper_bound(times.begin(), times.end(), since));
    }
    int PendingFor(const ServerEntry& server, const std::string& room) const {
        // For an entry written at 100.0, a placement at 99.6 is still counted on top, as that
        // client may not have arrived when the entry was written; one at 99.4 is taken to be in
        // the entry already.
        return PendingSince(PendingKey(server.address, room), server.writtenAt - kTransitSeconds);
    }
    // Clients sent to the server that it has not seen connect yet: a slow
    // server is not taken for an idle one. At most those sent lately, so a
    // client that never got there is forgotten.
    int Outstanding(const ServerEntry& server) const {
        auto it = sentTo.find(server.address);
        if (it == sentTo.end()) return 0;
        const Sent& sent = it->second;
        // Say the baseline is 40, 10 clients were sent and the server now reports 47 connections:
        // 7 arrived and 3 are missing. With only 2 placements still remembered, the answer is 2.
        // Clients that connected without passing here can push missing below zero, which the clamp
        // turns into 0.
        const auto arrived = static_cast<std::int64_t>(server.connections) - sent.baseline;
        const std::int64_t missing = static_cast<std::int64_t>(sent.total) - arrived;
        // Wall-clock times are far above -1, so this counts each placement not yet forgotten.
        const int recent = PendingSince(PendingKey(server.address, kAnyRoom), -1.0);
        return static_cast<int>(std::clamp<std::int64_t>(missing, 0, recent));
    }
    // Each placement is filed under its own room and under kAnyRoom. ForgetPlacements must drop
    // both, or the two counts drift apart.
    void Place(const std::string& server, const std::string& room) {
        ++sentTo[server].total;
        const double now = WallSeconds();
        placements.push_back({now, server, room});
        pending[PendingKey(server, room)].push_back(now);
        pending[PendingKey(server, kAnyRoom)].push_back(now);
    }
    void ForgetPlacements() {
        const double now = WallSeconds();
        const auto drop = [this](const std::string& key) {
            auto it = pending.find(key);
            if (it == pending.end()) return;
            // Taking the front without comparing times works because placements and the per-key
            // queues are filled in the same order, so the oldest placement is also the oldest
            // under its keys. Empty queues are erased to keep the map from growing with each room
            // name.
            it->second.pop_front();
            if (it->second.empty()) pending.erase(it);
        };
        while (!placements.empty() && now - placements.front().at > kPendingSeconds) {
            drop(PendingKey(placements.front().server, placements.front().room));
            drop(PendingKey(placements.front().server, kAnyRoom));
            placements.pop_front();
        }
    }

    void OnJoinRandom(std::uint32_t id, Session& s, const JoinRandom& m) {
        if (!(m.lobby == Lobby{}))
            return Refuse(id, s, MsgType::JoinRandom, NetError::BadLobby,
                          "lobby " + QuoteForLog(m.lobby.name));
        if (std::string why = Unplaceable(s); !why.empty())
            return Refuse(id, s, MsgType::JoinRandom,
                          s.protocol < kFirstFollowingVersion ? NetError::NotAllowed : NetError::NoServer,
                          why);
        // Every matching room of every live server, with what was sent its way since.
        std::vector<std::pair<const ServerEntry*, const RoomSummary*>> candidates;
        for (const ServerEntry& server : snapshot.servers)
            for (const RoomSummary& room : server.roomList) {
                if (room.appKey != s.appKey) continue;
                // Matched on a copy, so the snapshot keeps what the registry said. A room listed
                // with 3 players and 1 sent there since is judged as having 4.
                RoomSummary seen = room;
                seen.players += PendingFor(server, room.name);
                if (MatchesRandomJoin(seen, m.expected, m.expectedMaxPlayers))
                    candidates.emplace_back(&server, &room);
            }
        if (candidates.empty())
            return Refuse(id, s, MsgType::JoinRandom, NetError::NoMatch, "no room matches");
        // Each matching room is equally likely, so a server with more matching rooms gets more
        // players. The empty case has to return above, as size() - 1 would wrap.
        std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
        // These pointers lead into the snapshot, which Refresh replaces; they must not be kept
        // beyond this request.
        const auto [server, room] = candidates[pick(random)];
        Place(server->address, room->name);
        ++redirectsJoin;
        SendOn(s, server->address);
    }

    void OnCreateRoom(std::uint32_t id, Session& s, const CreateRoom& m) {
        if (!(m.lobby == Lobby{}))
            return Refuse(id, s, MsgType::CreateRoom, NetError::BadLobby,
                          "lobby " + QuoteForLog(m.lobby.name));
        if (std::string why = Unplaceable(s); !why.empty())
            return Refuse(id, s, MsgType::CreateRoom,
                          s.protocol < kFirstFollowingVersion ? NetError::NotAllowed : NetError::NoServer,
                          why);
        if (snapshot.servers.empty())
            return Refuse(id, s, MsgType::CreateRoom, NetError::NoServer, "no room server is running");
        // The least-loaded live server with room for one more: by its clients
        // (those sent its way that have not arrived counted in) or, when more,
        // by the seats of its rooms (the players its new rooms will get); then
        // by rooms.
        const ServerEntry* best = nullptr;
        int bestPlayers = 0, bestRooms = 0;
        for (const ServerEntry& server : snapshot.servers) {
            const int clients = server.clients + Outstanding(server);
            const int newRooms = PendingFor(server, "");
            // The sizes of rooms just asked for are not recorded, so they are taken to be as large
            // as this request, or the server's own maximum when it asks for 0. Two such rooms of 4
            // plus 8 listed seats make 16, which outweighs 10 clients.
            int seats = newRooms * (m.maxPlayers != 0 ? m.maxPlayers : server.maxPlayersPerRoom);
            for (const RoomSummary& r : server.roomList) seats += r.maxPlayers;
            const int players = std::max(clients, seats);
            const int rooms = server.rooms + newRooms;
            // Placements still under way count here too, so a burst between two registry reads
            // does not overfill one server.
            if (rooms >= server.maxRooms || clients >= server.maxClients) continue;
            if (m.maxPlayers > server.maxPlayersPerRoom) continue;
            // Fewer players win, then fewer rooms; on a full tie the server listed first stays.
            if (!best || players < bestPlayers || (players == bestPlayers && rooms < bestRooms)) {
                best = &server;
                bestPlayers = players;
                bestRooms = rooms;
            }
        }
        if (!best)
            return Refuse(id, s, MsgType::CreateRoom, NetError::TooManyRooms,
                          "every room server is full, or holds rooms of fewer players");
        // The room has no name yet, so it is counted under the empty one, which PendingFor asks
        // for above.
        Place(best->address, "");
        ++redirectsCreate;
        SendOn(s, best->address);
    }

    void SendOn(Session& s, const std::string& address) {
        Send(s, GoToServer{address});
        // The client goes on its way; one that stays is closed soon.
        s.phase = Session::Phase::SentOn;
        // The smaller of the two, so being sent on never lengthens a stay: with 50 s left it drops
        // to 5 s, with 2 s left it stays at 2 s.
        s.deadline = std::min(s.deadline, Now() + kSentOnSeconds);
    }

    void Refuse(std::uint32_t id, Session& s, MsgType request, NetError code, const std::string& why) {
        Send(s, Error{request, code, 0, why.substr(0, kMaxStringChars)});
        const double now = Now();
        // A missing match or server is an ordinary answer and isn't logged. Other refusals share
        // one log allowance across all sessions, so a single noisy client can't fill the log.
        if (code != NetError::NoMatch && code != NetError::NoServer && logTokens >= 1.0) {
            logTokens -= 1.0;
            Log(LogLevel::Warning, "refused " + std::string(ToString(request)) + " from session " +
                                       std::to_string(id) + ": " + ToString(code) + ": " +
                                       why.substr(0, 200));
        }
        // Unlogged refusals count as well, so a client repeating a join that finds no match can
        // also be closed.
        s.refusals.push_back(now);
        const ServerLimits& l = config.server.limits;
        while (!s.refusals.empty() && now - s.refusals.front() > l.floodWindowSeconds) s.refusals.pop_front();
        // The limit itself is still allowed: with floodRefusals at 10, the eleventh refusal within
        // the window closes the session.
        if (static_cast<int>(s.refusals.size()) > l.floodRefusals)
            Kick(id, s, KickReason::Flooding, std::to_string(s.refusals.size()) + " refusals");
    }

    void Kick(std::uint32_t id, Session& s, KickReason reason, const std::string& why) {
        if (s.phase == Session::Phase::Closed) return;
        Log(LogLevel::Warning, "disconnecting session " + std::to_string(id) + ": " + why.substr(0, 200));
        if (metrics) metrics->CountDisconnect(static_cast<std::uint32_t>(reason));
        s.phase = Session::Phase::Closed;
        // The later form of disconnect delivers queued packets first, so the error sent just
        // before still reaches the client. The session is not erased here, which is what allows
        // Tick to call Kick while walking the map.
        enet_peer_disconnect_later(s.peer, static_cast<enet_uint32>(reason));
    }

    // --- sending
    void Send(Session& s, const ServerMessage& message) {
        std::vector<std::uint8_t> bytes;
        if (!Encode(message, bytes)) {
            Log(LogLevel::Error, std::string("could not encode ") + ToString(TypeOf(message)));
            return;
        }
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (!packet) return;
        // ENet owns the packet once the send succeeds; after a failure it is still ours to free.
        if (enet_peer_send(s.peer, kReliableChannel, packet) != 0) {
            enet_packet_destroy(packet);
            return;
        }
        // Reached only when ENet took the packet, so failed sends don't appear in the counts.
        if (metrics) {
            metrics->CountOut(bytes[0], bytes.size(), 1);
            if (bytes[0] == static_cast<std::uint8_t>(MsgType::Error)) metrics->CountRefusal(bytes[2]);
        }
    }

    // --- timers
    void Tick() {
        const double now = Now();
        // Up to 20 log lines at once, refilled at 2 a second: after a burst that uses them all, 5
        // s bring back 10.
        logTokens = std::min(20.0, logTokens + (now - logTokensAt) * 2.0);
        logTokensAt = now;
        ForgetPlacements();
        Refresh();
        // Placements and the registry are looked at on every tick, while the walk over the
        // sessions runs at most ten times a second. The gauges further down wait for a sweep as
        // well.
        if (now < nextSweep) return;
        nextSweep = now + 0.1;
        for (auto& [id, s] : sessions) {
            // Closed sessions are only waiting for ENet's disconnect event and must not be kicked
            // again.
            if (s.phase == Session::Phase::Closed || now < s.deadline) continue;
            Kick(id, s, KickReason::HandshakeTimeout,
                 s.phase == Session::Phase::Hello ? "no hello in time"
                 : s.phase == Session::Phase::SentOn
                     ? "stayed after being sent on"
                     : "on the master for " +
                           std::to_string(static_cast<int>(config.server.limits.lobbyIdleSeconds)) + " s");
        }
        if (metrics && now >= nextGauges) {
            nextGauges = now + 0.25;
            ServerMetrics::Gauges g;
            for (const auto& [id, s] : sessions) {
                g.awaitingHello += s.phase == Session::Phase::Hello ? 1 : 0;
                g.inLobby += s.phase == Session::Phase::Lobby || s.phase == Session::Phase::SentOn ? 1 : 0;
            }
            // Connections still being set up have no session, so they are counted from ENet's own
            // peer table.
            for (std::size_t i = 0; i < host->peerCount; ++i) {
                const ENetPeerState state = host->peers[i].state;
                g.halfOpen +=
                    state >= ENET_PEER_STATE_CONNECTING && state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED ? 1
                                                                                                         : 0;
            }
            metrics->Publish(g);
        }
    }

    // Takes the registry's latest read when there is a newer one.
    void Refresh() {
        // Comparing the read time first avoids copying the whole snapshot on each tick. The reader
        // is gone after Shutdown, hence the null test.
        if (!reader || reader->latestReadAt() == snapshot.readAt) return;
        snapshot = reader->Latest();
        Remember();
    }

    // What the status page shows: every server seen lately, live or not.
    void Remember() {
        std::lock_guard lock(statusMutex);
        const double now = snapshot.readAt;
        status.reachable = snapshot.reachable;
        status.error = snapshot.error;
        status.readAt = snapshot.readAt;
        if (!snapshot.reachable) return;  // liveness unknown: keep what was last seen
        // Marked as gone first, then set live again by the loop over the snapshot; whatever stays
        // false has dropped out.
        for (auto& [address, known] : status.servers) known.live = false;
        for (const ServerEntry& e : snapshot.servers) {
            // Counted from the first sight of the server, and again when it restarted.
            Sent& sent = sentTo[e.address];
            // If 10 clients were sent and a restarted server reports 3 connections after 47, the
            // baseline becomes 3 - 10 = -7. Outstanding then finds 3 + 7 = 10 arrived and none
            // missing. The baseline is signed for this reason.
            if (!sent.seen || e.connections < sent.connections)
                sent.baseline =
                    static_cast<std::int64_t>(e.connections) - static_cast<std::int64_t>(sent.total);
            sent.seen = true;
            sent.connections = e.connections;
            Known& known = status.servers[e.address];
            // Logged for servers not on the page yet. One that returns before it is removed from
            // the page comes back without this line.
            if (!known.live && known.lastSeen == 0.0)
                Log(LogLevel::Info, "room server " + e.address + " joined");
            known.entry = e;
            known.lastSeen = now;
            known.live = true;
        }
        for (auto it = status.servers.begin(); it != status.servers.end();) {
            // The flag keeps the warning to one per dropout, and is cleared when the server is
            // live again.
            if (!it->second.live && it->second.lastSeen != now && !it->second.reported) {
                it->second.reported = true;
                Log(LogLevel::Warning, "room server " + it->first + " dropped out of the registry");
            }
            if (it->second.live) it->second.reported = false;
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            it = now - it->second.lastSeen > kGoneShownSeconds ? status.servers.erase(it) : std::next(it);
        }
    }

    // Must stay declared before metrics: members are initialised in this order, and metrics is
    // read out of config.
    MasterConfig config;
    ServerMetrics* metrics = nullptr;
    ENetHost* host = nullptr;
    std::unique_ptr<RegistryReader> reader;
    std::unordered_map<std::uint32_t, Session> sessions;
    std::uint32_t nextId = 1;
    RegistrySnapshot snapshot;
    std::deque<Placement> placements;
    struct Sent {
        std::uint64_t total = 0;        // clients sent to the server
        std::int64_t baseline = 0;      // its connection count less `total`, when first seen
        std::uint64_t connections = 0;  // its connection count, as last read
        bool seen = false;
    };
    std::unordered_map<std::string, Sent> sentTo;
    std::unordered_map<std::string, std::deque<double>> pending;  // placement times by PendingKey
    std::mt19937_64 random;
    double start = SteadySeconds();
    double nextSweep = 0.0;
    double nextGauges = 0.0;
    double logTokens = 20.0;
    double logTokensAt = 0.0;
    // Atomic because the status functions read them without the loop's cooperation, while the loop
    // may be counting.
    std::atomic<std::uint64_t> redirectsJoin{0};
    std::atomic<std::uint64_t> redirectsCreate{0};

    struct Status {
        bool reachable = false;
        std::string error;
        // Negative until the first registry read; StatusPage shows that as not read yet.
        double readAt = -1.0;
        // An ordered map, so the rows of the page stay sorted by address from one view to the
        // next.
        std::map<std::string, Known> servers;
    };
    mutable std::mutex statusMutex;
    Status status;
};

MasterServer::MasterServer(MasterConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

MasterServer::~MasterServer() = default;

bool MasterServer::Start() {
    Impl& s = *impl_;
    // Starting twice is harmless. The failures below leave host null, so Start can be tried again
    // after one of them.
    if (s.host) return true;
    const ServerConfig& c = s.config.server;
    if (!InitMasterEnet()) {
        s.Log(LogLevel::Error, "ENet could not be initialised");
        return false;
    }
    ENetAddress address{};
    // Tried as a literal IP address first; only when that fails is it looked up as a host name.
    if (enet_address_set_host_ip(&address, c.address.c_str()) != 0 &&
        enet_address_set_host(&address, c.address.c_str()) != 0) {
        s.Log(LogLevel::Error, "unknown address " + c.address);
        return false;
    }
    address.port = c.port;
    // ENet hosts hold at most 4095 peers; a configured 0 or less still gets one.
    const auto clients = static_cast<std::size_t>(std::clamp(c.maxClients, 1, 4095));
    s.host = enet_host_create(&address, clients, kChannelCount, 0, 0);
    if (!s.host) {
        s.Log(LogLevel::Error, "cannot listen on " + c.address + ":" + std::to_string(c.port) +
                                   " (is another server running there?)");
        return false;
    }
    // ENet itself applies these limits, before a message reaches Handle: the size of one packet,
    // the data waiting per peer, and the connections from one address.
    s.host->maximumPacketSize = kMaxClientMessageBytes;
    s.host->maximumWaitingData = 256 * 1024;
    s.host->duplicatePeers = static_cast<std::size_t>(c.limits.connectionsPerAddress);
    // Created only once the host is listening, so a failed start leaves no registry reader behind.
    s.reader = std::make_unique<RegistryReader>(s.config.registry, s.config.refreshSeconds, c.log);
    s.Log(LogLevel::Info, "master listening on " + c.address + ":" + std::to_string(port()) + " (" +
                              std::to_string(clients) + " clients; room registry at " +
                              s.config.registry.host + ":" + std::to_string(s.config.registry.port) + ")");
    return true;
}

std::uint16_t MasterServer::port() const {
    return impl_->host ? impl_->host->address.port : 0;
}

void MasterServer::Poll(int timeoutMs) {
    Impl& s = *impl_;
    if (!s.host) return;
    const double workStart = SteadySeconds();
    ENetEvent event;
    // Only this first call may wait; those inside the loop pass 0 and take what has already
    // arrived.
    int result = enet_host_service(s.host, &event, static_cast<enet_uint32>(std::max(0, timeoutMs)));
    for (int handled = 0; result > 0 && handled < 4096; ++handled) {
        s.Handle(event);
        // A burst of arrivals takes a while: answers go by a fresh read.
        if (handled % 256 == 255) s.Refresh();
        result = enet_host_service(s.host, &event, 0);
    }
    // Runs even when no event came, since deadlines and registry reads depend on time and not on
    // traffic.
    s.Tick();
    // Sends the answers queued in this round now, and not at the next Poll.
    enet_host_flush(s.host);
    if (s.metrics) s.metrics->ObserveTick(SteadySeconds() - workStart);
}

// The 5 ms wait bounds how late an idle server notices stop. Shutdown is not called here and is
// left to the caller.
void MasterServer::Run(const std::atomic<bool>& stop) {
    while (!stop.load(std::memory_order_relaxed)) Poll(5);
}

void MasterServer::Shutdown() {
    Impl& s = *impl_;
    if (!s.host) return;
    // The disconnects are sent by a single flush, with no wait for the clients to acknowledge
    // them.
    for (auto& [id, session] : s.sessions)
        enet_peer_disconnect(session.peer, static_cast<enet_uint32>(KickReason::ServerShutdown));
    enet_host_flush(s.host);
    s.reader.reset();
    s.Log(LogLevel::Info, "stopped");
}

std::string MasterServer::StatusPage() const {
    const Impl& s = *impl_;
    // Held while the rows are built, as they are read from entries that Remember changes.
    std::lock_guard lock(s.statusMutex);
    const double now = SteadySeconds();
    int live = 0, rooms = 0, players = 0;
    std::string rows;
    for (const auto& [address, known] : s.status.servers) {
        const ServerEntry& e = known.entry;
        // Only live servers enter the totals; the others keep a row with their last known numbers.
        if (known.live) {
            ++live;
            rooms += e.rooms;
            players += e.players;
        }
        char load[32];
        // 50 clients of 200 show as 25 %. A limit of 0 shows 0 and avoids dividing by zero.
        std::snprintf(load, sizeof load, "%.0f %%",
                      e.maxClients > 0 ? 100.0 * e.clients / e.maxClients : 0.0);
        char seen[48];
        std::snprintf(seen, sizeof seen, "%.1f s ago", std::max(0.0, now - known.lastSeen));
        rows += "<tr class=\"" + std::string(known.live ? "live" : "gone") + "\"><td>" + EscapeHtml(address) +
                "</td><td>" + (known.live ? "live" : "gone") + "</td><td>" + std::to_string(e.clients) +
                " / " + std::to_string(e.maxClients) + "</td><td>" + load + "</td><td>" +
                std::to_string(e.rooms) + " / " + std::to_string(e.maxRooms) + "</td><td>" +
                std::to_string(e.players) + "</td><td>" + seen + "</td></tr>\n";
    }
    std::string registry = s.status.readAt < 0.0 ? "not read yet"
                           : s.status.reachable  ? "reachable"
                                                 : "unreachable: " + EscapeHtml(s.status.error);
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Drivetown cluster</title>\n"
           "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
           "td,th{border:1px solid #999;padding:4px 10px;text-align:right}td:first-child{text-align:left}"
           "tr.gone{color:#a00}.bad{color:#a00;font-weight:bold}</style></head><body>\n"
           "<h1>Drivetown cluster</h1>\n<p>Room registry: <span class=\"" +
           std::string(s.status.reachable ? "ok" : "bad") + "\">" + registry + "</span></p>\n<p>" +
           std::to_string(live) + " live room servers, " + std::to_string(rooms) + " rooms, " +
           std::to_string(players) + " players in rooms; sent on: " + std::to_string(s.redirectsJoin.load()) +
           " random joins, " + std::to_string(s.redirectsCreate.load()) +
           " new rooms.</p>\n<table><tr><th>room server</th><th>state</th><th>clients</th><th>load</th>"
           "<th>rooms</th><th>players</th><th>last seen</th></tr>\n" +
           rows + "</table>\n</body></html>\n";
}

// Produces Prometheus text. A server that dropped out reports live 0 and no player count, so its
// old number isn't taken for a current one.
std::string MasterServer::ClusterMetrics() const {
    const Impl& s = *impl_;
    std::lock_guard lock(s.statusMutex);
    int live = 0, rooms = 0, players = 0;
    std::string perServer;
    for (const auto& [address, known] : s.status.servers) {
        const std::string label = "{server=\"" + EscapeHtml(address) + "\"}";
        perServer += "drivetown_cluster_server_live" + label + " " + (known.live ? "1" : "0") + "\n";
        if (!known.live) continue;
        ++live;
        rooms += known.entry.rooms;
        players += known.entry.players;
        perServer +=
            "drivetown_cluster_server_players" + label + " " + std::to_string(known.entry.players) + "\n";
    }
    return "# TYPE drivetown_registry_up gauge\ndrivetown_registry_up " +
           std::string(s.status.reachable ? "1" : "0") + "\n# TYPE drivetown_cluster_servers gauge\n" +
           "drivetown_cluster_servers " + std::to_string(live) + "\n# TYPE drivetown_cluster_rooms gauge\n" +
           "drivetown_cluster_rooms " + std::to_string(rooms) + "\n# TYPE drivetown_cluster_players gauge\n" +
           "drivetown_cluster_players " + std::to_string(players) + "\n" + perServer +
           "# TYPE drivetown_sent_on_total counter\n" + "drivetown_sent_on_total{request=\"JoinRandom\"} " +
           std::to_string(s.redirectsJoin.load()) + "\ndrivetown_sent_on_total{request=\"CreateRoom\"} " +
           std::to_string(s.redirectsCreate.load()) + "\n";
}

}  // namespace dt::server
