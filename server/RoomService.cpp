/*
 * Answers clients' messages as a state machine over sessions and rooms, driven by connects,
 * messages, disconnects and ticks. A message passes the rate budgets and the decoder in OnMessage,
 * the phase checks in Handle, then one handler, which either refuses it or changes the room and
 * tells the members. Handlers take the time from now_, set by OnMessage and Tick, and the two send
 * functions share one encode buffer. Sessions and rooms point at each other with raw pointers, so
 * a member leaves through RemoveMember before its session is erased, and the last one out takes
 * the room along. The service state has no lock, so calls must not overlap.
 */
#include "server/RoomService.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "server/RaceProgress.h"

// Sections: sessions and rooms; receiving; the handshake and matchmaking;
// leaving; properties; networked objects, remote calls and streams; refusals;
// sending and logging.

namespace dt::server {

using namespace dt::net;

void LogToStderr(LogLevel level, std::string_view line) {
    // One mutex for all callers keeps lines from several threads whole. The sink itself is the
    // only part here that locks.
    static std::mutex mutex;
    const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
    std::lock_guard lock(mutex);
    // A string_view need not end in a null character, so the length goes in as the precision of
    // %.*s.
    std::fprintf(stderr, "[server] [%s] %.*s\n", tag, static_cast<int>(line.size()), line.data());
}

// --- sessions and rooms
struct RoomService::Session {
    // Hello becomes Master on a valid hello, Master becomes Room on a join and returns on leaving.
    // Closed is final: Kick sets it, OnMessage then ignores whatever still arrives, and the
    // session stays in the map until OnDisconnect.
    enum class Phase { Hello, Master, Room, Closed };
    SessionId id = 0;
    Phase phase = Phase::Hello;
    double connectedAt = 0.0;
    double lobbySince = 0.0;  // since hello or leaving its last room
    std::uint32_t address = 0;
    std::string appKey;  // app id and game version: rooms are never shared across it
    // Not owned. AddMember sets it together with phase Room and RemoveMember clears both, so
    // handlers that run only in phase Room use it without a null test.
    Room* room = nullptr;
    std::int32_t actor = 0;
    std::string nickname;
    NetProperties properties;
    // Doubles as the guard for one object per player: OnInstantiate refuses while it is not 0.
    std::int32_t createdView = 0;  // first view of its networked object, 0 when none
    // Messages and bytes have separate buckets, and streams are kept apart from operations, so a
    // burst of streams cannot use up what a client needs for its operations.
    Bucket operations;
    Bucket streams;
    Bucket operationBytes;
    Bucket streamBytes;
    Bucket logLines;
    // Lines dropped since the last one that was logged; LogAbout adds the number to the next line
    // it lets through and starts again at 0.
    std::uint64_t linesLeftOut = 0;
    std::deque<double> refusals;   // times, within the flood window
    bool toldEarlyStream = false;  // logged a stream that came before its object's creation
};

// Owned by rooms_, while roomsByApp_ and the members' sessions hold plain pointers to it. It lives
// as long as it has members.
struct RoomService::Room {
    struct Creation {
        std::int32_t owner = 0;
        std::string templateName;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        // Holds at least one id, since OnInstantiate refuses an empty list. The first id names the
        // whole object in Destroyed messages.
        std::vector<std::int32_t> viewIds;
    };
    std::string name;
    std::string appKey;
    // Kept here because the creator can leave while the room lives on; RemoveRoom needs the
    // address to lower the right count.
    std::uint32_t creatorAddress = 0;
    std::uint8_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    NetProperties properties;
    std::vector<std::string> lobbyKeys;
    // A number is not handed out twice in a room, so late messages about a leaver cannot be taken
    // for a newcomer. The price is that numbers run out, which Joinable checks.
    std::int32_t nextActor = 1;
    // 0 only until the first member is added; afterwards the actor number of a present member.
    std::int32_t master = 0;
    std::vector<Session*> members;  // in actor order (actors only increase)
    // The ids of `members` in the same order, kept so that SendToRoom can hand the transport a
    // ready list. Both must change together.
    std::vector<SessionId> memberIds;
    std::vector<Creation> creations;  // in creation order, replayed so to late joiners
    // From view id to the owner's actor number. It holds exactly the ids listed in `creations`, so
    // OnDestroy can rely on finding an object for each entry.
    std::unordered_map<std::int32_t, std::int32_t> viewOwners;

    bool Joinable() const {
        return open && visible && members.size() < maxPlayers && nextActor <= kMaxActorNumber;
    }
    Session* Member(std::int32_t actor) const {
        for (Session* s : members)
            if (s->actor == actor) return s;
        return nullptr;
    }
};

// A token bucket, refilled on use instead of by a timer. With rate 10, burst 20 and 5 tokens left,
// a call half a second later finds 5 + 5 = 10, and a cost of 1 leaves 9. A clock that steps back
// adds nothing, and a cost above the burst can't pass however long the wait.
bool RoomService::Bucket::Take(double now, double rate, double burst, double cost) {
    tokens = std::min(burst, tokens + std::max(0.0, now - last) * rate);
    last = now;
    // A refused take keeps its tokens and the refill just added, so a client that slows down
    // recovers.
    if (tokens < cost) return false;
    tokens -= cost;
    return true;
}

namespace {

// What a Joined reply for a room of `players` can take at most: every table
// at its limit, every name at its longest.
std::size_t WorstJoinedBytes(int players) {
    // Four bytes per character is the most UTF-8 needs, so the sum bounds names in any script.
    constexpr std::size_t kPerPlayer = kMaxPlayerBytes + kMaxNameChars * 4 + 16;
    constexpr std::size_t kRoom = kMaxRoomBytes + kMaxLobbyKeys * (kMaxKeyChars * 4 + 4) + 512;
    return kRoom + static_cast<std::size_t>(players) * kPerPlayer;
}

}  // namespace

// Returns an empty string for a usable configuration, otherwise the reason as text. The player
// range is tested first, so the size estimate below works on a positive, bounded number.
std::string CheckConfig(const ServerConfig& config) {
    if (config.maxPlayersPerRoom < 1 || config.maxPlayersPerRoom > kMaxRoomPlayers)
        return "rooms hold 1 to " + std::to_string(kMaxRoomPlayers) + " players";
    if (WorstJoinedBytes(config.maxPlayersPerRoom) > kMaxServerMessageBytes) {
        // Counts down to the largest room that fits, to name it in the message: if 40 players are
        // too many and 32 are the first to fit, the text says 32.
        int fits = config.maxPlayersPerRoom;
        while (fits > 1 && WorstJoinedBytes(fits) > kMaxServerMessageBytes) --fits;
        return "a room of " + std::to_string(config.maxPlayersPerRoom) +
               " players could hold more than one message can tell a joiner; at most " + std::to_string(fits);
    }
    if (config.tickMs < 1 || config.tickMs > 100) return "the tick is 1 to 100 ms";
    if (config.peerQueueBytes < 16 * 1024 || config.kickQueueBytes < config.peerQueueBytes)
        return "a peer's queue bound is at least 16 KB, and the cut-off at least that";
    if (config.limits.connectionsPerAddress < 1 || config.limits.roomsPerAddress < 1)
        return "an address may hold at least one connection and one room";
    return "";
}

RoomService::RoomService(const ServerConfig& config, Transport& transport)
    : config_(config), transport_(transport) {
    // With a default sink in place, Log can call config_.log without testing it.
    if (!config_.log) config_.log = LogToStderr;
    allowedTemplates_.insert(config_.allowedTemplates.begin(), config_.allowedTemplates.end());
    // A fixed seed other than 0 makes the choice among matching rooms repeatable; 0 draws a seed
    // from the system.
    random_.seed(config_.seed != 0 ? config_.seed : std::random_device{}());
}

RoomService::~RoomService() = default;

int RoomService::playersInRooms() const {
    int n = 0;
    for (const auto& [name, room] : rooms_) n += static_cast<int>(room->members.size());
    return n;
}

// --- receiving
void RoomService::OnConnect(SessionId id, double now, std::uint32_t address) {
    // A transport that reuses a live id has lost its disconnect: the old session leaves first.
    if (sessions_.contains(id)) OnDisconnect(id);
    auto session = std::make_unique<Session>();
    session->id = id;
    session->connectedAt = now;
    session->address = address;
    const ServerLimits& l = config_.limits;
    // Buckets start full, so a new client may send its opening burst at once.
    session->operations = {l.operationsBurst, now};
    session->streams = {l.streamsBurst, now};
    session->operationBytes = {l.operationBytesBurst, now};
    session->streamBytes = {l.streamBytesBurst, now};
    session->logLines = {l.logLinesBurst, now};
    sessions_[id] = std::move(session);
    // The delay is the same for every session, so entries appended in time order are also in order
    // of due time, and Tick need only look at the front. The lobby queue relies on the same thing.
    helloDeadlines_.emplace_back(now + l.handshakeSeconds, id);
}

void RoomService::OnMessage(SessionId id, std::span<const std::uint8_t> bytes, double now) {
    now_ = now;
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    Session& s = *it->second;
    if (s.phase == Session::Phase::Closed) return;
    ++stats_.messagesIn;

    // The budget is spent before decoding, so a flood costs little.
    const std::uint8_t type = bytes.empty() ? 0 : bytes[0];
    // An empty message has type 0 and an unknown type is not Stream either, so both are charged to
    // the operation budget. In the refusal they appear as MsgType::None.
    const bool stream = type == static_cast<std::uint8_t>(MsgType::Stream);
    const bool known = type >= 1 && type <= static_cast<std::uint8_t>(MsgType::Stream);
    const MsgType request = known ? static_cast<MsgType>(type) : MsgType::None;
    const ServerLimits& l = config_.limits;
    const auto size = static_cast<double>(bytes.size());
    // The count is taken before the bytes. A message over the count costs no bytes, while one that
    // fails only on its size has already spent its count.
    const bool allowed =
        stream ? s.streams.Take(now, l.streamsPerSecond, l.streamsBurst) &&
                     s.streamBytes.Take(now, l.streamBytesPerSecond, l.streamBytesBurst, size)
               : s.operations.Take(now, l.operationsPerSecond, l.operationsBurst) &&
                     s.operationBytes.Take(now, l.operationBytesPerSecond, l.operationBytesBurst, size);
    if (!allowed) return Refuse(s, request, NetError::RateLimited, 0, "over its rate limit", now);

    Decoded<ClientMessage> decoded = DecodeClientMessage(bytes);
    if (!decoded.message) {
        // Refuse can itself kick the session for flooding. The phase test below keeps a mismatched
        // client from being kicked and counted a second time.
        Refuse(s, request, decoded.error, 0, decoded.reason, now);
        if (decoded.error == NetError::ProtocolMismatch && s.phase != Session::Phase::Closed)
            Kick(s, KickReason::ProtocolMismatch, decoded.reason);
        return;
    }
    Handle(s, std::move(*decoded.message), now);
}

// Checks the phase once for all handlers. Whatever gets past it either needs no room or comes from
// a session whose room pointer is set.
void RoomService::Handle(Session& s, ClientMessage&& message, double now) {
    const MsgType type = TypeOf(message);
    if (s.phase == Session::Phase::Hello && type != MsgType::Hello)
        return Refuse(s, type, NetError::NotReady, 0, "sent " + std::string(ToString(type)) + " before hello",
                      now);
    if (s.phase != Session::Phase::Hello && type == MsgType::Hello)
        return Refuse(s, type, NetError::NotReady, 0, "said hello twice", now);
    const bool inRoom = s.phase == Session::Phase::Room;
    // A join or create sent from inside a room passes this check on purpose; its own handler
    // answers with AlreadyInRoom, which says more than NotInRoom would.
    const bool needsRoom =
        type != MsgType::Hello && type != MsgType::JoinRandom && type != MsgType::CreateRoom;
    if (needsRoom && !inRoom)
        return Refuse(s, type, NetError::NotInRoom, 0, std::string(ToString(type)) + " outside a room", now);

    // Handlers get the message by mutable reference, so they can move its strings and tables into
    // the room or the outgoing event instead of copying them.
    std::visit(
        [&](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Hello>)
                OnHello(s, m);
            else if constexpr (std::is_same_v<T, JoinRandom>)
                OnJoinRandom(s, m);
            else if constexpr (std::is_same_v<T, CreateRoom>)
                OnCreateRoom(s, m);
            else if constexpr (std::is_same_v<T, LeaveRoom>)
                OnLeaveRoom(s);
            else if constexpr (std::is_same_v<T, CloseRoom>)
                OnCloseRoom(s);
            else if constexpr (std::is_same_v<T, SetRoomProperties>)
                OnSetRoomProperties(s, m);
            else if constexpr (std::is_same_v<T, SetPlayerProperties>)
                OnSetPlayerProperties(s, m);
            else if constexpr (std::is_same_v<T, Instantiate>)
                OnInstantiate(s, m);
            else if constexpr (std::is_same_v<T, Destroy>)
                OnDestroy(s, m);
            else if constexpr (std::is_same_v<T, Rpc>)
                OnRpc(s, m);
            else if constexpr (std::is_same_v<T, Stream>)
                OnStream(s, m);
        },
        message);
}

void RoomService::OnDisconnect(SessionId id) {
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    // The room holds a raw pointer to the session, so it must let go before the erase below frees
    // it. A kicked session has no room any more and is just erased.
    if (it->second->room) RemoveMember(*it->second, "disconnected");
    sessions_.erase(it);
}

void RoomService::Tick(double now, bool backlog) {
    now_ = now;
    // With a backlog no deadline is judged, since the awaited message may be among what is still
    // unread. The entries stay queued for a later tick.
    if (backlog) return;
    // Each queue holds one entry per hello or room left; a stale entry (the
    // session gone or moved on) is dropped when it comes due.
    while (!helloDeadlines_.empty() && helloDeadlines_.front().first <= now) {
        auto it = sessions_.find(helloDeadlines_.front().second);
        helloDeadlines_.pop_front();
        if (it != sessions_.end() && it->second->phase == Session::Phase::Hello)
            Kick(*it->second, KickReason::HandshakeTimeout, "no hello in time");
    }
    while (!lobbyDeadlines_.empty() && lobbyDeadlines_.front().first <= now) {
        auto it = sessions_.find(lobbyDeadlines_.front().second);
        lobbyDeadlines_.pop_front();
        if (it == sessions_.end()) continue;
        Session& s = *it->second;
        // The second test tells a stale entry from a due one. With a limit of 60 s, a client that
        // said hello at 0, joined, and left its room at 50 has waited only 10 s when the first
        // entry comes due at 60; the entry made at 50 decides at 110.
        if (s.phase == Session::Phase::Master && now - s.lobbySince >= config_.limits.lobbyIdleSeconds)
            Kick(
                s, KickReason::HandshakeTimeout,
                "in no room for " + std::to_string(static_cast<int>(config_.limits.lobbyIdleSeconds)) + " s");
    }
}

void RoomService::CutOff(SessionId id, const std::string& why) {
    auto it = sessions_.find(id);
    if (it != sessions_.end() && it->second->phase != Session::Phase::Closed)
        Kick(*it->second, KickReason::None, why);
}

// The length in front keeps different pairs apart: "ab" with "c" gives "2:abc", "a" with "bc"
// gives "1:abc". Plain joining would put both in the same set of rooms.
std::string AppKey(std::string_view appId, std::string_view gameVersion) {
    return std::to_string(appId.size()) + ":" + std::string(appId) + std::string(gameVersion);
}

std::vector<RoomSummary> RoomService::RoomSummaries() const {
    std::vector<RoomSummary> list;
    list.reserve(rooms_.size());
    for (const auto& [name, room] : rooms_) {
        RoomSummary r{room->name,
                      room->appKey,
                      room->Joinable(),
                      room->maxPlayers,
                      static_cast<int>(room->members.size()),
                      {}};
        // Only properties the creator listed as lobby keys are copied out; a listed key that has
        // no value yet is skipped.
        for (const std::string& key : room->lobbyKeys)
            if (auto found = room->properties.find(key); found != room->properties.end())
                r.lobbyProperties.emplace(key, found->second);
        list.push_back(std::move(r));
    }
    return list;
}

int RoomService::awaitingHello() const {
    int n = 0;
    for (const auto& [id, s] : sessions_) n += s->phase == Session::Phase::Hello ? 1 : 0;
    return n;
}

int RoomService::inLobby() const {
    int n = 0;
    for (const auto& [id, s] : sessions_) n += s->phase == Session::Phase::Master ? 1 : 0;
    return n;
}

// --- the handshake and matchmaking
void RoomService::OnHello(Session& s, Hello& m) {
    s.appKey = AppKey(m.appId, m.gameVersion);
    s.phase = Session::Phase::Master;
    s.lobbySince = now_;
    lobbyDeadlines_.emplace_back(now_ + config_.limits.lobbyIdleSeconds, s.id);
    // In the client's own version, which an older client can read.
    SendTo(s, Welcome{m.protocol});
}

void RoomService::OnJoinRandom(Session& s, JoinRandom& m) {
    if (s.room)
        return Refuse(s, MsgType::JoinRandom, NetError::AlreadyInRoom, 0, "join while in a room", now_);
    // Only the default lobby exists here, so any other is refused instead of being treated as the
    // default.
    if (!(m.lobby == Lobby{}))
        return Refuse(s, MsgType::JoinRandom, NetError::BadLobby, 0, "lobby " + QuoteForLog(m.lobby.name),
                      now_);
    if (std::string why = CheckPlayerProperties(m.playerProperties); !why.empty())
        return Refuse(s, MsgType::JoinRandom, NetError::LimitExceeded, 0, why, now_);

    std::vector<Room*> candidates;
    // A lasting empty list lets the conditional in the loop yield a reference in both cases, so
    // the app's room list is not copied for each join.
    static const std::vector<Room*> kNone;
    const auto app = roomsByApp_.find(s.appKey);
    for (Room* room : app != roomsByApp_.end() ? app->second : kNone) {
        if (!room->Joinable()) continue;
        if (m.expectedMaxPlayers != 0 && room->maxPlayers != m.expectedMaxPlayers) continue;
        // An expected entry must be a lobby key of the room and have an equal value. A property
        // the room holds but did not list counts as a mismatch, and an empty expectation matches
        // every joinable room.
        const bool matches = std::all_of(m.expected.begin(), m.expected.end(), [room](const auto& entry) {
            const auto& keys = room->lobbyKeys;
            if (std::find(keys.begin(), keys.end(), entry.first) == keys.end()) return false;
            auto found = room->properties.find(entry.first);
            return found != room->properties.end() && found->second == entry.second;
        });
        if (matches) candidates.push_back(room);
    }
    if (candidates.empty())
        return Refuse(s, MsgType::JoinRandom, NetError::NoMatch, 0, "no room matches", now_);
    // Both bounds are inclusive, hence the minus one. The return above for no candidates keeps it
    // from wrapping below zero.
    std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
    AddMember(*candidates[pick(random_)], s, std::move(m.nickname), std::move(m.playerProperties),
              MsgType::JoinRandom);
}

// All checks come before the first change, so a refused request leaves no room, count or index
// entry behind.
void RoomService::OnCreateRoom(Session& s, CreateRoom& m) {
    if (s.room)
        return Refuse(s, MsgType::CreateRoom, NetError::AlreadyInRoom, 0, "create while in a room", now_);
    if (!(m.lobby == Lobby{}))
        return Refuse(s, MsgType::CreateRoom, NetError::BadLobby, 0, "lobby " + QuoteForLog(m.lobby.name),
                      now_);
    if (static_cast<int>(rooms_.size()) >= config_.maxRooms)
        return Refuse(s, MsgType::CreateRoom, NetError::TooManyRooms, 0,
                      "the server holds " + std::to_string(config_.maxRooms) + " rooms", now_);
    // The count is of rooms that still exist. With a limit of 3, the third room passes because 2
    // are held, and a fourth is refused until one is removed.
    if (auto held = roomsByAddress_.find(s.address);
        held != roomsByAddress_.end() && held->second >= config_.limits.roomsPerAddress)
        return Refuse(s, MsgType::CreateRoom, NetError::TooManyRooms, 0,
                      "its address holds " + std::to_string(held->second) + " rooms", now_);
    if (m.maxPlayers > config_.maxPlayersPerRoom)
        return Refuse(s, MsgType::CreateRoom, NetError::LimitExceeded, 0,
                      "rooms hold at most " + std::to_string(config_.maxPlayersPerRoom) + " players", now_);
    std::string why = CheckRoomProperties(m.roomProperties);
    if (why.empty()) why = CheckPlayerProperties(m.playerProperties);
    // The loop condition includes why.empty(), so the first problem found is the one reported and
    // earlier ones are not overwritten.
    for (std::size_t i = 0; why.empty() && i < m.lobbyKeys.size(); ++i)
        if (std::count(m.lobbyKeys.begin(), m.lobbyKeys.end(), m.lobbyKeys[i]) > 1)
            why = "lobby key " + QuoteForLog(m.lobbyKeys[i]) + " listed twice";
    if (!why.empty()) return Refuse(s, MsgType::CreateRoom, NetError::LimitExceeded, 0, why, now_);

    auto room = std::make_unique<Room>();
    room->name = "room-" + std::to_string(++roomCounter_);
    room->appKey = s.appKey;
    room->creatorAddress = s.address;
    // A request of 0 means the server's own maximum.
    room->maxPlayers =
        static_cast<std::uint8_t>(m.maxPlayers != 0 ? m.maxPlayers : config_.maxPlayersPerRoom);
    room->open = m.open;
    room->visible = m.visible;
    room->properties = std::move(m.roomProperties);
    room->lobbyKeys = std::move(m.lobbyKeys);
    // Taken before the unique_ptr moves into rooms_; the room itself stays where it is on the
    // heap, so this reference and the pointer in roomsByApp_ remain good.
    Room& r = *room;
    roomsByApp_[s.appKey].push_back(&r);
    ++roomsByAddress_[r.creatorAddress];
    rooms_.emplace(r.name, std::move(room));
    ++stats_.roomsCreated;
    Log(LogLevel::Info,
        r.name + " created by " + Who(s) + " (max " + std::to_string(r.maxPlayers) + " players)");
    // Rooms are otherwise removed when their last member leaves. One whose creator could not be
    // added has no members, so it must be removed here.
    if (!AddMember(r, s, std::move(m.nickname), std::move(m.playerProperties), MsgType::CreateRoom))
        RemoveRoom(r);
}

bool RoomService::AddMember(Room& room, Session& s, std::string nickname, NetProperties properties,
                            MsgType request) {
    // The reply is built first: a player the server could not tell about its
    // room is never counted in.
    Joined joined;
    joined.roomName = room.name;
    // Only read here; the number is used up further down, once the reply is known to fit. A failed
    // join therefore leaves no gap.
    joined.localActor = room.nextActor;
    // In a new room the joiner is told that it is itself the master, which the assignment after
    // the encoding then makes true.
    joined.masterActor = room.master != 0 ? room.master : room.nextActor;
    joined.maxPlayers = room.maxPlayers;
    joined.open = room.open;
    joined.visible = room.visible;
    joined.roomProperties = room.properties;
    joined.lobbyKeys = room.lobbyKeys;
    for (const Session* member : room.members)
        joined.players.push_back({member->actor, member->nickname, member->properties});
    // The joiner is in its own list too. Name and properties are copied, because the session takes
    // the originals below.
    joined.players.push_back({room.nextActor, nickname, properties});
    std::vector<std::uint8_t> reply;
    if (!Encode(ServerMessage{std::move(joined)}, reply)) {
        Refuse(s, request, NetError::LimitExceeded, 0, room.name + " holds more than one message can tell",
               now_);
        return false;
    }

    s.room = &room;
    s.actor = room.nextActor++;
    s.nickname = std::move(nickname);
    s.properties = std::move(properties);
    s.phase = Session::Phase::Room;
    room.members.push_back(&s);
    room.memberIds.push_back(s.id);
    if (room.master == 0) room.master = s.actor;

    const SessionId to[] = {s.id};
    transport_.Send(to, 0, kReliableChannel, reply);
    ++stats_.messagesOut;
    SendToRoom(room, s.id, PlayerJoined{{s.actor, s.nickname, s.properties}});
    // Sent after the Joined reply, which lists the players. Objects go when their owner leaves, so
    // each owner named here is in that list.
    for (const Room::Creation& c : room.creations)
        SendTo(s, Created{c.owner, c.templateName, c.position, c.rotation, c.viewIds});
    Log(LogLevel::Info, room.name + ": actor " + std::to_string(s.actor) + " joined (" +
                            std::to_string(room.members.size()) + "/" + std::to_string(room.maxPlayers) +
                            ")");
    return true;
}

// --- leaving
void RoomService::OnLeaveRoom(Session& s) {
    // This may destroy the room, but the session outlives it, so the reply can still be sent.
    RemoveMember(s, "left");
    SendTo(s, Left{});
}

// Needs a session that is in a room. When it was the last member, the room is gone on return, so
// callers must not use a reference to it afterwards.
void RoomService::RemoveMember(Session& s, const char* how) {
    Room& room = *s.room;
    // Saved because the session's number is cleared below, while the log line and the messages to
    // the others still need it.
    const std::int32_t actor = s.actor;
    for (auto c = room.creations.begin(); c != room.creations.end();) {
        if (c->owner != actor) {
            ++c;
            continue;
        }
        for (std::int32_t id : c->viewIds) room.viewOwners.erase(id);
        // Sent while the leaver is still in memberIds, which is why it is excluded by id. Once it
        // is out of the list, the later messages exclude nobody.
        SendToRoom(room, s.id, Destroyed{c->viewIds.front()});
        c = room.creations.erase(c);
    }
    room.members.erase(std::find(room.members.begin(), room.members.end(), &s));
    room.memberIds.erase(std::find(room.memberIds.begin(), room.memberIds.end(), s.id));
    s.room = nullptr;
    s.actor = 0;
    s.createdView = 0;
    s.properties.clear();
    // Kick sets Closed only after this call, so a kicked session also gets a lobby entry here;
    // Tick's phase test drops it when it comes due.
    if (s.phase == Session::Phase::Room) {
        s.phase = Session::Phase::Master;
        s.lobbySince = now_;
        lobbyDeadlines_.emplace_back(now_ + config_.limits.lobbyIdleSeconds, s.id);
    }

    Log(LogLevel::Info, room.name + ": actor " + std::to_string(actor) + " " + how + " (" +
                            std::to_string(room.members.size()) + "/" + std::to_string(room.maxPlayers) +
                            ")");
    // Must come before the messages below, which would use a room that RemoveRoom has just
    // destroyed.
    if (room.members.empty()) return RemoveRoom(room);
    SendToRoom(room, 0, PlayerLeft{actor});
    if (room.master == actor) {
        // Members stand in order of joining, so the longest present takes over: when actor 2
        // leaves a room of 2, 3 and 5, actor 3 becomes master.
        room.master = room.members.front()->actor;
        SendToRoom(room, 0, MasterChanged{room.master});
        Log(LogLevel::Info, room.name + ": master is now actor " + std::to_string(room.master));
    }
}

// Undoes the index entries made by OnCreateRoom. Erasing from rooms_ destroys the room, so it
// comes last, after its app key and address have been used.
void RoomService::RemoveRoom(Room& room) {
    Log(LogLevel::Info, room.name + " removed (empty)");
    auto app = roomsByApp_.find(room.appKey);
    if (app != roomsByApp_.end()) {
        std::erase(app->second, &room);
        if (app->second.empty()) roomsByApp_.erase(app);
    }
    auto held = roomsByAddress_.find(room.creatorAddress);
    if (held != roomsByAddress_.end() && --held->second <= 0) roomsByAddress_.erase(held);
    rooms_.erase(room.name);
}

void RoomService::OnCloseRoom(Session& s) {
    Room& room = *s.room;
    if (room.master != s.actor)
        return Refuse(s, MsgType::CloseRoom, NetError::NotMaster, 0, "only the master closes the room", now_);
    // Closing a closed room is accepted in silence, so a repeated request causes neither a refusal
    // nor a second message.
    if (!room.open) return;
    room.open = false;
    SendToRoom(room, 0, RoomStateChanged{room.open, room.visible});
    Log(LogLevel::Info, room.name + ": closed by actor " + std::to_string(s.actor));
}

// --- properties
void RoomService::OnSetRoomProperties(Session& s, SetRoomProperties& m) {
    Room& room = *s.room;
    if (room.master != s.actor)
        return Refuse(s, MsgType::SetRoomProperties, NetError::NotMaster, 0,
                      "only the master sets room properties", now_);
    // Changes are tried on a copy and the merged table is checked, because small changes can
    // together pass the limit. A refusal leaves the stored table as it was.
    NetProperties table = room.properties;
    ApplyPropertyChanges(table, m.changes);
    if (std::string why = CheckRoomProperties(table); !why.empty())
        return Refuse(s, MsgType::SetRoomProperties, NetError::LimitExceeded, 0, why, now_);
    room.properties = std::move(table);
    // Others get only the changes, and the sender gets no echo. Late joiners get the full table in
    // their Joined reply.
    SendToRoom(room, s.id, RoomPropertiesChanged{s.actor, std::move(m.changes)});
}

void RoomService::OnSetPlayerProperties(Session& s, SetPlayerProperties& m) {
    // Applies to the master as well: nobody sets another player's properties.
    if (m.actor != s.actor)
        return Refuse(s, MsgType::SetPlayerProperties, NetError::NotAllowed, m.actor,
                      "tried to set the properties of actor " + std::to_string(m.actor), now_);
    NetProperties table = s.properties;
    ApplyPropertyChanges(table, m.changes);
    if (std::string why = CheckPlayerProperties(table); !why.empty())
        return Refuse(s, MsgType::SetPlayerProperties, NetError::LimitExceeded, m.actor, why, now_);
    // The online race's progress: a distance no honest car can have.
    if (std::string why = CheckRaceProgress(m.changes); !why.empty())
        return Refuse(s, MsgType::SetPlayerProperties, NetError::NotAllowed, m.actor, why, now_);
    // Stored only once both the merged table and the changes themselves have passed.
    s.properties = std::move(table);
    SendToRoom(*s.room, s.id, PlayerPropertiesChanged{s.actor, std::move(m.changes)});
}

// --- networked objects, remote calls and streams
void RoomService::OnInstantiate(Session& s, Instantiate& m) {
    Room& room = *s.room;
    // Read before the empty check because earlier refusals name it as their subject; 0 stands for
    // none.
    const std::int32_t first = m.viewIds.empty() ? 0 : m.viewIds.front();
    if (!allowedTemplates_.contains(m.templateName))
        return Refuse(s, MsgType::Instantiate, NetError::NotAllowed, first,
                      "template " + QuoteForLog(m.templateName) + " is not allowed", now_);
    if (s.createdView != 0)
        return Refuse(s, MsgType::Instantiate, NetError::LimitExceeded, first,
                      "already owns a networked object", now_);
    if (m.viewIds.empty())
        return Refuse(s, MsgType::Instantiate, NetError::Malformed, 0, "an object without views", now_);
    for (std::size_t i = 0; i < m.viewIds.size(); ++i) {
        const std::int32_t id = m.viewIds[i];
        // A multiple of kViewsPerActor is refused even when the id counts as the sender's. The
        // checks below also catch an id repeated in the list or already in use.
        const bool own = OwnerOfViewId(id) == s.actor && id % kViewsPerActor != 0;
        const bool repeated = std::count(m.viewIds.begin(), m.viewIds.end(), id) > 1;
        if (!own || repeated || room.viewOwners.contains(id))
            return Refuse(s, MsgType::Instantiate, NetError::NotAllowed, first,
                          "view id " + std::to_string(id) + " is not free in its own range", now_);
    }
    // Reached only when every id has passed, so a refusal cannot leave some of the views claimed.
    for (std::int32_t id : m.viewIds) room.viewOwners[id] = s.actor;
    s.createdView = first;
    room.creations.push_back({s.actor, m.templateName, m.position, m.rotation, m.viewIds});
    SendToRoom(room, s.id, Created{s.actor, std::move(m.templateName), m.position, m.rotation, m.viewIds});
}

// Any view of an object will do: the whole object goes, with all its views, and the others are
// told its first id.
void RoomService::OnDestroy(Session& s, Destroy& m) {
    Room& room = *s.room;
    auto owner = room.viewOwners.find(m.viewId);
    if (owner == room.viewOwners.end())
        return Refuse(s, MsgType::Destroy, NetError::UnknownView, m.viewId, "no such view", now_);
    if (owner->second != s.actor)
        return Refuse(
            s, MsgType::Destroy, NetError::NotOwner, m.viewId,
            "view " + std::to_string(m.viewId) + " belongs to actor " + std::to_string(owner->second), now_);
    auto c = std::find_if(room.creations.begin(), room.creations.end(), [&](const Room::Creation& x) {
        return std::find(x.viewIds.begin(), x.viewIds.end(), m.viewId) != x.viewIds.end();
    });
    // Copied out because the erase below destroys the list it comes from.
    const std::int32_t first = c->viewIds.front();
    for (std::int32_t id : c->viewIds) room.viewOwners.erase(id);
    room.creations.erase(c);
    // Lets the player create another object. It also means that streams still under way for the
    // old one are dropped quietly by OnStream instead of being refused.
    s.createdView = 0;
    SendToRoom(room, s.id, Destroyed{first});
}

namespace {

// The calls that start a round speak for the whole room: only its master makes them.
bool IsMasterOnlyCall(const std::string& name) {
    return name == "StartCountDown" || name == "OnRaceStart";
}

}  // namespace

void RoomService::OnRpc(Session& s, Rpc& m) {
    Room& room = *s.room;
    if (IsMasterOnlyCall(m.name) && s.actor != room.master)
        return Refuse(s, MsgType::Rpc, NetError::NotMaster, m.viewId,
                      "remote call " + QuoteForLog(m.name) + " from actor " + std::to_string(s.actor) +
                          ", who is not the master",
                      now_);
    // Scene views have no entry in viewOwners, so any member may call on them, apart from the
    // master-only calls refused above.
    if (!IsSceneViewId(m.viewId)) {
        const auto owner = room.viewOwners.find(m.viewId);
        if (owner == room.viewOwners.end())
            return Refuse(
                s, MsgType::Rpc, NetError::UnknownView, m.viewId,
                "remote call " + QuoteForLog(m.name) + " on unknown view " + std::to_string(m.viewId), now_);
        // A networked object's calls speak for it: only its owner makes them.
        if (owner->second != s.actor)
            return Refuse(s, MsgType::Rpc, NetError::NotOwner, m.viewId,
                          "remote call " + QuoteForLog(m.name) + " on view " + std::to_string(m.viewId) +
                              " owned by actor " + std::to_string(owner->second),
                          now_);
    }
    // The sender's number comes from the session, not from the message, so a client cannot speak
    // as another. The name is moved only here because the refusals above still quote it.
    const RpcEvent event{s.actor, m.viewId, std::move(m.name), std::move(m.args)};
    switch (m.target) {
        case RpcTarget::Others:
            SendToRoom(room, s.id, event);
            break;
        case RpcTarget::AllViaServer:
            // Excluding nobody, the sender gets its own call back from the server along with the
            // rest.
            SendToRoom(room, 0, event);
            break;
        case RpcTarget::Master:
            if (Session* master = room.Member(room.master)) SendTo(*master, event);
            break;
    }
}

void RoomService::OnStream(Session& s, Stream& m) {
    Room& room = *s.room;
    // Scene views belong to the master, so this default stands for them; for other views the
    // recorded owner replaces it below.
    std::int32_t owner = room.master;
    if (!IsSceneViewId(m.viewId)) {
        auto found = room.viewOwners.find(m.viewId);
        // Before its first object exists, a client's stream of a view of its own range is
        // racing the creation, which the reliable channel brings later on a lossy link:
        // dropped without a refusal, so a slow creation never counts as flooding.
        if (found == room.viewOwners.end() && s.createdView == 0 && OwnerOfViewId(m.viewId) == s.actor) {
            if (!s.toldEarlyStream)
                LogAbout(s, LogLevel::Info,
                         Who(s) + ": stream of view " + std::to_string(m.viewId) +
                             " before its creation dropped (and any more until it is created)");
            s.toldEarlyStream = true;
            return;
        }
        if (found == room.viewOwners.end())
            return Refuse(s, MsgType::Stream, NetError::UnknownView, m.viewId, "stream of an unknown view",
                          now_);
        owner = found->second;
    }
    if (owner != s.actor)
        return Refuse(
            s, MsgType::Stream, NetError::NotOwner, m.viewId,
            "stream of view " + std::to_string(m.viewId) + " owned by actor " + std::to_string(owner), now_);
    SendToRoom(room, s.id, StreamEvent{s.actor, m.viewId, std::move(m.items)}, kStreamChannel);
}

// --- refusals
void RoomService::Refuse(Session& s, MsgType request, NetError code, std::int32_t subject,
                         const std::string& why, double now) {
    // The client gets its answer first, then the refusal is logged, then counted. Too many end in
    // a kick, which can destroy the sender's room, so callers return without touching the room
    // again.
    ++stats_.refused;
    SendTo(s, Error{request, code, subject, why.substr(0, kMaxStringChars)});
    // A random join that finds no room is an ordinary answer, but it still
    // counts towards flooding: a client retrying without pause is one.
    if (code == NetError::NoMatch)
        LogAbout(s, LogLevel::Info, Who(s) + ": random join found no room");
    else
        LogAbout(s, LogLevel::Warning,
                 "refused " + std::string(ToString(request)) + " from " + Who(s) + ": " + ToString(code) +
                     ": " + why);
    s.refusals.push_back(now);
    // Drops times that have left the window, so only recent refusals count. With a limit of 20,
    // the 21st within the window cuts the client off.
    while (!s.refusals.empty() && now - s.refusals.front() > config_.limits.floodWindowSeconds)
        s.refusals.pop_front();
    if (static_cast<int>(s.refusals.size()) > config_.limits.floodRefusals)
        Kick(s, KickReason::Flooding,
             std::to_string(s.refusals.size()) + " refusals within " +
                 std::to_string(static_cast<int>(config_.limits.floodWindowSeconds)) + " s");
}

// The order matters: the log line is built while the session still has its room to name, and
// Closed is set last because RemoveMember puts the session back to Master.
void RoomService::Kick(Session& s, KickReason reason, const std::string& why) {
    Log(LogLevel::Warning, "disconnecting " + Who(s) + ": " + why);
    ++stats_.kicked;
    transport_.Kick(s.id, reason);
    if (s.room) RemoveMember(s, "was cut off");
    s.phase = Session::Phase::Closed;
}

// --- sending and logging
void RoomService::SendTo(Session& s, const ServerMessage& message, std::uint8_t channel) {
    // Clearing keeps the buffer's memory for the next message. The contents last only until the
    // next send, so the transport must be done with them when Send returns.
    buffer_.clear();
    if (!Encode(message, buffer_)) {
        Log(LogLevel::Error, std::string("could not encode ") + ToString(TypeOf(message)));
        return;
    }
    const SessionId to[] = {s.id};
    transport_.Send(to, 0, channel, buffer_);
    ++stats_.messagesOut;
}

void RoomService::SendToRoom(Room& room, SessionId except, const ServerMessage& message,
                             std::uint8_t channel) {
    buffer_.clear();
    if (!Encode(message, buffer_)) {
        Log(LogLevel::Error, std::string("could not encode ") + ToString(TypeOf(message)));
        return;
    }
    transport_.Send(room.memberIds, except, channel, buffer_);
    // Assumes that a nonzero `except` is a current member: with 4 members and one excluded, 3 are
    // counted. Callers therefore send before taking a leaver out of the list.
    const std::size_t receivers = room.memberIds.size() - (except != 0 ? 1 : 0);
    stats_.messagesOut += receivers;
}

std::string RoomService::Who(const Session& s) const {
    std::string who = "session " + std::to_string(s.id);
    if (s.room) who += " (actor " + std::to_string(s.actor) + " in " + s.room->name + ")";
    return who;
}

// Each session has its own line budget, so one noisy client cannot crowd the others out of the
// log.
void RoomService::LogAbout(Session& s, LogLevel level, const std::string& line) {
    if (!s.logLines.Take(now_, config_.limits.logLinesPerSecond, config_.limits.logLinesBurst)) {
        ++s.linesLeftOut;
        ++stats_.logLinesLeftOut;
        return;
    }
    // After 12 dropped lines, the next one that passes ends in "(12 lines about it left out)", so
    // the gap can be seen in the log.
    if (s.linesLeftOut == 0) return Log(level, line);
    Log(level, line + " (" + std::to_string(s.linesLeftOut) + " lines about it left out)");
    s.linesLeftOut = 0;
}

void RoomService::Log(LogLevel level, const std::string& line) const {
    config_.log(level, line);
}

}  // namespace dt::server
