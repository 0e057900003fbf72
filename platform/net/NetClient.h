#pragma once
// NetClient: the game's client of the room server.
//
// Sections: players and rooms; callbacks (NetListener); options; the client
// (connection, matchmaking, properties, queries, rates, network creation,
// listeners, servicing).
//
// Flow: Connect -> handshake -> on the master (OnMasterConnected) -> join a
// random room or create one -> in the room (OnRoomJoined) -> LeaveRoom ->
// back on the master (OnRoomLeft, then OnMasterConnected again) -> Disconnect
// (OnDisconnected). A lost or refused connection reports OnConnectFailed with
// its cause, then OnDisconnected.
//
// Behind a master front the same calls and callbacks hold: the front answers
// a join or create with the room server to make it at (GoToServer), and the
// client moves there by itself, the join still in flight; leaving the room,
// or a join refused there, brings it back to the front before the callback.
//
// Threads: main thread only. Nothing happens behind the caller's back:
// Receive() (each frame, at its start) takes what arrived and delivers every
// callback, remote call, stream item and creation; Send(now) (at the end of
// the frame) runs the observed streams at the serialize rate and sends what
// was queued at the send rate. Operations (joins, properties, creations) go
// out at once together with what was queued before them, so the server sees
// everything in call order. NetSystem (NetSystem.h) does both calls from the
// engine's frame.
//
// Properties: the local player's properties live on the client; set while
// not in a room they travel with the next join or create request; set while
// a join is in flight they follow as soon as the room is entered. Own
// changes apply locally at once; the server sends them to the others.
//
// Limits: one join or create in flight at a time (a second is not sent);
// tables are checked against the protocol's limits before sending; a
// request the server refuses is reported through OnRequestRefused (and the
// join or create callbacks), and a refused own property change stays applied
// locally.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/net/NetValue.h"
#include "platform/net/Protocol.h"

namespace dt {

class NetworkView;

// --- players and rooms
struct NetPlayer {
    std::int32_t actorNumber = 0;  // 0 while not in a room
    std::string nickname;
    NetProperties properties;
    bool isLocal = false;
};

struct NetRoom {
    std::string name;
    std::uint8_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    NetProperties properties;
    std::vector<std::string> lobbyKeys;
    std::int32_t masterActor = 0;
    std::map<std::int32_t, NetPlayer> players;  // by actor number, the local player included

    int playerCount() const { return static_cast<int>(players.size()); }
    const NetPlayer* Player(std::int32_t actor) const;
    const NetPlayer* master() const { return Player(masterActor); }
};

struct RoomOptions {
    std::uint8_t maxPlayers = 0;  // 0: the server's limit
    bool isOpen = true;
    bool isVisible = true;
    NetProperties customProperties;
    std::vector<std::string> lobbyKeys;  // properties random joins may match
};

using NetLobby = net::Lobby;  // the default is the one lobby: name "", type 3

enum class NetState : std::uint8_t {
    Disconnected,
    Connecting,  // transport and handshake
    OnMaster,
    Joining,  // a join or create in flight
    InRoom,
    Leaving,
    Disconnecting,
};
const char* ToString(NetState state);

enum class DisconnectCause : std::uint8_t {
    None,
    ClientDisconnect,   // Disconnect() was called
    BadAddress,         // the address did not resolve
    ServerUnreachable,  // no connection was made
    Timeout,            // the server went silent
    ServerClosed,       // the server ended the connection
    ProtocolMismatch,
    Flooding,  // the server cut the client off for sending too much
    HandshakeTimeout,
    ServerShutdown,
    BadMessage,  // the server sent something this client cannot read
};
const char* ToString(DisconnectCause cause);

// --- callbacks, all delivered from NetClient::Receive
class NetListener {
public:
    virtual ~NetListener() = default;
    // False while the listener should be skipped (a disabled component).
    virtual bool ReceivesNetEvents() const { return true; }

    virtual void OnMasterConnected() {}
    virtual void OnRandomJoinFailed(net::NetError /*code*/, const std::string& /*message*/) {}
    virtual void OnCreateRoomFailed(net::NetError /*code*/, const std::string& /*message*/) {}
    virtual void OnRoomJoined() {}
    virtual void OnRoomLeft() {}
    virtual void OnConnectFailed(DisconnectCause /*cause*/) {}
    virtual void OnDisconnected(DisconnectCause /*cause*/) {}
    virtual void OnPlayerEntered(const NetPlayer& /*player*/) {}
    // The player is still listed in the room during this call.
    virtual void OnPlayerLeft(const NetPlayer& /*player*/) {}
    virtual void OnMasterSwitched(const NetPlayer& /*newMaster*/) {}
    virtual void OnRoomPropertiesChanged(const NetProperties& /*changes*/) {}
    virtual void OnPlayerPropertiesChanged(const NetPlayer& /*player*/, const NetProperties& /*changes*/) {}
    // Any refused request, the failed joins and creates included.
    virtual void OnRequestRefused(net::MsgType /*request*/, net::NetError /*code*/,
                                  const std::string& /*message*/) {}
};

// --- options
struct NetClientOptions {
    std::uint32_t connectTimeoutMs = 5000;
    // ENet keepalive towards the server.
    std::uint32_t pingIntervalMs = 500;
    std::uint32_t timeoutMinimumMs = 5000;
    std::uint32_t timeoutMaximumMs = 15000;
    // How long a Disconnect waits for the server's goodbye before it gives up.
    std::uint32_t disconnectTimeoutMs = 1000;
};

// --- the client
class NetClient : public RefTarget {
public:
    explicit NetClient(NetClientOptions options = {});
    ~NetClient() override;
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    // The game's one client (never destroyed).
    static NetClient& Shared();

    // --- connection. `address` is "host:port" (port 7777 when left out).
    // False (and nothing sent) when not disconnected; a bad address reports
    // OnConnectFailed(BadAddress) on the next Receive.
    bool Connect(std::string_view address, std::string appId, std::string gameVersion);
    void Disconnect();
    NetState state() const;
    // On the master or in a room (the handshake is done).
    bool connected() const;
    bool inRoom() const;

    // --- matchmaking; false (with a log line) when not on the master or a
    // join is already in flight.
    bool JoinRandomRoom(const NetProperties& expected, std::uint8_t expectedMaxPlayers,
                        const NetLobby& lobby = {});
    // The server names the room; the creator enters it first.
    bool CreateRoom(const RoomOptions& options, const NetLobby& lobby = {});
    bool LeaveRoom();
    // Master only: no one else can join.
    bool CloseRoom();

    // --- properties; a null value deletes the key.
    bool SetRoomProperties(const NetProperties& changes);  // master only
    // Own properties, in a room or not; the server refuses another player's.
    bool SetPlayerProperties(std::int32_t actor, const NetProperties& changes);
    bool SetLocalPlayerProperties(const NetProperties& changes);
    // Sent with the next join or create.
    void SetNickname(std::string nickname);

    // --- queries
    const NetRoom* room() const;  // nullptr when not in a room
    // Ordered by actor number; empty when not in a room.
    std::vector<const NetPlayer*> players() const;
    const NetPlayer& localPlayer() const;
    std::int32_t localActorNumber() const;
    bool isMasterClient() const;
    const NetPlayer* masterClient() const;

    // --- rates, per second (at least 1, at most 120)
    void SetSendRate(int perSecond);
    int sendRate() const;
    void SetSerializeRate(int perSecond);
    int serializeRate() const;
    // The smoothed round trip to the server in milliseconds (ENet's own
    // measure from its pings); 0 while there is no connection.
    int roundTripMs() const;

    // --- network creation. A registered template can be created by name: the
    // creator gets the copy at once; every other player of the room, and every
    // later joiner, gets its own copy, owned by the creator. Each network view
    // in the copy gets a view id from the creator's range before the copy's
    // components are created; after that, every component implementing
    // NetworkCreated hears who created it.
    void RegisterTemplate(Template objectTemplate);
    // nullptr (with a log line) when not in a room or the template is unknown.
    GameObject* Instantiate(std::string_view templateName, const Vec3& position, const Quat& rotation);
    // Destroys an object this client created, for everyone.
    bool Destroy(GameObject* object);

    // --- listeners (not owned; a listener removes itself before it goes)
    void AddListener(NetListener* listener);
    void RemoveListener(NetListener* listener);

    // --- servicing
    void Receive();
    void Send(double nowSeconds);

    // --- for NetworkView
    void RegisterView(NetworkView* view);
    void UnregisterView(NetworkView* view);
    NetworkView* FindView(std::int32_t viewId) const;
    bool SendRpc(const NetworkView& view, std::string_view name, net::RpcTarget target, NetArgs args);

    // Disconnects at once, forgets templates, listeners and views, and
    // restores the default rates. Only for tests.
    void ResetForTests();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace dt
