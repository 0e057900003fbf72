/*
 * Drives room requests and the choice of a spawn index from the client's callbacks. Two pieces of
 * state carry over between calls: the stored request, which JoinRace and CreateRace set and later
 * callbacks read, and spawnPublished_, which tells whether the local spawn value belongs to the
 * current room. Event handlers run inside the callbacks and may call back into these methods, so
 * whether state is stored or cleared before or after an event matters.
 */
#include "online/MatchmakerBehaviour.h"

#include <memory>
#include <set>

#include "core/text/ChatSanitizer.h"
#include "online/Matchmaker.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"

namespace drivetown {

namespace {

// Holds a pointer so that it can be emptied: after ResetForTests the next CurrentPlayer builds a
// new holder, and references handed out earlier are no longer valid.
std::unique_ptr<PlayerHolder>& CurrentPlayerSlot() {
    static std::unique_ptr<PlayerHolder> holder;
    return holder;
}

// A valid "spawn" value of a player, if it has one.
std::optional<std::int32_t> SpawnOf(const dt::NetPlayer& player) {
    const auto it = player.properties.find(PlayerHolder::SPAWN_PROPERTY);
    if (it == player.properties.end()) return std::nullopt;
    // A value that is no 32-bit integer, or is negative, counts as no index at all, so it reserves
    // no place in FreeSpawnIndex.
    const std::int32_t* index = it->second.Get<std::int32_t>();
    if (!index || *index < 0) return std::nullopt;
    return *index;
}

// Nicknames are chosen by other clients, so the log gets the sanitized form.
std::string NameForLog(const dt::NetPlayer& player) {
    return ChatSanitizer::SanitizeNickname(player.nickname);
}

constexpr const char* kEmptyRequest = "Failed to join room. Empty temp state! Exit matchmaker.";

}  // namespace

PlayerHolder& MatchmakerBehaviour::CurrentPlayer() {
    auto& slot = CurrentPlayerSlot();
    if (!slot) {
        dt::NetClient& client = dt::NetClient::Shared();
        slot = std::make_unique<PlayerHolder>(PlayerHolder::With(&client.localPlayer(), client));
    }
    return *slot;
}

void MatchmakerBehaviour::ResetForTests() {
    CurrentPlayerSlot().reset();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool matchmakerResetRegistered =
    dt::TestResets::Add(&MatchmakerBehaviour::ResetForTests);

void MatchmakerBehaviour::StoreRequest(RoomType type, std::string_view mapId, std::uint8_t maxPlayers) {
    tempRoomType = type;
    tempRoomMap = std::string(mapId);
    tempMaxPlayers = maxPlayers;
}

void MatchmakerBehaviour::ClearRequest() {
    // HasPendingRequest looks at the type alone; the map and size just go back to their initial
    // values.
    StoreRequest(RoomType::UNDEFINED, Matchmaker::MAP_PROPERTY_UNDEFINED, 0);
}

void MatchmakerBehaviour::Connect(std::string_view) {
    const Matchmaker::ServiceSettings& settings = Matchmaker::Settings();
    netClient().Connect(settings.address, settings.appId, dt::Application::version());
}

void MatchmakerBehaviour::Disconnect() {
    netClient().Disconnect();
}

void MatchmakerBehaviour::JoinFreeRide(std::string_view) {
    // The map argument is ignored: each free ride asks for the undefined map and 10 places, so all
    // such requests match one another.
    JoinRace(RoomType::FREE_RIDE, Matchmaker::MAP_PROPERTY_UNDEFINED, Matchmaker::FREE_RIDE_PLAYERS_COUNT);
}

void MatchmakerBehaviour::JoinRace(RoomType type, std::string_view mapId, std::uint8_t maxPlayers) {
    dt::Log::Info("Joining race " + ToString(type) + " map " + std::string(mapId));
    // Stored before anything is sent, because both the reply to a failed random join and the
    // return to the master after leaving a room take the request from these fields.
    StoreRequest(type, mapId, maxPlayers);
    dt::NetClient& client = netClient();
    if (client.inRoom()) {
        // Raised before LeaveRoom, while handlers can still read the room being left. No join is
        // sent on this path; OnMasterConnected picks up the stored request.
        OnMatchmakerEvent(MatchmakerEventType::SWITCH_ROOM_STARTED);
        client.LeaveRoom();
        return;
    }
    client.JoinRandomRoom(Matchmaker::GenerateRoomProperties(type, mapId), maxPlayers, Matchmaker::Lobby());
}

void MatchmakerBehaviour::CreateRace(RoomType type, std::string_view mapId, std::uint8_t maxPlayers) {
    dt::Log::Info("Creating race " + ToString(type) + " map " + std::string(mapId));
    StoreRequest(type, mapId, maxPlayers);
    netClient().CreateRoom(Matchmaker::GenerateRoomOptions(type, mapId, maxPlayers), Matchmaker::Lobby());
}

void MatchmakerBehaviour::OnMatchmakerEvent(MatchmakerEventType, const MatchmakerEventArg&) {}

void MatchmakerBehaviour::OnMasterConnected() {
    dt::Log::Info("Connected to master");
    // Raised before the request is checked, so a handler that calls JoinRace here supplies the
    // request tested next. The JoinRace below is then a second one, which the client does not send
    // while the first is in flight.
    OnMatchmakerEvent(MatchmakerEventType::CONNECTED);
    if (HasPendingRequest()) {
        JoinRace(tempRoomType, tempRoomMap, tempMaxPlayers);
        return;
    }
    dt::Log::Info(kEmptyRequest);
    ClearRequest();
    OnMatchmakerEvent(MatchmakerEventType::FAIL_TO_JOIN_ROOM);
}

void MatchmakerBehaviour::OnRandomJoinFailed(dt::net::NetError, const std::string&) {
    if (HasPendingRequest()) {
        dt::Log::Info("Failed to join room. " + ToString(tempRoomType) + " map " + tempRoomMap);
        // Copied to locals because CreateRace takes the map as a view and stores the request
        // again, which replaces the string in tempRoomMap while the view is still needed.
        const RoomType type = tempRoomType;
        const std::string map = tempRoomMap;
        const std::uint8_t maxPlayers = tempMaxPlayers;
        CreateRace(type, map, maxPlayers);
    } else {
        dt::Log::Info(kEmptyRequest);
        OnMatchmakerEvent(MatchmakerEventType::FAIL_TO_JOIN_ROOM);
    }
    // Has to follow CreateRace, which stores the request once more. The room options have been
    // handed to the client by then, so the creation no longer needs the fields.
    ClearRequest();
}

void MatchmakerBehaviour::OnCreateRoomFailed(dt::net::NetError, const std::string&) {
    dt::Log::Info("Failed to create room. Exit matchmaker.");
    // A request left standing would be joined again at the next master connection.
    ClearRequest();
    OnMatchmakerEvent(MatchmakerEventType::FAIL_TO_CREATE_ROOM);
}

void MatchmakerBehaviour::OnRoomJoined() {
    dt::Log::Info("Room joined");
    // Both resets come before the event. A handler that asks for SettledSpawnIndex then does not
    // get the last room's index, and one that starts a new JoinRace does not have its request
    // wiped afterwards.
    spawnPublished_ = false;
    ClearRequest();
    OnMatchmakerEvent(MatchmakerEventType::ROOM_JOINED);
    const dt::NetRoom* room = netClient().room();
    if (!room) return;  // a handler has left the room again
    // Logs how many other players are in the room, leaving out the local one.
    dt::Log::Info(std::to_string(room->playerCount() - 1));
    PublishSpawn(FreeSpawnIndex());
}

void MatchmakerBehaviour::OnRoomLeft() {
    spawnPublished_ = false;
    dt::Log::Info("Left room");
}

void MatchmakerBehaviour::OnConnectFailed(dt::DisconnectCause cause) {
    OnMatchmakerEvent(MatchmakerEventType::CONNECTION_LOST, cause);
    dt::Log::Info("Connection fail");
}

void MatchmakerBehaviour::OnDisconnected(dt::DisconnectCause) {
    dt::Log::Info("Disconnected");
    OnMatchmakerEvent(MatchmakerEventType::DISCONNECTED);
}

void MatchmakerBehaviour::OnPlayerEntered(const dt::NetPlayer& player) {
    dt::Log::Info("Player connected " + NameForLog(player));
    OnMatchmakerEvent(MatchmakerEventType::PLAYER_CONNECTED, &player);
}

void MatchmakerBehaviour::OnPlayerLeft(const dt::NetPlayer& player) {
    dt::Log::Info("Player disconnected " + NameForLog(player));
    OnMatchmakerEvent(MatchmakerEventType::PLAYER_DISCONNECTED, &player);
}

void MatchmakerBehaviour::OnPlayerPropertiesChanged(const dt::NetPlayer& player,
                                                    const dt::NetProperties& changes) {
    // Changes to other properties cannot create a clash of indexes.
    if (!changes.contains(PlayerHolder::SPAWN_PROPERTY)) return;
    dt::NetClient& client = netClient();
    const dt::NetPlayer& local = client.localPlayer();
    // Suppose actors 2 and 5 both hold index 1. On 5's client the change from 2 passes the test
    // below, since 2 < 5, and 5 publishes a new index; on 2's client the change from 5 fails it,
    // so just one of them moves. A change of the local player's own never passes, as its number is
    // not less than itself.
    const auto theirs = SpawnOf(player);
    const auto mine = SpawnOf(local);
    // The earlier actor keeps the index; the later one moves on.
    if (theirs && mine && *theirs == *mine && player.actorNumber < local.actorNumber)
        PublishSpawn(FreeSpawnIndex());
}

std::int32_t MatchmakerBehaviour::FreeSpawnIndex() const {
    dt::NetClient& client = netClient();
    std::set<std::int32_t> taken;
    for (const dt::NetPlayer* player : client.players())
        if (!player->isLocal)
            if (const auto index = SpawnOf(*player)) taken.insert(*index);
    // Searches upward from 0 and stops at the first gap: with 0, 1 and 3 taken the result is 2. A
    // very large index held by someone else costs nothing, because the loop takes at most as many
    // steps as there are taken indexes.
    std::int32_t index = 0;
    while (taken.contains(index)) ++index;
    return index;
}

std::int32_t MatchmakerBehaviour::SettledSpawnIndex() const {
    dt::NetClient& client = netClient();
    // Until this room has heard the own index, what the player carries is an earlier room's.
    const auto own = spawnPublished_ ? SpawnOf(client.localPlayer()) : std::nullopt;
    if (!own) return FreeSpawnIndex();
    // Own has a value here, so a player without a valid index, for whom SpawnOf gives nullopt,
    // never compares equal.
    for (const dt::NetPlayer* player : client.players())
        if (!player->isLocal && SpawnOf(*player) == own) return FreeSpawnIndex();
    return *own;
}

void MatchmakerBehaviour::PublishSpawn(std::int32_t index) {
    // From here on SettledSpawnIndex reads the local player's own value instead of working out a
    // free one.
    spawnPublished_ = true;
    netClient().SetLocalPlayerProperties({{std::string(PlayerHolder::SPAWN_PROPERTY), dt::NetValue(index)}});
}

}  // namespace drivetown
