#pragma once
// RoomHolder: a service room with the game's reading of its properties.
//
//   "room_type"  a 32-bit integer or a byte in 0..6, else UNDEFINED
//   "room_map"   a text of at most 256 characters, else "map_undefined"
//
// The holder follows the room while the client is in it (getters read its
// current properties); once the client has left, it answers from the room as
// it was when wrapped. `type` and `map` are staged for Save.
//
// Limits: main thread only. ServiceRoom() is valid until the client's next Receive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "online/RoomType.h"
#include "platform/engine/Ref.h"
#include "platform/net/NetClient.h"

namespace drivetown {

class RoomHolder {
public:
    static constexpr std::size_t MAX_MAP_LENGTH = 256;

    // `room` may be nullptr (a holder of no room).
    static RoomHolder With(const dt::NetRoom* room, dt::NetClient& client = dt::NetClient::Shared());

    const dt::NetRoom* ServiceRoom() const;

    RoomType type = RoomType::UNDEFINED;
    std::string map = "map_undefined";

    RoomType Type() const;
    void SetType(RoomType value) { type = value; }
    std::string Map() const;
    void SetMap(std::string value) { map = std::move(value); }

    // Sets the room's properties to {"room_type": type, "room_map": map}
    // (the client refuses unless this player is the master).
    RoomHolder& Save();

    // A room is wrapped and its player count equals its maximum.
    bool Full() const;
    static bool IsValidRoomType(std::int32_t value) { return value >= 0 && value <= 6; }
    // Nullptr when no room is wrapped or it lacks the key.
    const dt::NetValue* TryGetProperty(std::string_view key) const;
    std::string ToString() const;

    // The read rules, as the getters apply them.
    static RoomType ReadRoomType(const dt::NetValue* value);
    static std::string ReadMap(const dt::NetValue* value);

private:
    dt::Ref<dt::NetClient> client_;
    std::optional<dt::NetRoom> wrapped_;  // the room as it was when wrapped
};

}  // namespace drivetown
