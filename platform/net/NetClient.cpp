/*
 * Keeps one ENet connection to a game server and mirrors the room this player is in: its players,
 * properties, networked objects and views. Receive pumps transport events, decodes the messages
 * and hands them to handlers that first change the state and then tell the listeners; Send lets
 * the owned views write their streams and flushes the queue, each at its own rate. A request such
 * as a join only moves the state to a waiting one, and the server's answer in a later Receive
 * finishes it. When a master sends a join on to a room server, the connection is swapped and the
 * same request repeated there, with a way back to the master. The shared state lives in Impl and
 * has no locks.
 */
#include "platform/net/NetClient.h"

#include <enet/enet.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <set>
#include <unordered_map>

#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"
#include "platform/net/NetworkView.h"

// Sections: names; state; connection; receiving and the message handlers;
// sending; matchmaking and properties; queries and rates; network creation;
// listeners and views.

namespace dt {

using namespace dt::net;

// --- names
const char* ToString(NetState state) {
    // The texts are phrased to follow "while" in log lines, as in "leave while on the master;
    // ignored". There is no default case, so compilers that warn about unhandled enumerators point
    // here when a state is added.
    switch (state) {
        case NetState::Disconnected:
            return "disconnected";
        case NetState::Connecting:
            return "connecting";
        case NetState::OnMaster:
            return "on the master";
        case NetState::Joining:
            return "joining";
        case NetState::InRoom:
            return "in a room";
        case NetState::Leaving:
            return "leaving";
        case NetState::Disconnecting:
            return "disconnecting";
    }
    return "?";
}

// The texts have to read well in two log lines that Finish writes: after "connection failed:" and
// in the brackets after "disconnected".
const char* ToString(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None:
            return "none";
        case DisconnectCause::ClientDisconnect:
            return "disconnected by the client";
        case DisconnectCause::BadAddress:
            return "bad address";
        case DisconnectCause::ServerUnreachable:
            return "server unreachable";
        case DisconnectCause::Timeout:
            return "timed out";
        case DisconnectCause::ServerClosed:
            return "closed by the server";
        case DisconnectCause::ProtocolMismatch:
            return "protocol version mismatch";
        case DisconnectCause::Flooding:
            return "disconnected for flooding";
        case DisconnectCause::HandshakeTimeout:
            return "handshake timed out";
        case DisconnectCause::ServerShutdown:
            return "server shut down";
        case DisconnectCause::BadMessage:
            return "bad message from the server";
    }
    return "?";
}

// The result points into `players`, so it holds only as long as that entry does. The handlers look
// a player up again for each listener instead of keeping the pointer across callbacks.
const NetPlayer* NetRoom::Player(std::int32_t actor) const {
    auto it = players.find(actor);
    return it != players.end() ? &it->second : nullptr;
}

namespace {

// Rates are per second: 10 sends means a flush every 0.1 s, 5 serializations means streams are
// written every 0.2 s.
constexpr int kDefaultSendRate = 10;
constexpr int kDefaultSerializeRate = 5;
constexpr int kMaxRate = 120;
// Used when the address has no colon.
constexpr std::uint16_t kDefaultPort = 7777;
// Events taken in one Receive, so a burst cannot stall a frame for long.
constexpr int kMaxEventsPerReceive = 10000;

bool InitEnet() {
    // The static runs enet_initialize once, on the first connect, and keeps the outcome: a failure
    // stays a failure for the rest of the process.
    static const bool ok = enet_initialize() == 0;
    return ok;
}

// The steady clock does not jump when the system time is set, so deadlines made from it stay
// right. Its zero point means nothing; only compare its values with each other.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// `data` is the number that came with ENet's disconnect event. Without a reason in it,
// `transportUp` decides: a connection that had been up timed out, one that never came up found no
// server. Numbers outside the enum fall through the switch and count as closed by the server.
DisconnectCause CauseOfKick(std::uint32_t data, bool transportUp) {
    switch (static_cast<KickReason>(data)) {
        case KickReason::None:
            return transportUp ? DisconnectCause::Timeout : DisconnectCause::ServerUnreachable;
        case KickReason::ProtocolMismatch:
            return DisconnectCause::ProtocolMismatch;
        case KickReason::Flooding:
            return DisconnectCause::Flooding;
        case KickReason::HandshakeTimeout:
            return DisconnectCause::HandshakeTimeout;
        case KickReason::ServerShutdown:
            return DisconnectCause::ServerShutdown;
    }
    return DisconnectCause::ServerClosed;
}

// The keys whose values differ between two tables, as a change set.
NetProperties Difference(const NetProperties& from, const NetProperties& to) {
    // From {a:1, b:2} to {a:1, c:3} this gives {c:3, b:empty value}: `a` is equal and left out,
    // `c` is new, and `b` is gone, which an empty NetValue expresses. Equal tables give an empty
    // set, which OnJoined takes to mean that nothing needs sending.
    NetProperties changes;
    for (const auto& [key, value] : to) {
        auto it = from.find(key);
        if (it == from.end() || !(it->second == value)) changes.emplace(key, value);
    }
    for (const auto& [key, value] : from)
        if (!to.contains(key)) changes.emplace(key, NetValue());
    return changes;
}

}  // namespace

// --- state
struct NetClient::Impl {
    // A message already encoded, waiting for Flush. The channel also decides there whether the
    // packet is sent reliably.
    struct Outgoing {
        std::uint8_t channel;
        std::vector<std::uint8_t> bytes;
    };
    // `owner` is compared with the local actor number to decide who may destroy the object over
    // the network and whether it outlives the room.
    struct CreatedObject {
        Ref<GameObject> object;
        std::int32_t owner = 0;
        std::vector<std::int32_t> viewIds;
    };

    Impl(NetClient& client, NetClientOptions o) : self(client), options(o) { local.isLocal = true; }

    NetClient& self;
    NetClientOptions options;
    // Both are replaced together by Open and cleared together by CloseHost; the peer belongs to
    // the host and is not valid without it.
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    NetState state = NetState::Disconnected;
    // Set by ENet's connect event. Until then Flush leaves the queue as it is.
    bool transportUp = false;
    double deadline = 0.0;                  // of the handshake or of a disconnect in progress
    std::vector<DisconnectCause> failures;  // to report on the next Receive
    std::string appId;
    std::string gameVersion;

    // Behind a master front: the front's address, where a join or create is
    // made again on the room server it names, and the way back.
    enum class Hop : std::uint8_t { None, ToRoomServer, ToMaster };
    std::string masterAddress;
    // Other than None while a change of servers is under way and the new server's Welcome has not
    // come. `state` stays Joining or Leaving meanwhile, so callers do not see the swap.
    Hop hop = Hop::None;
    bool onRoomServer = false;
    std::vector<std::uint8_t> pendingRequest;  // the join or create in flight, as sent
    std::optional<Error> hopFailure;           // refused on the room server; told back on the master
    bool leftRoom = false;                     // on the way back to the master after leaving

    NetPlayer local;
    std::optional<NetRoom> room;
    NetProperties sentProperties;  // what the join in flight carries
    // JoinRandom or CreateRoom while joining. OnError compares it with the refused request, so
    // that an error about something else does not end the join.
    MsgType pendingJoin = MsgType::None;

    int sendRate = kDefaultSendRate;
    int serializeRate = kDefaultSerializeRate;
    // In the time that the caller passes to Send, unlike `deadline`, which is on the steady clock.
    double nextSend = 0.0;
    double nextSerialize = 0.0;
    std::vector<Outgoing> queue;
    std::set<std::int32_t> oversizedStreams;  // views already warned about

    std::vector<NetListener*> listeners;
    std::map<std::int32_t, Ref<NetworkView>> views;
    std::unordered_map<std::string, Template> templates;
    std::map<std::int32_t, CreatedObject> created;  // by first view id
    std::int32_t nextViewSlot = 1;

    // --- listeners
    template <class F>
    void Notify(F&& call) {
        // Callbacks may add or remove listeners, which would upset a loop over the list itself.
        // The copy is walked instead, and each pointer is looked up in the live list before use,
        // because a listener removed by an earlier callback may no longer exist. One added during
        // the round is first called in the next.
        const std::vector<NetListener*> snapshot = listeners;
        for (NetListener* l : snapshot) {
            if (std::find(listeners.begin(), listeners.end(), l) == listeners.end()) continue;
            if (l->ReceivesNetEvents()) call(*l);
        }
    }

    // --- sending
    bool Queue(const ClientMessage& message, std::uint8_t channel) {
        // Encoding happens here and not at the flush, so later changes to the caller's data do not
        // affect the message, and one over the limits is refused while the caller can still react.
        Outgoing out{channel, {}};
        if (!Encode(message, out.bytes)) {
            Log::Warning(std::string("Network: ") + ToString(TypeOf(message)) +
                         " is over the protocol's limits; not sent");
            return false;
        }
        queue.push_back(std::move(out));
        return true;
    }
    void Flush() {
        if (!peer || !transportUp) return;
        for (Outgoing& out : queue) {
            // With no flags ENet sends the packet unreliably but in sequence: a lost stream is not
            // repeated and one overtaken by a newer is discarded. That suits streams, where the
            // next one replaces the last.
            const enet_uint32 flags = out.channel == kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
            ENetPacket* packet = enet_packet_create(out.bytes.data(), out.bytes.size(), flags);
            // ENet takes over the packet only when enet_peer_send succeeds; on failure it is still
            // ours and would leak without the destroy.
            if (packet && enet_peer_send(peer, out.channel, packet) != 0) enet_packet_destroy(packet);
        }
        queue.clear();
        // Puts the packets on the wire now; otherwise they would wait for the next
        // enet_host_service in Receive.
        enet_host_flush(host);
    }
    // Operations go out at once, after whatever was queued before them.
    bool SendNow(const ClientMessage& message) {
        // True means encoded and handed on, not that the server has accepted it; a refusal arrives
        // later through OnError.
        if (!Queue(message, kReliableChannel)) return false;
        Flush();
        return true;
    }

    // --- connection
    // A host with one peer connecting to "host:port"; false with the cause.
    bool Open(std::string_view address, DisconnectCause& failure);
    // Leaves the server at once for another, keeping the state (a join or a
    // leave stays in flight); the handshake there finishes the step.
    void SwitchTo(const std::string& address, Hop next) {
        // disconnect_now tells the old server at once and raises no disconnect event here, so
        // Receive does not take the swap for a lost connection. The old host has to be closed
        // before Open, which overwrites `host` and `peer`, and the queue is emptied because its
        // messages were meant for the old server.
        if (peer) enet_peer_disconnect_now(peer, 0);
        CloseHost();
        queue.clear();
        DisconnectCause failure = DisconnectCause::None;
        if (!Open(address, failure)) return Finish(failure);
        // Set only after Open worked, since a failure goes through Finish, which resets it. The
        // new server gets a full connect timeout of its own, checked in Receive for as long as
        // `hop` is set.
        hop = next;
        deadline = SteadySeconds() + options.connectTimeoutMs / 1000.0;
    }
    void CloseHost() {
        // Destroying the host frees its peers too, so `peer` must be cleared with it. Closing
        // twice is harmless because of the null test.
        if (host) enet_host_destroy(host);
        host = nullptr;
        peer = nullptr;
        transportUp = false;
    }
    // Every ended connection comes through here. All fields are reset before the listeners are
    // called, so a listener already finds the state Disconnected and no room.
    void Finish(DisconnectCause cause) {
        ForgetRoom();
        CloseHost();
        state = NetState::Disconnected;
        pendingJoin = MsgType::None;
        queue.clear();
        hop = Hop::None;
        onRoomServer = false;
        pendingRequest.clear();
        hopFailure.reset();
        leftRoom = false;
        // A disconnect the client asked for gives OnDisconnected alone. Any other cause gives
        // OnConnectFailed first and then OnDisconnected, even when the connection had long been
        // up.
        if (cause != DisconnectCause::ClientDisconnect) {
            Log::Warning(std::string("Network: connection failed: ") + ToString(cause));
            Notify([cause](NetListener& l) { l.OnConnectFailed(cause); });
        }
        Log::Info(std::string("Network: disconnected (") + ToString(cause) + ")");
        Notify([cause](NetListener& l) { l.OnDisconnected(cause); });
    }

    // --- the room
    void UnregisterViewsOf(GameObject* object) {
        // Called before GameObject::Destroy wherever an object is removed, so that messages
        // arriving afterwards no longer find its views.
        if (!object) return;
        for (NetworkView* view : object->GetComponentsInChildren<NetworkView>(true))
            self.UnregisterView(view);
    }
    // Others' objects go with the room; own objects stay in the scene, no
    // longer networked.
    void ForgetRoom() {
        // The owner test needs the local actor number, so that is set back to 0 only after this
        // loop. Views that do not belong to an entry of `created` stay registered.
        for (auto& [first, c] : created) {
            GameObject* object = c.object.get();
            UnregisterViewsOf(object);
            if (object && c.owner != local.actorNumber) GameObject::Destroy(object);
        }
        created.clear();
        room.reset();
        local.actorNumber = 0;
        oversizedStreams.clear();
    }
    void DestroyObjectsOf(std::int32_t actor) {
        // erase returns the following entry, so the iterator moves on by itself only when an entry
        // is kept.
        for (auto it = created.begin(); it != created.end();) {
            if (it->second.owner != actor) {
                ++it;
                continue;
            }
            UnregisterViewsOf(it->second.object.get());
            GameObject::Destroy(it->second.object.get());
            it = created.erase(it);
        }
    }
    void SetLocalProperties(const NetProperties& changes) {
        // The room's player table holds a copy of the local player; both are updated here so that
        // localPlayer() gives the same answer in and out of a room.
        ApplyPropertyChanges(local.properties, changes);
        if (room) room->players[local.actorNumber].properties = local.properties;
    }

    // --- receiving
    void HandleMessage(std::span<const std::uint8_t> bytes);
    void OnWelcome();
    void OnError(Error& m);
    void OnJoined(Joined& m);
    void OnLeft();
    void OnPlayerJoined(PlayerJoined& m);
    void OnPlayerLeft(PlayerLeft& m);
    void OnMasterChanged(MasterChanged& m);
    void OnRoomPropertiesChanged(RoomPropertiesChanged& m);
    void OnPlayerPropertiesChanged(PlayerPropertiesChanged& m);
    void OnCreated(Created& m);
    void OnDestroyed(Destroyed& m);
    void OnRpcEvent(RpcEvent& m);
    void OnStreamEvent(StreamEvent& m);
    void OnGoToServer(GoToServer& m);
    void ReportJoinFailure(const Error& m);

    // --- network creation
    std::int32_t AllocateViewId() {
        // Each actor has its own block of ids, so clients can hand out ids without asking the
        // server. If a block were 1000 wide, actor 2 would use 2001 to 2999; slot 0 of a block is
        // not given out.
        const std::int32_t base = local.actorNumber * kViewsPerActor;
        for (int tries = 0; tries < kViewsPerActor - 1; ++tries) {
            const std::int32_t id = base + nextViewSlot;
            // Steps through 1 to kViewsPerActor - 1 and wraps: with a width of 1000, slot 5 is
            // followed by 6, and 999 by 999 % 999 + 1 = 1. Going round instead of restarting at
            // the lowest free slot delays the reuse of an id just given up.
            nextViewSlot = nextViewSlot % (kViewsPerActor - 1) + 1;
            auto it = views.find(id);
            // An entry whose view no longer exists counts as free.
            if (it == views.end() || !it->second) return id;
        }
        // 0 means that the whole block is in use; Build turns it into `ok` = false.
        return 0;
    }
    // Builds a copy whose views carry `ids` (or freshly allocated ones when
    // `ids` is empty) before the copy's components are created, and registers
    // them (inactive ones too). False in `ok` when the views do not fit.
    GameObject* Build(const Template& t, const Vec3& position, const Quat& rotation, std::int32_t owner,
                      std::vector<std::int32_t>& ids, bool& ok) {
        // Read before the views are numbered, because `ids` is filled in the loop below and would
        // no longer be empty.
        const bool allocate = ids.empty();
        ok = true;
        std::vector<NetworkView*> found;
        // The template's own build step is wrapped so that the views get their ids inside it.
        // Setting them after Instantiate returned would be too late for components that look at
        // their view while they are created.
        Template wrapped{t.name, [&](Transform* parent) {
                             GameObject* root = t.build(parent);
                             if (!root) return root;
                             found = root->GetComponentsInChildren<NetworkView>(true);
                             // A copy needs at least one view, at most kMaxViewsPerObject, and for
                             // a remote object exactly as many as the creator announced. The root
                             // is still returned on failure, and the caller destroys it; with
                             // `found` emptied, no view is registered below.
                             if (found.empty() ||
                                 found.size() > static_cast<std::size_t>(kMaxViewsPerObject) ||
                                 (!allocate && found.size() != ids.size())) {
                                 ok = false;
                                 found.clear();
                                 return root;
                             }
                             for (std::size_t i = 0; i < found.size(); ++i) {
                                 if (allocate) ids.push_back(AllocateViewId());
                                 NetworkView* view = found[i];
                                 // Ids are paired with views by position, so all clients'
                                 // templates must yield their views in the same order.
                                 view->viewId_ = ids[i];
                                 view->owner_ = owner;
                                 view->createdHere_ = allocate;
                                 view->client_ = &self;
                                 view->clientGiven_ = true;
                                 if (ids[i] == 0) ok = false;
                             }
                             return root;
                         }};
        GameObject* object = GameObject::Instantiate(wrapped, position, rotation);
        // A view that is already registered by now is skipped. One whose id is taken by another
        // view stays unregistered, and that fails the whole object.
        for (NetworkView* view : found) {
            if (!view->registered_ && view->viewId_ != 0) self.RegisterView(view);
            if (!view->registered_) ok = false;
        }
        return object;
    }
    void AnnounceCreation(GameObject* object, const NetPlayer& creator) {
        // Runs after the views are registered and the object is in `created`, so a callback can
        // already send calls through its views.
        for (NetworkCreated* c : object->GetComponentsInChildren<NetworkCreated>(true))
            c->OnNetworkCreated(creator);
    }
};

// --- connection
NetClient::NetClient(NetClientOptions options) : impl_(std::make_unique<Impl>(*this, options)) {}

NetClient::~NetClient() {
    // Views can outlive the client, so their flag is cleared before the table that backs it goes
    // away.
    for (auto& [id, view] : impl_->views)
        if (NetworkView* v = view.get()) v->registered_ = false;
    impl_->CloseHost();
}

NetClient& NetClient::Shared() {
    static NetClient* shared = new NetClient();  // outlives every component that uses it
    return *shared;
}

bool NetClient::Connect(std::string_view address, std::string appId, std::string gameVersion) {
    Impl& s = *impl_;
    if (s.state != NetState::Disconnected) {
        Log::Warning(std::string("Network: connect while ") + ToString(s.state) + "; ignored");
        return false;
    }
    if (!InitEnet()) {
        Log::Error("Network: ENet could not be initialised");
        // The failure is only noted here and told by the next Receive, so listeners are not called
        // from inside Connect. A call in the wrong state notes nothing, since no attempt was made.
        s.failures.push_back(DisconnectCause::ServerUnreachable);
        return false;
    }
    DisconnectCause failure = DisconnectCause::None;
    if (!s.Open(address, failure)) {
        s.failures.push_back(failure);
        return false;
    }
    // Kept for the way back from a room server, which reconnects to this same address.
    s.masterAddress = std::string(address);
    s.appId = std::move(appId);
    s.gameVersion = std::move(gameVersion);
    s.state = NetState::Connecting;
    // Covers everything up to the server's Welcome. Once that moves the state on, the deadline is
    // no longer looked at until a hop or a disconnect sets a new one.
    s.deadline = SteadySeconds() + s.options.connectTimeoutMs / 1000.0;
    return true;
}

void NetClient::Disconnect() {
    Impl& s = *impl_;
    if (s.state == NetState::Disconnected || s.state == NetState::Disconnecting) return;
    s.Flush();
    // Later: what was queued goes out first; the reset check in Receive covers
    // a connection that was never up.
    if (s.peer) enet_peer_disconnect_later(s.peer, 0);
    // Disconnect does not wait; Receive must go on being called to finish it. From here incoming
    // messages are thrown away and room() is null, while the room's objects stay until Finish.
    s.state = NetState::Disconnecting;
    s.deadline = SteadySeconds() + s.options.disconnectTimeoutMs / 1000.0;
}

bool NetClient::Impl::Open(std::string_view address, DisconnectCause& failure) {
    std::string hostName(address);
    std::uint16_t port = kDefaultPort;
    // The text after the last colon must be a whole number from 1 to 65535: "host:7000" gives port
    // 7000 and "host" alone the default, while "host:", "host:70x" and "host:0" are refused as bad
    // addresses.
    if (const auto colon = address.rfind(':'); colon != std::string_view::npos) {
        const std::string_view digits = address.substr(colon + 1);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535) {
            Log::Error("Network: bad port in address " + QuoteForLog(address));
            failure = DisconnectCause::BadAddress;
            return false;
        }
        port = static_cast<std::uint16_t>(value);
        hostName = std::string(address.substr(0, colon));
    }
    ENetAddress enetAddress{};
    // Resolving a name can block until the lookup answers, so the calling thread may wait here.
    if (hostName.empty() || enet_address_set_host(&enetAddress, hostName.c_str()) != 0) {
        Log::Error("Network: cannot resolve " + QuoteForLog(hostName));
        failure = DisconnectCause::BadAddress;
        return false;
    }
    enetAddress.port = port;
    // No address to bind makes this a client host; it has room for one peer, and the two zeros
    // leave the bandwidth unlimited.
    host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!host) {
        Log::Error("Network: cannot open a socket");
        failure = DisconnectCause::ServerUnreachable;
        return false;
    }
    // ENet applies this limit to packets in both directions, so enet_peer_send also refuses larger
    // ones.
    host->maximumPacketSize = kMaxServerMessageBytes;
    // This only starts the attempt. The connection is up when Receive sees the connect event.
    peer = enet_host_connect(host, &enetAddress, kChannelCount, 0);
    if (!peer) {
        CloseHost();
        failure = DisconnectCause::ServerUnreachable;
        return false;
    }
    // The 0 keeps ENet's default limit; equal minimum and maximum make ENet give up after the
    // connect timeout. Receive puts the regular timeouts in place once the connection is up.
    enet_peer_timeout(peer, 0, options.connectTimeoutMs, options.connectTimeoutMs);
    Log::Info("Network: connecting to " + hostName + ":" + std::to_string(port));
    return true;
}

NetState NetClient::state() const {
    return impl_->state;
}

bool NetClient::connected() const {
    const NetState st = impl_->state;
    // True from the first Welcome on. Joining and Leaving count even while the connection is being
    // swapped between servers; Connecting and Disconnecting do not.
    return st == NetState::OnMaster || st == NetState::Joining || st == NetState::InRoom ||
           st == NetState::Leaving;
}

bool NetClient::inRoom() const {
    return impl_->state == NetState::InRoom;
}

// --- receiving
void NetClient::Receive() {
    Impl& s = *impl_;
    while (!s.failures.empty()) {
        const DisconnectCause cause = s.failures.front();
        // Taken off the list before the callbacks, which may call Connect and add another failure.
        s.failures.erase(s.failures.begin());
        s.Notify([cause](NetListener& l) { l.OnConnectFailed(cause); });
        s.Notify([cause](NetListener& l) { l.OnDisconnected(cause); });
    }
    ENetEvent event;
    // The timeout of 0 takes what is there without waiting. `host` is tested and read anew each
    // time round, because a handler can close it or swap it for another server's.
    for (int n = 0; n < kMaxEventsPerReceive && s.host && enet_host_service(s.host, &event, 0) > 0; ++n) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                s.transportUp = true;
                enet_peer_timeout(s.peer, 0, s.options.timeoutMinimumMs, s.options.timeoutMaximumMs);
                enet_peer_ping_interval(s.peer, s.options.pingIntervalMs);
                // A server reached by a hop expects the same greeting as the first one. Its
                // Welcome then runs OnWelcome, which tells the cases apart by `hop`.
                if (s.state == NetState::Connecting || s.hop != Impl::Hop::None)
                    s.SendNow(Hello{kProtocolVersion, s.appId, s.gameVersion});
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                if (s.state != NetState::Disconnecting)
                    s.HandleMessage({event.packet->data, event.packet->dataLength});
                // The packet is ours once the event is delivered, even if a handler has closed the
                // host meanwhile. Handlers see its bytes only until here, so anything kept has to
                // be copied out.
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                // ENet has already reset the peer, so the pointer must not be used again.
                s.peer = nullptr;
                s.Finish(s.state == NetState::Disconnecting ? DisconnectCause::ClientDisconnect
                                                            : CauseOfKick(event.data, s.transportUp));
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
    if (!s.host) return;
    // A peer whose connection was never up is reset by ENet without an event, so its own state is
    // asked. The deadline covers a server that does not answer the farewell.
    const bool reset = s.peer && s.peer->state == ENET_PEER_STATE_DISCONNECTED;
    const bool late = SteadySeconds() > s.deadline;
    if (s.state == NetState::Disconnecting && (reset || late)) {
        s.Finish(DisconnectCause::ClientDisconnect);
    } else if ((s.state == NetState::Connecting || s.hop != Impl::Hop::None) && late) {
        // Read before Finish clears it. Transport up without a Welcome is a handshake timeout;
        // transport never up means that the server was not reached.
        const bool up = s.transportUp;
        if (s.peer) enet_peer_reset(s.peer);
        s.Finish(up ? DisconnectCause::HandshakeTimeout : DisconnectCause::ServerUnreachable);
    }
}

void NetClient::Impl::HandleMessage(std::span<const std::uint8_t> bytes) {
    Decoded<ServerMessage> decoded = DecodeServerMessage(bytes);
    // An unreadable message is skipped and the connection goes on with the next.
    if (!decoded.message) {
        Log::Error("Network: unreadable message from the server (" + decoded.reason + "); ignored");
        return;
    }
    // The first five kinds can arrive outside a room, so they come before the state test. Those
    // after it use `room` without checking, which holds only because InRoom implies that `room` is
    // set; a new room message belongs below the test.
    std::visit(
        [this](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Welcome>)
                OnWelcome();
            else if constexpr (std::is_same_v<T, Error>)
                OnError(m);
            else if constexpr (std::is_same_v<T, Joined>)
                OnJoined(m);
            else if constexpr (std::is_same_v<T, Left>)
                OnLeft();
            else if constexpr (std::is_same_v<T, GoToServer>)
                OnGoToServer(m);
            else if (state != NetState::InRoom)
                return;  // the rest concerns the room we are in
            else if constexpr (std::is_same_v<T, PlayerJoined>)
                OnPlayerJoined(m);
            else if constexpr (std::is_same_v<T, PlayerLeft>)
                OnPlayerLeft(m);
            else if constexpr (std::is_same_v<T, MasterChanged>)
                OnMasterChanged(m);
            else if constexpr (std::is_same_v<T, RoomPropertiesChanged>)
                OnRoomPropertiesChanged(m);
            else if constexpr (std::is_same_v<T, PlayerPropertiesChanged>)
                OnPlayerPropertiesChanged(m);
            else if constexpr (std::is_same_v<T, RoomStateChanged>) {
                // Listeners are not told of this change; they see it through room().
                room->isOpen = m.open;
                room->isVisible = m.visible;
            } else if constexpr (std::is_same_v<T, Created>)
                OnCreated(m);
            else if constexpr (std::is_same_v<T, Destroyed>)
                OnDestroyed(m);
            else if constexpr (std::is_same_v<T, RpcEvent>)
                OnRpcEvent(m);
            else if constexpr (std::is_same_v<T, StreamEvent>)
                OnStreamEvent(m);
        },
        *decoded.message);
}

void NetClient::Impl::OnWelcome() {
    if (hop == Hop::ToRoomServer) {
        // On the room server the front chose: the same request again.
        hop = Hop::None;
        // From now on a refused join goes back to the master and a further GoToServer is ignored.
        // The request is queued as the bytes saved when it was first sent, and the state stays
        // Joining until Joined or an error arrives.
        onRoomServer = true;
        queue.push_back({kReliableChannel, pendingRequest});
        Flush();
        return;
    }
    if (hop == Hop::ToMaster) {
        hop = Hop::None;
        onRoomServer = false;
        state = NetState::OnMaster;
        Log::Info("Network: back on the master");
        // The two reasons to come back: a finished leave, or a join refused on the room server.
        // Both are reported only now, with the state already OnMaster, so that a listener can
        // start the next join straight away.
        if (leftRoom) {
            leftRoom = false;
            Notify([](NetListener& l) { l.OnRoomLeft(); });
            // The callbacks for OnRoomLeft may have begun a join or a disconnect; then the news of
            // being on the master would be out of date.
            if (state == NetState::OnMaster) Notify([](NetListener& l) { l.OnMasterConnected(); });
        } else if (hopFailure) {
            // Copied out first, because resetting `hopFailure` destroys the original that the
            // report needs.
            const Error failure = *hopFailure;
            hopFailure.reset();
            ReportJoinFailure(failure);
        }
        return;
    }
    // A Welcome that nobody is waiting for changes nothing.
    if (state != NetState::Connecting) return;
    state = NetState::OnMaster;
    Log::Info("Network: connected to the master");
    Notify([](NetListener& l) { l.OnMasterConnected(); });
}

void NetClient::Impl::OnError(Error& m) {
    const std::string text = QuoteForLog(m.text, kMaxStringChars);
    // Finding no match is an ordinary outcome of a random join, so it is not logged as a warning.
    if (m.code == NetError::NoMatch)
        Log::Info("Network: random join found no room");
    else
        Log::Warning(std::string("Network: the server refused ") + ToString(m.request) + " (" +
                     ToString(m.code) + "): " + text);
    if (state == NetState::Joining && m.request == pendingJoin && onRoomServer) {
        // Refused on the room server: back to the master, and told there.
        hopFailure = m;
        SwitchTo(masterAddress, Hop::ToMaster);
        return;
    }
    if (state == NetState::Joining && m.request == pendingJoin) return ReportJoinFailure(m);
    if (m.request == MsgType::Instantiate) {
        // Nobody else will see it: the local copy goes too.
        auto it = created.find(m.subject);
        // `subject` is looked up as the object's first view id. The owner test keeps a refusal
        // from removing another player's object.
        if (it != created.end() && it->second.owner == local.actorNumber) {
            UnregisterViewsOf(it->second.object.get());
            GameObject::Destroy(it->second.object.get());
            created.erase(it);
        }
    }
    Notify([&m](NetListener& l) { l.OnRequestRefused(m.request, m.code, m.text); });
}

void NetClient::Impl::ReportJoinFailure(const Error& m) {
    // Set before the callbacks, because a listener commonly answers a failed random join by
    // creating a room, and CreateRoom is accepted only in OnMaster. OnRequestRefused follows as
    // the general notice for all refusals.
    state = NetState::OnMaster;
    pendingJoin = MsgType::None;
    if (m.request == MsgType::JoinRandom)
        Notify([&m](NetListener& l) { l.OnRandomJoinFailed(m.code, m.text); });
    else
        Notify([&m](NetListener& l) { l.OnCreateRoomFailed(m.code, m.text); });
    Notify([&m](NetListener& l) { l.OnRequestRefused(m.request, m.code, m.text); });
}

void NetClient::Impl::OnGoToServer(GoToServer& m) {
    // Followed only for a join in flight at the master: not when already on a room server, nor in
    // the middle of a hop.
    if (state != NetState::Joining || onRoomServer || hop != Hop::None) {
        Log::Warning("Network: sent on to " + QuoteForLog(m.address) + " without asking; ignored");
        return;
    }
    Log::Info("Network: the master sends this client on to " + QuoteForLog(m.address));
    SwitchTo(m.address, Hop::ToRoomServer);
}

void NetClient::Impl::OnJoined(Joined& m) {
    if (state != NetState::Joining) {
        Log::Warning("Network: entered a room without asking; ignored");
        return;
    }
    NetRoom r;
    r.name = std::move(m.roomName);
    r.maxPlayers = m.maxPlayers;
    r.isOpen = m.open;
    r.isVisible = m.visible;
    r.properties = std::move(m.roomProperties);
    r.lobbyKeys = std::move(m.lobbyKeys);
    r.masterActor = m.masterActor;
    for (PlayerInfo& p : m.players)
        r.players[p.actor] =
            NetPlayer{p.actor, std::move(p.nickname), std::move(p.properties), p.actor == m.localActor};
    local.actorNumber = m.localActor;
    // Replaces the server's entry for this player with our own, which may have changed since the
    // request was sent.
    r.players[local.actorNumber] = local;
    room = std::move(r);
    state = NetState::InRoom;
    pendingJoin = MsgType::None;
    // A slot only has a meaning together with the actor number, which this room has just assigned.
    nextViewSlot = 1;
    // Changes made while the join was in flight follow it.
    const NetProperties changes = Difference(sentProperties, local.properties);
    sentProperties.clear();
    // If the join carried ready=0 and the player has since set ready=1, this sends {ready:1}. The
    // local tables already hold the value, so only the server needs telling.
    if (!changes.empty()) SendNow(net::SetPlayerProperties{local.actorNumber, changes});
    Log::Info("Network: joined " + room->name + " as actor " + std::to_string(local.actorNumber));
    Notify([](NetListener& l) { l.OnRoomJoined(); });
}

void NetClient::Impl::OnLeft() {
    if (state != NetState::Leaving) return;
    // Comes before any callback and before the hop, so that OnRoomLeft finds the room's objects
    // unregistered and others' objects on their way out.
    ForgetRoom();
    if (onRoomServer) {
        // A room server is only for its rooms: the lobby is the master's.
        leftRoom = true;
        return SwitchTo(masterAddress, Hop::ToMaster);
    }
    state = NetState::OnMaster;
    Notify([](NetListener& l) { l.OnRoomLeft(); });
    if (state == NetState::OnMaster) Notify([](NetListener& l) { l.OnMasterConnected(); });
}

void NetClient::Impl::OnPlayerJoined(PlayerJoined& m) {
    NetPlayer& p = room->players[m.player.actor];
    p = NetPlayer{m.player.actor, std::move(m.player.nickname), std::move(m.player.properties), false};
    // The number is kept rather than the reference `p`, and each listener gets a fresh lookup,
    // because an earlier callback may have changed the room.
    const std::int32_t actor = p.actorNumber;
    Notify([this, actor](NetListener& l) {
        if (const NetPlayer* player = room ? room->Player(actor) : nullptr) l.OnPlayerEntered(*player);
    });
}

void NetClient::Impl::OnPlayerLeft(PlayerLeft& m) {
    if (!room->Player(m.actor) || m.actor == local.actorNumber) return;
    DestroyObjectsOf(m.actor);
    // Listeners get a copy, while the entry itself stays until they have all been called:
    // players() still lists the leaver in OnPlayerLeft, but the leaver's objects are already gone.
    // `room` is tested again afterwards because callbacks ran in between.
    const NetPlayer leaver = room->players[m.actor];
    Notify([&leaver](NetListener& l) { l.OnPlayerLeft(leaver); });
    if (room) room->players.erase(m.actor);
}

void NetClient::Impl::OnMasterChanged(MasterChanged& m) {
    if (!room->Player(m.actor)) return;
    room->masterActor = m.actor;
    const std::int32_t actor = m.actor;
    Notify([this, actor](NetListener& l) {
        if (const NetPlayer* player = room ? room->Player(actor) : nullptr) l.OnMasterSwitched(*player);
    });
}

void NetClient::Impl::OnRoomPropertiesChanged(RoomPropertiesChanged& m) {
    ApplyPropertyChanges(room->properties, m.changes);
    Notify([&m](NetListener& l) { l.OnRoomPropertiesChanged(m.changes); });
}

void NetClient::Impl::OnPlayerPropertiesChanged(PlayerPropertiesChanged& m) {
    auto it = room->players.find(m.actor);
    // Our own properties were applied when they were set; taking them from the server as well
    // could put an older value over a newer one.
    if (it == room->players.end() || m.actor == local.actorNumber) return;
    ApplyPropertyChanges(it->second.properties, m.changes);
    const std::int32_t actor = m.actor;
    Notify([this, actor, &m](NetListener& l) {
        if (const NetPlayer* player = room ? room->Player(actor) : nullptr)
            l.OnPlayerPropertiesChanged(*player, m.changes);
    });
}

void NetClient::Impl::OnCreated(Created& m) {
    auto t = templates.find(m.templateName);
    if (t == templates.end()) {
        Log::Error("Network: actor " + std::to_string(m.owner) + " created unknown template " +
                   QuoteForLog(m.templateName) + "; not shown");
        return;
    }
    // The first view id identifies the object, so a repeated announcement is dropped.
    if (created.contains(m.viewIds.front())) return;
    // The rotation is brought to unit length: (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1).
    // One with almost no length has no direction to keep and would make the division blow up, so
    // it becomes the identity.
    const float length = glm::length(m.rotation);
    const Quat rotation = length > 1e-6f ? m.rotation / length : IdentityQuat();
    bool ok = true;
    GameObject* object = Build(t->second, m.position, rotation, m.owner, m.viewIds, ok);
    if (!object) return;
    if (!ok) {
        Log::Error("Network: the views of " + QuoteForLog(m.templateName) + " from actor " +
                   std::to_string(m.owner) + " do not match this client's template; not shown");
        UnregisterViewsOf(object);
        GameObject::Destroy(object);
        return;
    }
    created[m.viewIds.front()] = {object, m.owner, m.viewIds};
    // The creator may not be in the player table; callbacks then get a player with nothing but the
    // actor number filled in.
    NetPlayer unknown;
    unknown.actorNumber = m.owner;
    const NetPlayer* creator = room->Player(m.owner);
    AnnounceCreation(object, creator ? *creator : unknown);
}

void NetClient::Impl::OnDestroyed(Destroyed& m) {
    auto it = created.find(m.viewId);
    // Normal for an object that was not shown here, for example because its template is unknown.
    if (it == created.end()) return;
    UnregisterViewsOf(it->second.object.get());
    GameObject::Destroy(it->second.object.get());
    created.erase(it);
}

void NetClient::Impl::OnRpcEvent(RpcEvent& m) {
    NetworkView* view = self.FindView(m.viewId);
    if (!view) {
        Log::Debug("Network: remote call " + QuoteForLog(m.name) + " for view " + std::to_string(m.viewId) +
                   " that is not here; dropped");
        return;
    }
    // The player pointer is null when the sender is not in the table, so receivers must test it;
    // the actor number is filled in either way.
    const NetMessageInfo info{m.sender, room->Player(m.sender), view};
    view->DispatchRpc(m.name, m.args, info);
}

void NetClient::Impl::OnStreamEvent(StreamEvent& m) {
    NetworkView* view = self.FindView(m.viewId);
    // The server relays only the owner's stream; a late one from a former
    // master (or a view not created yet) is dropped here.
    if (!view || !view->isActiveAndEnabled() || view->ownerActor() != m.sender) return;
    // Serialize serves both directions: a stream built from received items is read, while Send
    // passes an empty one to be written.
    NetStream stream(std::move(m.items));
    view->Serialize(stream, NetMessageInfo{m.sender, room->Player(m.sender), view});
}

// --- sending
void NetClient::Send(double now) {
    Impl& s = *impl_;
    if (!s.host || !s.transportUp) return;
    if (s.state == NetState::InRoom && now >= s.nextSerialize) {
        const double interval = 1.0 / s.serializeRate;
        // At a rate of 5 the interval is 0.2 s. Due at 1.0 and called at 1.05, the next is due at
        // 1.2, which keeps the pace despite uneven frames. Called at 1.5, it is more than an
        // interval late, so the next is 1.7 and the missed ones are not made up in a burst.
        s.nextSerialize = now - s.nextSerialize > interval ? now + interval : s.nextSerialize + interval;
        const NetMessageInfo info{s.local.actorNumber, &s.local, nullptr};
        // Observed components may create or destroy views while they write.
        std::vector<std::pair<std::int32_t, Ref<NetworkView>>> views(s.views.begin(), s.views.end());
        for (auto& [id, ref] : views) {
            NetworkView* view = ref.get();
            // The list is a copy, so a view may have been destroyed or switched off by one that
            // wrote before it.
            if (!view || !view->isActiveAndEnabled() || !view->isMine() || view->observedCount() == 0)
                continue;
            NetStream stream;
            NetMessageInfo viewInfo = info;
            viewInfo.view = view;
            view->Serialize(stream, viewInfo);
            if (stream.items().empty()) continue;
            // The insert succeeds only the first time for an id, so this error appears once per
            // view until the room is forgotten.
            if (!s.Queue(Stream{id, stream.items()}, kStreamChannel) && s.oversizedStreams.insert(id).second)
                Log::Error("Network: the stream of view " + std::to_string(id) + " is over " +
                           std::to_string(kMaxStreamBytes) + " bytes or " + std::to_string(kMaxStreamItems) +
                           " items; not sent");
        }
    }
    // Comes after the serialization so that fresh streams can leave in the same call. Queued
    // remote calls wait for this too, unless an operation sent by SendNow flushes them earlier.
    // The pacing is the same as above.
    if (now >= s.nextSend) {
        const double interval = 1.0 / s.sendRate;
        s.nextSend = now - s.nextSend > interval ? now + interval : s.nextSend + interval;
        s.Flush();
    }
}

bool NetClient::SendRpc(const NetworkView& view, std::string_view name, RpcTarget target, NetArgs args) {
    Impl& s = *impl_;
    if (s.state != NetState::InRoom) {
        Log::Warning("Network: remote call '" + std::string(name) + "' while not in a room; not sent");
        return false;
    }
    // Only queued. It shares one queue with the operations, so a call made before a leave or a
    // destroy is also sent before it.
    return s.Queue(Rpc{target, view.viewId(), std::string(name), std::move(args)}, kReliableChannel);
}

// --- matchmaking and properties
bool NetClient::JoinRandomRoom(const NetProperties& expected, std::uint8_t expectedMaxPlayers,
                               const NetLobby& lobby) {
    Impl& s = *impl_;
    if (s.state == NetState::Joining) {
        Log::Info("Network: a join is already in flight; not sent again");
        return false;
    }
    if (s.state != NetState::OnMaster) {
        Log::Warning(std::string("Network: random join while ") + ToString(s.state) + "; not sent");
        return false;
    }
    const JoinRandom m{lobby, expected, expectedMaxPlayers, s.local.nickname, s.local.properties};
    // Nothing is recorded until the request has been handed over, so a message over the limits
    // leaves the client on the master, free to try again.
    if (!s.SendNow(m)) return false;
    s.pendingRequest.clear();
    // The bytes are kept for repeating the request on a room server. The same message has just
    // been encoded successfully, so the result is not checked.
    Encode(ClientMessage{m}, s.pendingRequest);
    s.sentProperties = s.local.properties;
    s.pendingJoin = MsgType::JoinRandom;
    s.state = NetState::Joining;
    return true;
}

bool NetClient::CreateRoom(const RoomOptions& options, const NetLobby& lobby) {
    Impl& s = *impl_;
    if (s.state == NetState::Joining) {
        Log::Info("Network: a join is already in flight; not sent again");
        return false;
    }
    if (s.state != NetState::OnMaster) {
        Log::Warning(std::string("Network: create room while ") + ToString(s.state) + "; not sent");
        return false;
    }
    net::CreateRoom m{lobby,
                      options.maxPlayers,
                      options.isOpen,
                      options.isVisible,
                      options.customProperties,
                      options.lobbyKeys,
                      s.local.nickname,
                      s.local.properties};
    if (!s.SendNow(m)) return false;
    s.pendingRequest.clear();
    // The message can be moved from here because it has already been sent.
    Encode(ClientMessage{std::move(m)}, s.pendingRequest);
    s.sentProperties = s.local.properties;
    s.pendingJoin = MsgType::CreateRoom;
    s.state = NetState::Joining;
    return true;
}

bool NetClient::LeaveRoom() {
    Impl& s = *impl_;
    if (s.state != NetState::InRoom) {
        Log::Warning(std::string("Network: leave while ") + ToString(s.state) + "; ignored");
        return false;
    }
    if (!s.SendNow(net::LeaveRoom{})) return false;
    // From here room() is null and room messages are ignored, but the objects stay until the
    // server confirms with Left.
    s.state = NetState::Leaving;
    return true;
}

bool NetClient::CloseRoom() {
    Impl& s = *impl_;
    if (s.state != NetState::InRoom || !isMasterClient()) {
        Log::Warning("Network: only the master client closes its room");
        return false;
    }
    if (!s.SendNow(net::CloseRoom{})) return false;
    // Applied without waiting for the server, so this client sees the room closed at once.
    s.room->isOpen = false;
    return true;
}

bool NetClient::SetRoomProperties(const NetProperties& changes) {
    Impl& s = *impl_;
    if (s.state != NetState::InRoom || !isMasterClient()) {
        Log::Warning("Network: only the master client sets room properties");
        return false;
    }
    // The changes are tried on a copy, because the check concerns the resulting table: a small
    // change can still push a nearly full table over its limits. The room's table is replaced only
    // once the message is on its way.
    NetProperties table = s.room->properties;
    ApplyPropertyChanges(table, changes);
    if (std::string why = CheckRoomProperties(table); !why.empty()) {
        Log::Warning("Network: room properties not set: " + why);
        return false;
    }
    if (!s.SendNow(net::SetRoomProperties{changes})) return false;
    s.room->properties = std::move(table);
    return true;
}

bool NetClient::SetPlayerProperties(std::int32_t actor, const NetProperties& changes) {
    Impl& s = *impl_;
    // Outside a room the local actor number is 0, so SetLocalPlayerProperties passes this test
    // there too.
    if (actor != s.local.actorNumber) {
        Log::Warning("Network: players set only their own properties (not those of actor " +
                     std::to_string(actor) + ")");
        return false;
    }
    NetProperties table = s.local.properties;
    ApplyPropertyChanges(table, changes);
    if (std::string why = CheckPlayerProperties(table); !why.empty()) {
        Log::Warning("Network: player properties not set: " + why);
        return false;
    }
    // Outside a room the change is only stored, and the next join carries it. During a join,
    // OnJoined finds it as a difference and sends it then.
    if (s.state == NetState::InRoom && !s.SendNow(net::SetPlayerProperties{actor, changes})) return false;
    s.SetLocalProperties(changes);
    return true;
}

bool NetClient::SetLocalPlayerProperties(const NetProperties& changes) {
    return SetPlayerProperties(impl_->local.actorNumber, changes);
}

void NetClient::SetNickname(std::string nickname) {
    Impl& s = *impl_;
    if (Utf8Length(nickname) < 0 || Utf8Length(nickname) > kMaxNameChars) {
        Log::Warning("Network: a nickname is UTF-8 of at most " + std::to_string(kMaxNameChars) +
                     " characters; kept the old one");
        return;
    }
    // No message is sent for this: other players learn the name from the next join or create
    // request.
    s.local.nickname = std::move(nickname);
    if (s.room) s.room->players[s.local.actorNumber].nickname = s.local.nickname;
}

// --- queries and rates
const NetRoom* NetClient::room() const {
    // Null while leaving or disconnecting, although Impl still holds the room then. Do not keep
    // the pointer across a Receive.
    return impl_->state == NetState::InRoom ? &*impl_->room : nullptr;
}

std::vector<const NetPlayer*> NetClient::players() const {
    std::vector<const NetPlayer*> list;
    if (const NetRoom* r = room())
        for (const auto& [actor, player] : r->players) list.push_back(&player);
    return list;
}

const NetPlayer& NetClient::localPlayer() const {
    // In a room the entry of its player table is returned, otherwise the client's own record;
    // SetNickname and SetLocalProperties keep the two alike.
    if (const NetRoom* r = room())
        if (const NetPlayer* p = r->Player(impl_->local.actorNumber)) return *p;
    return impl_->local;
}

std::int32_t NetClient::localActorNumber() const {
    return impl_->local.actorNumber;
}

bool NetClient::isMasterClient() const {
    const NetRoom* r = room();
    return r && r->masterActor == impl_->local.actorNumber;
}

const NetPlayer* NetClient::masterClient() const {
    const NetRoom* r = room();
    return r ? r->master() : nullptr;
}

void NetClient::SetSendRate(int perSecond) {
    // The lower bound keeps the interval 1 / rate finite. A new rate counts from the next flush
    // that falls due.
    impl_->sendRate = std::clamp(perSecond, 1, kMaxRate);
}
int NetClient::sendRate() const {
    return impl_->sendRate;
}
void NetClient::SetSerializeRate(int perSecond) {
    impl_->serializeRate = std::clamp(perSecond, 1, kMaxRate);
}
int NetClient::serializeRate() const {
    return impl_->serializeRate;
}
int NetClient::roundTripMs() const {
    const Impl& s = *impl_;
    if (!s.peer || s.peer->state != ENET_PEER_STATE_CONNECTED) return 0;
    return static_cast<int>(s.peer->roundTripTime);
}

// --- network creation
void NetClient::RegisterTemplate(Template objectTemplate) {
    // The name is copied out beforehand because the template is moved in the same call that needs
    // the name as its key. Registering a name again replaces the earlier template.
    std::string name = objectTemplate.name;
    impl_->templates.insert_or_assign(std::move(name), std::move(objectTemplate));
}

GameObject* NetClient::Instantiate(std::string_view templateName, const Vec3& position,
                                   const Quat& rotation) {
    Impl& s = *impl_;
    if (s.state != NetState::InRoom) {
        Log::Warning("Network: network creation of '" + std::string(templateName) + "' while not in a room");
        return nullptr;
    }
    auto t = s.templates.find(std::string(templateName));
    if (t == s.templates.end()) {
        Log::Error("Network: no template named '" + std::string(templateName) + "' to create");
        return nullptr;
    }
    // Left empty to make Build allocate new ids; they come back in view order and are sent with
    // the message.
    std::vector<std::int32_t> ids;
    bool ok = true;
    GameObject* object = s.Build(t->second, position, rotation, s.local.actorNumber, ids, ok);
    if (!object) return nullptr;
    // The local copy is built first, so the caller has it without waiting for the server. `ok` is
    // tested before sending, so a badly built object is not announced. If the server refuses it
    // later, OnError removes the copy again.
    if (!ok || !s.SendNow(net::Instantiate{t->first, position, rotation, ids})) {
        Log::Error("Network: '" + t->first + "' not created: it needs 1 to " +
                   std::to_string(kMaxViewsPerObject) + " network views, free view ids and a finite pose");
        s.UnregisterViewsOf(object);
        GameObject::Destroy(object);
        return nullptr;
    }
    s.created[ids.front()] = {object, s.local.actorNumber, ids};
    s.AnnounceCreation(object, localPlayer());
    return object;
}

bool NetClient::Destroy(GameObject* object) {
    Impl& s = *impl_;
    // `created` is keyed by first view id, so an object has to be searched for.
    auto it = std::find_if(s.created.begin(), s.created.end(),
                           [object](const auto& entry) { return entry.second.object.get() == object; });
    // The null test matters: an entry whose object no longer exists also yields null and would
    // match a null argument.
    if (!object || it == s.created.end() || it->second.owner != s.local.actorNumber) {
        Log::Warning("Network: only objects this client created in its room are destroyed over the network");
        return false;
    }
    s.SendNow(net::Destroy{it->first});
    s.UnregisterViewsOf(object);
    GameObject::Destroy(object);
    s.created.erase(it);
    return true;
}

// --- listeners and views
void NetClient::AddListener(NetListener* listener) {
    auto& list = impl_->listeners;
    // Null and repeated listeners are ignored. The list does not own them, so a listener must be
    // removed before it is destroyed.
    if (listener && std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

void NetClient::RemoveListener(NetListener* listener) {
    std::erase(impl_->listeners, listener);
}

void NetClient::RegisterView(NetworkView* view) {
    auto& views = impl_->views;
    auto it = views.find(view->viewId());
    // An id whose former view is gone may be taken over, and registering the same view twice is
    // fine. A refused view keeps `registered_` false, which is how Build notices.
    if (it != views.end() && it->second && it->second.get() != view) {
        Log::Error("Network: view id " + std::to_string(view->viewId()) +
                   " is taken; the second view is not networked");
        return;
    }
    views[view->viewId()] = view;
    view->registered_ = true;
}

void NetClient::UnregisterView(NetworkView* view) {
    auto& views = impl_->views;
    auto it = views.find(view->viewId());
    // A view that was refused because its id was taken must not remove the rightful holder, hence
    // the comparison.
    if (it != views.end() && it->second.get() == view) views.erase(it);
    view->registered_ = false;
}

NetworkView* NetClient::FindView(std::int32_t viewId) const {
    auto it = impl_->views.find(viewId);
    // Null both for an unknown id and for a view that no longer exists.
    return it != impl_->views.end() ? it->second.get() : nullptr;
}

void NetClient::ResetForTests() {
    Impl& s = *impl_;
    for (auto& [id, view] : s.views)
        if (NetworkView* v = view.get()) v->registered_ = false;
    s.CloseHost();
    const NetClientOptions options = s.options;
    // Only the options carry over; listeners, templates, rates and the local player start afresh,
    // and listeners are not told.
    impl_ = std::make_unique<Impl>(*this, options);
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool netClientResetRegistered =
    TestResets::Add([] { NetClient::Shared().ResetForTests(); });

}  // namespace dt
