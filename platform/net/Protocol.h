#pragma once
// The wire protocol between the room server and its clients: a small binary
// format of our own, one message per ENet packet.
//
// Sections: limits; message types and codes; the message records; encoding
// and decoding; property checks.
//
// Layout: byte 0 is the message type, the fields follow in the order of the
// records below, little-endian: integers as 1, 2 or 4 bytes, floats as their
// IEEE-754 bits, texts and byte arrays as a 16-bit byte count and the bytes,
// lists and tables as a count and their items, values as a type byte and the
// payload (NetValue.h). Clients send types below 64, the server types from 64
// on; each side refuses the other's types. The handshake (Hello / Welcome)
// carries the client's protocol version; a server takes kOldestProtocolVersion
// to kProtocolVersion and answers in the client's version. Version 2 clients
// follow GoToServer from a master front to a room server; a front refuses
// matchmaking to version 1 clients, which cannot.
//
// Decoding checks every length against what is left, bounds every field
// (below), refuses non-finite floats, malformed UTF-8, booleans other than 0
// and 1, duplicate keys, unknown types and trailing bytes. It never throws.
// Encoding checks the same bounds, so what encodes also decodes.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/net/NetValue.h"

namespace dt::net {

// --- limits
constexpr std::uint16_t kProtocolVersion = 2;
constexpr std::uint16_t kOldestProtocolVersion = 1;
// Texts count characters (Unicode code points); a text of at most 256
// characters is at most 1024 bytes of UTF-8.
constexpr int kMaxStringChars = 256;
constexpr int kMaxKeyChars = 64;
constexpr int kMaxNameChars = 64;  // app id, game version, lobby, template, remote call, nickname
constexpr int kMaxByteArray = 1024;
// Player property values under these keys are slices of a tuning text.
constexpr std::string_view kTuningSlicePrefix = "tuning_state_part";
constexpr int kMaxTuningSliceChars = 255;
constexpr int kMaxPlayerKeys = 140;
constexpr int kMaxPlayerBytes = 40 * 1024;  // of the encoded table
constexpr int kMaxRoomKeys = 32;
constexpr int kMaxRoomBytes = 8 * 1024;
constexpr int kMaxChangeKeys = 140;  // keys of one change set or expected-property table
constexpr int kMaxLobbyKeys = 16;
constexpr int kMaxRpcArgs = 8;
constexpr int kMaxStreamItems = 32;
constexpr int kMaxStreamBytes = 1024;  // of one encoded stream message
constexpr int kMaxViewsPerObject = 8;
constexpr int kMaxRoomPlayers = 255;
// View ids: 1..999 are scene views (owned by the master client); actor A owns
// A * 1000 + 1 .. A * 1000 + 999 for the objects it creates.
constexpr std::int32_t kViewsPerActor = 1000;
constexpr std::int32_t kMaxActorNumber = 2'000'000;
constexpr std::size_t kMaxClientMessageBytes = 48 * 1024;
constexpr std::size_t kMaxServerMessageBytes = 4 * 1024 * 1024;

// ENet channels.
constexpr std::uint8_t kReliableChannel = 0;  // operations, properties, remote calls
constexpr std::uint8_t kStreamChannel = 1;    // observed streams (unreliable, sequenced)
constexpr std::size_t kChannelCount = 2;

// --- message types and codes
enum class MsgType : std::uint8_t {
    None = 0,  // in an Error: the refused message had no known type
    // client -> server
    Hello = 1,
    JoinRandom = 2,
    CreateRoom = 3,
    LeaveRoom = 4,
    CloseRoom = 5,
    SetRoomProperties = 6,
    SetPlayerProperties = 7,
    Instantiate = 8,
    Destroy = 9,
    Rpc = 10,
    Stream = 11,
    // server -> client
    Welcome = 64,
    Error = 65,
    Joined = 66,
    Left = 67,
    PlayerJoined = 68,
    PlayerLeft = 69,
    MasterChanged = 70,
    RoomPropertiesChanged = 71,
    PlayerPropertiesChanged = 72,
    RoomStateChanged = 73,
    Created = 74,
    Destroyed = 75,
    RpcEvent = 76,
    StreamEvent = 77,
    GoToServer = 78,  // from a master front: the room server to make the request at
};
const char* ToString(MsgType type);

// Why the server refused a request (the Error reply).
enum class NetError : std::uint8_t {
    None = 0,
    Malformed = 1,    // the message did not decode
    UnknownType = 2,  // not a client message type
    ProtocolMismatch = 3,
    NotReady = 4,  // no handshake yet, or a request already in flight
    NotInRoom = 5,
    AlreadyInRoom = 6,
    NoMatch = 7,  // random join found no room
    TooManyRooms = 8,
    NotMaster = 9,
    NotOwner = 10,
    NotAllowed = 11,
    LimitExceeded = 12,
    RateLimited = 13,
    UnknownView = 14,
    BadLobby = 15,
    NoServer = 16,  // a master front has no live room server to send the client to
};
constexpr int kNetErrorCount = 17;
const char* ToString(NetError error);

// Why the server closed a connection (the ENet disconnect data).
enum class KickReason : std::uint32_t {
    None = 0,
    ProtocolMismatch = 1,
    Flooding = 2,
    HandshakeTimeout = 3,
    ServerShutdown = 4,
};
const char* ToString(KickReason reason);

enum class RpcTarget : std::uint8_t {
    Others = 0,        // every other player of the room
    AllViaServer = 1,  // every player, the sender too, in the server's order
    Master = 2,        // the master client (the sender too when it is the master)
};

// --- message records
struct Lobby {
    std::string name;
    std::uint8_t type = 3;
    bool operator==(const Lobby&) const = default;
};

struct Hello {
    std::uint16_t protocol = kProtocolVersion;
    std::string appId;
    std::string gameVersion;
    bool operator==(const Hello&) const = default;
};
struct JoinRandom {
    Lobby lobby;
    NetProperties expected;               // lobby-visible room properties that must be equal
    std::uint8_t expectedMaxPlayers = 0;  // 0: any
    std::string nickname;
    NetProperties playerProperties;  // the joiner's properties, set on entry
    bool operator==(const JoinRandom&) const = default;
};
struct CreateRoom {
    Lobby lobby;
    std::uint8_t maxPlayers = 0;  // 0: the server's limit
    bool open = true;
    bool visible = true;
    NetProperties roomProperties;
    std::vector<std::string> lobbyKeys;  // room properties random joins may match
    std::string nickname;
    NetProperties playerProperties;
    bool operator==(const CreateRoom&) const = default;
};
struct LeaveRoom {
    bool operator==(const LeaveRoom&) const = default;
};
struct CloseRoom {
    bool operator==(const CloseRoom&) const = default;
};
struct SetRoomProperties {
    NetProperties changes;
    bool operator==(const SetRoomProperties&) const = default;
};
struct SetPlayerProperties {
    std::int32_t actor = 0;  // must be the sender's own actor
    NetProperties changes;
    bool operator==(const SetPlayerProperties&) const = default;
};
struct Instantiate {
    std::string templateName;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<std::int32_t> viewIds;  // one per network view of the copy, in the copy's order
    bool operator==(const Instantiate&) const = default;
};
struct Destroy {
    std::int32_t viewId = 0;  // any view of the object
    bool operator==(const Destroy&) const = default;
};
struct Rpc {
    RpcTarget target = RpcTarget::Others;
    std::int32_t viewId = 0;
    std::string name;
    NetArgs args;
    bool operator==(const Rpc&) const = default;
};
struct Stream {
    std::int32_t viewId = 0;
    NetArgs items;  // byte arrays, 32-bit integers, floats and 3D vectors only
    bool operator==(const Stream&) const = default;
};

struct PlayerInfo {
    std::int32_t actor = 0;
    std::string nickname;
    NetProperties properties;
    bool operator==(const PlayerInfo&) const = default;
};

struct Welcome {
    std::uint16_t protocol = kProtocolVersion;
    bool operator==(const Welcome&) const = default;
};
struct Error {
    MsgType request = MsgType::None;  // the refused request's type
    NetError code = NetError::None;
    std::int32_t subject = 0;  // the view or actor concerned, else 0
    std::string text;
    bool operator==(const Error&) const = default;
};
struct Joined {
    std::string roomName;
    std::int32_t localActor = 0;
    std::int32_t masterActor = 0;
    std::uint8_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    NetProperties roomProperties;
    std::vector<std::string> lobbyKeys;
    std::vector<PlayerInfo> players;  // by actor number, the joiner included
    bool operator==(const Joined&) const = default;
};
struct Left {
    bool operator==(const Left&) const = default;
};
struct PlayerJoined {
    PlayerInfo player;
    bool operator==(const PlayerJoined&) const = default;
};
struct PlayerLeft {
    std::int32_t actor = 0;
    bool operator==(const PlayerLeft&) const = default;
};
struct MasterChanged {
    std::int32_t actor = 0;
    bool operator==(const MasterChanged&) const = default;
};
struct RoomPropertiesChanged {
    std::int32_t sender = 0;
    NetProperties changes;
    bool operator==(const RoomPropertiesChanged&) const = default;
};
struct PlayerPropertiesChanged {
    std::int32_t actor = 0;  // the sender: players set only their own
    NetProperties changes;
    bool operator==(const PlayerPropertiesChanged&) const = default;
};
struct RoomStateChanged {
    bool open = true;
    bool visible = true;
    bool operator==(const RoomStateChanged&) const = default;
};
struct Created {
    std::int32_t owner = 0;
    std::string templateName;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<std::int32_t> viewIds;
    bool operator==(const Created&) const = default;
};
struct Destroyed {
    std::int32_t viewId = 0;  // the object's first view
    bool operator==(const Destroyed&) const = default;
};
struct RpcEvent {
    std::int32_t sender = 0;
    std::int32_t viewId = 0;
    std::string name;
    NetArgs args;
    bool operator==(const RpcEvent&) const = default;
};
struct StreamEvent {
    std::int32_t sender = 0;
    std::int32_t viewId = 0;
    NetArgs items;
    bool operator==(const StreamEvent&) const = default;
};

// The answer of a master front to a random join or a room creation: the room
// server that holds (or will hold) the room. The client makes the same
// request there; the front holds no rooms.
struct GoToServer {
    std::string address;  // "host:port"
    bool operator==(const GoToServer&) const = default;
};

using ClientMessage = std::variant<Hello, JoinRandom, CreateRoom, LeaveRoom, CloseRoom, SetRoomProperties,
                                   SetPlayerProperties, Instantiate, Destroy, Rpc, Stream>;
using ServerMessage = std::variant<Welcome, Error, Joined, Left, PlayerJoined, PlayerLeft, MasterChanged,
                                   RoomPropertiesChanged, PlayerPropertiesChanged, RoomStateChanged, Created,
                                   Destroyed, RpcEvent, StreamEvent, GoToServer>;

MsgType TypeOf(const ClientMessage& message);
MsgType TypeOf(const ServerMessage& message);

// --- encoding and decoding
// Appends the message to `out`; false (and `out` as it was) when a field is
// out of bounds.
bool Encode(const ClientMessage& message, std::vector<std::uint8_t>& out);
bool Encode(const ServerMessage& message, std::vector<std::uint8_t>& out);

template <class Message>
struct Decoded {
    std::optional<Message> message;
    NetError error = NetError::None;  // Malformed or UnknownType when message is empty
    std::string reason;               // what was wrong, for a log line
};
Decoded<ClientMessage> DecodeClientMessage(std::span<const std::uint8_t> bytes);
Decoded<ServerMessage> DecodeServerMessage(std::span<const std::uint8_t> bytes);

// --- property checks (the server applies them; clients check before sending)
// Checks a whole table after changes were applied; empty when it is within the
// limits, else what is wrong.
std::string CheckPlayerProperties(const NetProperties& table);
std::string CheckRoomProperties(const NetProperties& table);
// Bytes the table takes on the wire.
std::size_t EncodedSize(const NetProperties& table);

// View id helpers (see kViewsPerActor).
inline bool IsSceneViewId(std::int32_t viewId) {
    return viewId > 0 && viewId < kViewsPerActor;
}
inline std::int32_t OwnerOfViewId(std::int32_t viewId) {
    return viewId / kViewsPerActor;
}

// Characters of a UTF-8 text; -1 when it is not well-formed UTF-8.
int Utf8Length(std::string_view text);
// The text quoted for a log line: at most `maxChars` bytes, control and
// non-ASCII bytes escaped, so a peer's text cannot forge log lines.
std::string QuoteForLog(std::string_view text, std::size_t maxChars = 64);

}  // namespace dt::net
