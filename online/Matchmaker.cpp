/*
 * Builds the data that room requests send and wraps the client's current room and local player.
 * GenerateRoomOptions reuses GenerateRoomProperties, so a created room carries the same type and
 * map pair that a random join asks for.
 */
#include "online/Matchmaker.h"

namespace drivetown {

// One instance serves the whole process and is returned by reference, so a change made through it
// applies to the next Connect.
Matchmaker::ServiceSettings& Matchmaker::Settings() {
    static ServiceSettings settings;
    return settings;
}

dt::NetProperties Matchmaker::GenerateRoomProperties(RoomType roomType, std::string_view map) {
    dt::NetProperties properties;
    properties.emplace(ROOM_TYPE_PROPERTY, dt::NetValue(static_cast<std::int32_t>(roomType)));
    properties.emplace(ROOM_MAP_PROPERTY, dt::NetValue(map));
    return properties;
}

dt::RoomOptions Matchmaker::GenerateRoomOptions(RoomType type, std::string_view map,
                                                std::uint8_t maxPlayers) {
    dt::RoomOptions options;
    options.customProperties = GenerateRoomProperties(type, map);
    options.lobbyKeys = {std::string(ROOM_TYPE_PROPERTY), std::string(ROOM_MAP_PROPERTY)};
    options.maxPlayers = maxPlayers;
    return options;
}

dt::NetLobby Matchmaker::Lobby() {
    return dt::NetLobby{"", 3};
}

std::optional<RoomHolder> Matchmaker::Room(dt::NetClient& client) {
    const dt::NetRoom* room = client.room();
    if (!room) return std::nullopt;
    return RoomHolder::With(room, client);
}

PlayerHolder Matchmaker::Player(dt::NetClient& client) {
    return PlayerHolder::With(&client.localPlayer(), client);
}

}  // namespace drivetown
