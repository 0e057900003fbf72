/*
 * Moves room server entries through Redis as JSON text. On a room server, Offer leaves the newest
 * entry for the publisher's thread, which writes it with Put under a key that expires. On the
 * master, the reader's thread calls ReadAll, which lists the keys, fetches their values, parses
 * them with FromJson and leaves a snapshot for Latest to copy. Both loops release their mutex
 * while they talk to Redis, so a slow or absent Redis delays neither Offer nor Latest. Failures
 * travel up as a false or empty result with the reason in lastError, and the loops log just the
 * changes between reachable and unreachable.
 */
#include "server/Registry.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

namespace dt::server {

using Json = nlohmann::json;

// The steady clock counts from an unspecified point and never goes back, so its values suit ages
// within one process but mean nothing to another machine.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Comparable between machines as far as their clocks agree, but it can jump when the system time
// is set, so it does not suit measuring intervals.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

namespace {

// Lobby-visible properties travel as the protocol's own encoding of a change
// set (in hex; its sender is any valid actor), so their types survive exactly.
std::string EncodeProperties(const NetProperties& table) {
    std::vector<std::uint8_t> bytes;
    if (!net::Encode(net::ServerMessage{net::RoomPropertiesChanged{1, table}}, bytes)) return "";
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // The high half goes first: byte 47 (0x2f) becomes "2f", so the text is exactly twice as
        // long as the bytes.
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// Replaces the table only when the whole text decodes; on false it is left as it came. An empty
// text succeeds and also leaves it alone, which is why FromJson passes in a fresh room.
bool DecodeProperties(const std::string& hex, NetProperties& table) {
    if (hex.empty()) return true;
    if (hex.size() % 2 != 0) return false;
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto digit = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
        const char hi = hex[2 * i], lo = hex[2 * i + 1];
        if (!std::isxdigit(static_cast<unsigned char>(hi)) || !std::isxdigit(static_cast<unsigned char>(lo)))
            return false;
        bytes[i] = static_cast<std::uint8_t>(digit(hi) * 16 + digit(lo));
    }
    net::Decoded<net::ServerMessage> decoded = net::DecodeServerMessage(bytes);
    // A well-formed server message of another kind gives null here and is refused like bytes that
    // do not decode.
    auto* changes = decoded.message ? std::get_if<net::RoomPropertiesChanged>(&*decoded.message) : nullptr;
    if (!changes) return false;
    table = std::move(changes->changes);
    return true;
}

// A reply that frees itself.
using Reply = std::unique_ptr<redisReply, decltype(&freeReplyObject)>;

}  // namespace

// --- the entry
std::string ToJson(const ServerEntry& e) {
    // Starts as an array, so a server without rooms writes [] and not null. The key names here and
    // below must match those FromJson reads, and some are shorter than the members they fill.
    Json rooms = Json::array();
    for (const RoomSummary& r : e.roomList)
        rooms.push_back({{"name", r.name},
                         {"app", r.appKey},
                         {"joinable", r.joinable},
                         {"max", r.maxPlayers},
                         {"players", r.players},
                         {"lobby", EncodeProperties(r.lobbyProperties)}});
    return Json{{"address", e.address},
                {"clients", e.clients},
                {"max_clients", e.maxClients},
                {"connections", e.connections},
                {"rooms", e.rooms},
                {"max_rooms", e.maxRooms},
                {"players", e.players},
                {"max_players", e.maxPlayersPerRoom},
                {"written_at", e.writtenAt},
                {"room_list", std::move(rooms)}}
        .dump();
}

// Fills the entry field by field, so after a false it may be half filled and must not be used.
// ReadAll passes a new one for each value.
bool FromJson(const std::string& text, ServerEntry& e, std::string& why) {
    // The last argument turns parse exceptions off; broken text comes back as a discarded value,
    // tested next. The missing fields and wrong types met later do throw, hence the try block.
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = "not a JSON object";
        return false;
    }
    try {
        e.address = j.at("address").get<std::string>();
        e.clients = j.at("clients").get<int>();
        e.maxClients = j.at("max_clients").get<int>();
        e.connections = j.at("connections").get<std::uint64_t>();
        e.rooms = j.at("rooms").get<int>();
        e.maxRooms = j.at("max_rooms").get<int>();
        e.players = j.at("players").get<int>();
        e.maxPlayersPerRoom = j.at("max_players").get<int>();
        e.writtenAt = j.at("written_at").get<double>();
        // A caller may pass an entry used before; its old rooms must not mix with the new ones.
        e.roomList.clear();
        for (const Json& r : j.at("room_list")) {
            RoomSummary room;
            room.name = r.at("name").get<std::string>();
            room.appKey = r.at("app").get<std::string>();
            room.joinable = r.at("joinable").get<bool>();
            room.maxPlayers = r.at("max").get<std::uint8_t>();
            room.players = r.at("players").get<int>();
            if (!DecodeProperties(r.at("lobby").get<std::string>(), room.lobbyProperties)) {
                why = "room " + net::QuoteForLog(room.name) + " has unreadable lobby properties";
                return false;
            }
            e.roomList.push_back(std::move(room));
        }
    } catch (const Json::exception& ex) {
        why = std::string("a field is missing or of the wrong type: ") + ex.what();
        return false;
    }
    // The address goes to clients, into pages and into metric labels: plain "host:port" characters only.
    const bool plain = std::all_of(e.address.begin(), e.address.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '-' || c == '[' ||
               c == ']';
    });
    // The character test passes on an empty address, as there is no character to fail it, so
    // emptiness needs its own check.
    if (!plain || e.address.empty() || e.address.size() > net::kMaxNameChars) {
        why = "bad address " + net::QuoteForLog(e.address);
        return false;
    }
    return true;
}

// A room with 3 players of 4 can match, one with 4 of 4 cannot. With no expected properties, the
// joinable flag, the free place and the size decide alone.
bool MatchesRandomJoin(const RoomSummary& room, const NetProperties& expected,
                       std::uint8_t expectedMaxPlayers) {
    if (!room.joinable || room.players >= room.maxPlayers) return false;
    if (expectedMaxPlayers != 0 && room.maxPlayers != expectedMaxPlayers) return false;
    return std::all_of(expected.begin(), expected.end(), [&room](const auto& entry) {
        auto found = room.lobbyProperties.find(entry.first);
        return found != room.lobbyProperties.end() && found->second == entry.second;
    });
}

// --- the connection
bool ParseRegistryAddress(const std::string& text, RegistryAddress& out) {
    // Splits at the last colon, so the host may hold colons itself: "::1:6379" gives host "::1"
    // and port 6379. The prefix in the result is not touched and keeps its default.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    int port = 0;
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        // Testing the port before each new digit keeps it at 655359 or less, so a long run of
        // digits cannot overflow the int. "700001" stops here at its sixth digit; "70000" leaves
        // the loop and fails the range check below.
        if (text[i] < '0' || text[i] > '9' || port > 65535) return false;
        port = port * 10 + (text[i] - '0');
    }
    if (port < 1 || port > 65535) return false;
    out.host = text.substr(0, colon);
    out.port = port;
    return true;
}

// Owns the one Redis connection. A null context means not connected, and Command connects again
// when it finds it so.
struct Registry::Impl {
    RegistryAddress address;
    redisContext* context = nullptr;

    ~Impl() { Close(); }
    void Close() {
        if (context) redisFree(context);
        context = nullptr;
    }
    bool Connect(std::string& error) {
        if (context) return true;
        const timeval connectTimeout{0, 300 * 1000};
        context = redisConnectWithTimeout(address.host.c_str(), address.port, connectTimeout);
        if (!context || context->err) {
            // The message reads the context's error text, so it must be built before Close frees
            // the context.
            error = "cannot reach Redis at " + address.host + ":" + std::to_string(address.port) +
                    (context ? std::string(" (") + context->errstr + ")" : std::string());
            Close();
            return false;
        }
        // Bounds the wait for each later command to half a second, so a hung Redis cannot block
        // the calling thread for good.
        const timeval commandTimeout{0, 500 * 1000};
        redisSetTimeout(context, commandTimeout);
        return true;
    }
    // One command; a reply of the wrong kind or none at all is an error, and
    // a lost connection is closed so the next call reconnects.
    Reply Command(std::string& error, int argc, const char** argv, const std::size_t* lengths) {
        Reply none(nullptr, freeReplyObject);
        if (!Connect(error)) return none;
        auto* raw = static_cast<redisReply*>(redisCommandArgv(context, argc, argv, lengths));
        // hiredis gives null when the connection fails or the timeout runs out, and such a context
        // cannot be used again.
        if (!raw) {
            error = "Redis at " + address.host + ":" + std::to_string(address.port) + " went away (" +
                    context->errstr + ")";
            Close();
            return none;
        }
        Reply reply(raw, freeReplyObject);
        // A refusal leaves the connection in working order, so it stays open for the next command.
        if (reply->type == REDIS_REPLY_ERROR) {
            error = std::string("Redis refused: ") + std::string(reply->str, reply->len).substr(0, 200);
            return none;
        }
        return reply;
    }
};

Registry::Registry(RegistryAddress address) : impl_(std::make_unique<Impl>()) {
    impl_->address = std::move(address);
}

Registry::~Registry() = default;

// True once Redis has accepted the value. Each Put sets the expiry anew, so an entry lives on as
// long as writes come more often than the expiry.
bool Registry::Put(const ServerEntry& entry, double ttlSeconds) {
    const std::string key = impl_->address.prefix + entry.address;
    const std::string value = ToJson(entry);
    // Whole milliseconds, as PX wants: 15 seconds gives "15000". A tiny value such as 0.0004
    // rounds to 0, which Redis refuses, so 1 is the least.
    const std::string ttl = std::to_string(std::max<long>(1, std::lround(ttlSeconds * 1000)));
    const char* argv[] = {"SET", key.c_str(), value.c_str(), "PX", ttl.c_str()};
    // The lengths stand in the same order as the arguments and are passed to Redis as given;
    // change a word above and its number here must follow.
    const std::size_t lengths[] = {3, key.size(), value.size(), 2, ttl.size()};
    return impl_->Command(error_, 5, argv, lengths) != nullptr;
}

// A key that has already expired still counts as removed, since DEL then answers with the integer
// 0 and not with an error.
bool Registry::Remove(const std::string& address) {
    const std::string key = impl_->address.prefix + address;
    const char* argv[] = {"DEL", key.c_str()};
    const std::size_t lengths[] = {3, key.size()};
    return impl_->Command(error_, 2, argv, lengths) != nullptr;
}

// No value means a command failed or its reply had the wrong shape; an empty list means Redis
// answered and holds no entries. The reader tells unreachable from empty by this.
std::optional<std::vector<ServerEntry>> Registry::ReadAll() {
    const std::string pattern = impl_->address.prefix + "*";
    std::vector<std::string> keys;
    std::string cursor = "0";
    // SCAN walks the keys in steps without holding Redis up; the bound on
    // rounds keeps a huge key space from holding the reader up.
    for (int round = 0; round < 1000; ++round) {
        const char* argv[] = {"SCAN", cursor.c_str(), "MATCH", pattern.c_str(), "COUNT", "1000"};
        const std::size_t lengths[] = {4, cursor.size(), 5, pattern.size(), 5, 4};
        Reply reply = impl_->Command(error_, 6, argv, lengths);
        if (!reply) return std::nullopt;
        if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 2 ||
            reply->element[0]->type != REDIS_REPLY_STRING || reply->element[1]->type != REDIS_REPLY_ARRAY) {
            error_ = "Redis gave an unexpected SCAN reply";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < reply->element[1]->elements; ++i) {
            const redisReply* k = reply->element[1]->element[i];
            if (k->type == REDIS_REPLY_STRING) keys.emplace_back(k->str, k->len);
        }
        // Redis returns the cursor for the next step, and "0" once the walk is complete. A step
        // may bring no keys and still not be the last, so the cursor alone ends the walk.
        cursor.assign(reply->element[0]->str, reply->element[0]->len);
        if (cursor == "0") break;
    }
    // SCAN may report a key more than once, and a repeated key would list its server twice.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<ServerEntry> servers;
    // MGET without a key is an error in Redis, so an empty registry returns before it.
    if (keys.empty()) return servers;
    std::vector<const char*> argv{"MGET"};
    std::vector<std::size_t> lengths{4};
    for (const std::string& k : keys) {
        argv.push_back(k.c_str());
        lengths.push_back(k.size());
    }
    // Values come back in the order of the keys asked for, so element i below belongs to keys[i].
    Reply reply = impl_->Command(error_, static_cast<int>(argv.size()), argv.data(), lengths.data());
    if (!reply) return std::nullopt;
    if (reply->type != REDIS_REPLY_ARRAY) {
        error_ = "Redis gave an unexpected MGET reply";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < reply->elements; ++i) {
        const redisReply* v = reply->element[i];
        if (v->type != REDIS_REPLY_STRING) continue;  // expired between the scan and the read
        ServerEntry entry;
        std::string why;
        // One unreadable entry is left out and noted in the error text; the others are still
        // returned.
        if (FromJson(std::string(v->str, v->len), entry, why))
            servers.push_back(std::move(entry));
        else
            error_ = "entry " + net::QuoteForLog(keys[i]) + " is unreadable: " + why.substr(0, 200);
    }
    return servers;
}

// --- the publisher
RegistryPublisher::RegistryPublisher(RegistryAddress address, double intervalSeconds, double ttlSeconds,
                                     LogSink log)
    : registry_(std::move(address)), interval_(intervalSeconds), ttl_(ttlSeconds), log_(std::move(log)) {
    // Started in the body, when the other members are ready for Loop to use.
    thread_ = std::thread([this] { Loop(); });
}

RegistryPublisher::~RegistryPublisher() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // The join comes first because the registry and address_ belong to the loop's thread until it
    // ends. An empty address_ means no write succeeded, so there is nothing to remove. If the
    // removal fails, the expiry drops the entry.
    if (!address_.empty() && registry_.Remove(address_)) log_(LogLevel::Info, "left the room registry");
}

// Replaces an entry not yet written, so a slow registry never builds up a queue.
void RegistryPublisher::Offer(ServerEntry entry) {
    {
        std::lock_guard lock(mutex_);
        latest_ = std::move(entry);
    }
    wake_.notify_all();
}

void RegistryPublisher::Loop() {
    // Starting as true makes a first success silent and a first failure a warning.
    bool reachable = true;
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait(lock, [this] { return stop_ || latest_.has_value(); });
        if (stop_) break;
        // Taken out before the write, so a failed entry is not tried again; the next attempt waits
        // for another Offer.
        ServerEntry entry = std::move(*latest_);
        latest_.reset();
        lock.unlock();
        const bool ok = registry_.Put(entry, ttl_);
        if (ok) address_ = entry.address;
        // One line when the registry goes and one when it is back.
        if (ok != reachable)
            log_(ok ? LogLevel::Info : LogLevel::Warning,
                 ok ? "room registry reachable again" : "cannot register: " + registry_.lastError());
        reachable = ok;
        lock.lock();
        // The predicate looks at stop_ alone, so an Offer does not cut the wait short. With an
        // interval of 2 s and offers 0.5, 1 and 1.5 s into it, just the third is written.
        wake_.wait_for(lock, std::chrono::duration<double>(interval_), [this] { return stop_; });
    }
}

// --- the reader
RegistryReader::RegistryReader(RegistryAddress address, double intervalSeconds, LogSink log)
    : registry_(std::move(address)), interval_(intervalSeconds), log_(std::move(log)) {
    thread_ = std::thread([this] { Loop(); });
}

RegistryReader::~RegistryReader() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Waits for a read in progress to finish, since the loop looks at stop_ only between reads.
    thread_.join();
}

// Returns a copy made under the lock, which the caller may keep while the loop replaces the
// original.
RegistrySnapshot RegistryReader::Latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

// Reads at once and waits afterwards, so the first snapshot does not take an interval to appear.
void RegistryReader::Loop() {
    bool reachable = true;
    std::unique_lock lock(mutex_);
    while (!stop_) {
        lock.unlock();
        RegistrySnapshot snapshot;
        std::optional<std::vector<ServerEntry>> servers = registry_.ReadAll();
        snapshot.readAt = SteadySeconds();
        snapshot.reachable = servers.has_value();
        if (servers) snapshot.servers = std::move(*servers);
        if (!snapshot.reachable) snapshot.error = registry_.lastError();
        if (snapshot.reachable != reachable)
            log_(snapshot.reachable ? LogLevel::Info : LogLevel::Warning,
                 snapshot.reachable ? "room registry reachable again"
                                    : "room registry unreachable: " + snapshot.error);
        reachable = snapshot.reachable;
        lock.lock();
        // Stored while the lock is held: a caller that sees the new time and then calls Latest
        // waits until the snapshot below is in place. It must also come before the move.
        latestReadAt_.store(snapshot.readAt, std::memory_order_release);
        // A failed read replaces the last good one, so its server list is empty and its error says
        // why.
        latest_ = std::move(snapshot);
        wake_.wait_for(lock, std::chrono::duration<double>(interval_), [this] { return stop_; });
    }
}

}  // namespace dt::server
