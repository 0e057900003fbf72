#pragma once
// Matchmaker: the room property table and room options of a request, the one
// lobby, the address of the service, and wrappers of the current room and the
// local player.
//
// Limits: main thread only, like the client it reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "online/PlayerHolder.h"
#include "online/RoomHolder.h"
#include "online/RoomType.h"
#include "platform/net/NetClient.h"

namespace drivetown {

class Matchmaker {
public:
    static constexpr std::uint8_t FREE_RIDE_PLAYERS_COUNT = 10;
    static constexpr std::string_view FREE_RIDE_MAP = "0000.Free_Ride";
    static constexpr std::string_view ROOM_TYPE_PROPERTY = "room_type";
    static constexpr std::string_view ROOM_MAP_PROPERTY = "room_map";
    static constexpr std::string_view MAP_PROPERTY_UNDEFINED = "map_undefined";
    static constexpr std::uint8_t MAX_PLAYERS_NO_LIMIT = 0;

    // Where MatchmakerBehaviour::Connect goes; the game version is always the
    // application's version, so players of different versions never meet.
    struct ServiceSettings {
        std::string address = "127.0.0.1:7777";
        std::string appId = "drivetown";
    };
    static ServiceSettings& Settings();

    // {"room_type": type as a 32-bit integer, "room_map": map}.
    static dt::NetProperties GenerateRoomProperties(RoomType roomType, std::string_view map);
    // Those properties, both listed as lobby-visible, and the room size.
    static dt::RoomOptions GenerateRoomOptions(RoomType type, std::string_view map, std::uint8_t maxPlayers);
    // The default lobby: name "", type 3. Every join and create names it.
    static dt::NetLobby Lobby();

    // The current room, while in one.
    static std::optional<RoomHolder> Room(dt::NetClient& client = dt::NetClient::Shared());
    // The local player (the service always has one, in a room or not).
    static PlayerHolder Player(dt::NetClient& client = dt::NetClient::Shared());
};

}  // namespace drivetown
