#pragma once
// RoomService: the room server's rules, apart from the transport. Sessions
// (one per connection) say hello with their app id and game version, then
// join or create rooms; the service keeps the rooms, actors, master clients,
// properties and networked objects, checks every request, stamps every relayed
// message with its true sender and answers refusals with an Error.
//
// Sections: the transport it speaks through; the service; statistics.
//
// Rules it enforces:
//   - apps and game versions never share a room; one lobby ("", type 3);
//   - random join: uniformly among open, visible, not full rooms of the same
//     app and version whose lobby-visible properties equal every expected one
//     (and whose size equals the expected size unless that is 0);
//   - actor numbers increase within a room; the master is the lowest actor and
//     moves on when it leaves; empty rooms are removed;
//   - only the master closes the room or sets its properties; a player sets
//     only its own properties; every table stays within the limits of
//     Protocol.h;
//   - network creation only of allowed templates, one object per actor, with
//     view ids from the creator's own range; the creation is replayed to late
//     joiners and destroyed for everyone when its owner leaves;
//   - observed streams only from the view's owner (the master for scene views),
//     remote calls on a networked object's view only from its owner (scene
//     views take calls from anyone);
//   - the calls that start a round ("StartCountDown", "OnRaceStart") only
//     from the room's master;
//   - rate limits per actor, in messages and bytes; a client refused too often
//     (random joins that find nothing included) is disconnected;
//   - connections that say no hello, or sit in no room after it, are closed;
//     one address holds at most so many rooms; log lines per session are
//     rate-limited.
//
// Limits: single-threaded; every call comes from the thread that owns it.
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/net/Protocol.h"
#include "server/ServerConfig.h"

namespace dt::server {

using SessionId = std::uint32_t;

// How the service reaches its clients.
class Transport {
public:
    virtual ~Transport() = default;
    // Sends one message to every listed session except `except` (0: none), on
    // the reliable channel or the stream channel.
    virtual void Send(std::span<const SessionId> to, SessionId except, std::uint8_t channel,
                      std::span<const std::uint8_t> bytes) = 0;
    // Closes the connection once what was sent to it has gone out.
    virtual void Kick(SessionId session, net::KickReason reason) = 0;
};

struct ServiceStats {
    std::uint64_t messagesIn = 0;
    std::uint64_t messagesOut = 0;  // counted per receiver
    std::uint64_t refused = 0;
    std::uint64_t kicked = 0;
    std::uint64_t roomsCreated = 0;
    std::uint64_t logLinesLeftOut = 0;
};

// Rooms and apps as a registry shared by servers sees them.
// Rooms of one app id and game version share this key, and no other rooms do.
std::string AppKey(std::string_view appId, std::string_view gameVersion);
struct RoomSummary {
    std::string name;
    std::string appKey;
    bool joinable = false;  // open, visible and not full
    std::uint8_t maxPlayers = 0;
    int players = 0;
    NetProperties lobbyProperties;  // the room properties random joins may match
};

class RoomService {
public:
    RoomService(const ServerConfig& config, Transport& transport);
    ~RoomService();
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;

    // Times are seconds on one steady clock.
    // `address` groups the connections of one host (its IPv4 address).
    void OnConnect(SessionId session, double now, std::uint32_t address = 0);
    void OnMessage(SessionId session, std::span<const std::uint8_t> bytes, double now);
    // The connection is gone (left, timed out or kicked): the player leaves its room.
    void OnDisconnect(SessionId session);
    // Closes connections that never said hello or sat in no room too long;
    // with `backlog` (arrivals still waiting) the deadlines wait.
    void Tick(double now, bool backlog = false);
    // Disconnects a session the transport cannot serve (it cannot keep up).
    void CutOff(SessionId session, const std::string& why);

    int sessionCount() const { return static_cast<int>(sessions_.size()); }
    // Sessions still to say hello, and past hello in no room.
    int awaitingHello() const;
    int inLobby() const;
    // App keys with rooms (never more than the rooms).
    int appCount() const { return static_cast<int>(roomsByApp_.size()); }
    int roomCount() const { return static_cast<int>(rooms_.size()); }
    int playersInRooms() const;
    const ServiceStats& stats() const { return stats_; }
    std::vector<RoomSummary> RoomSummaries() const;

private:
    struct Room;
    struct Session;
    struct Bucket {
        double tokens = 0.0;
        double last = 0.0;
        bool Take(double now, double rate, double burst, double cost = 1.0);
    };

    void Handle(Session& s, net::ClientMessage&& message, double now);
    void OnHello(Session& s, net::Hello& m);
    void OnJoinRandom(Session& s, net::JoinRandom& m);
    void OnCreateRoom(Session& s, net::CreateRoom& m);
    void OnLeaveRoom(Session& s);
    void OnCloseRoom(Session& s);
    void OnSetRoomProperties(Session& s, net::SetRoomProperties& m);
    void OnSetPlayerProperties(Session& s, net::SetPlayerProperties& m);
    void OnInstantiate(Session& s, net::Instantiate& m);
    void OnDestroy(Session& s, net::Destroy& m);
    void OnRpc(Session& s, net::Rpc& m);
    void OnStream(Session& s, net::Stream& m);

    // False (refused) when the room's state cannot be sent to the joiner.
    bool AddMember(Room& room, Session& s, std::string nickname, NetProperties properties,
                   net::MsgType request);
    void RemoveMember(Session& s, const char* how);
    void RemoveRoom(Room& room);

    void Refuse(Session& s, net::MsgType request, net::NetError code, std::int32_t subject,
                const std::string& why, double now);
    void Kick(Session& s, net::KickReason reason, const std::string& why);
    // Logs a line about `s` unless its budget of lines is spent.
    void LogAbout(Session& s, LogLevel level, const std::string& line);

    void SendTo(Session& s, const net::ServerMessage& message, std::uint8_t channel = net::kReliableChannel);
    void SendToRoom(Room& room, SessionId except, const net::ServerMessage& message,
                    std::uint8_t channel = net::kReliableChannel);

    std::string Who(const Session& s) const;
    void Log(LogLevel level, const std::string& line) const;

    ServerConfig config_;
    Transport& transport_;
    std::unordered_map<SessionId, std::unique_ptr<Session>> sessions_;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms_;  // by name
    std::unordered_map<std::string, std::vector<Room*>> roomsByApp_;
    std::unordered_map<std::uint32_t, int> roomsByAddress_;  // rooms created from each address
    // Deadlines in the order they were set (times only increase): the
    // session's hello, and its first room after hello or after leaving one.
    std::deque<std::pair<double, SessionId>> helloDeadlines_;
    std::deque<std::pair<double, SessionId>> lobbyDeadlines_;
    std::unordered_set<std::string> allowedTemplates_;
    std::uint64_t roomCounter_ = 0;
    std::mt19937_64 random_;
    ServiceStats stats_;
    std::vector<std::uint8_t> buffer_;  // reused for encoding
    double now_ = 0.0;
};

}  // namespace dt::server
