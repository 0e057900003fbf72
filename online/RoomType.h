#pragma once
// The room types of online play and the events of the matchmaker. The numbers
// cross the wire ("room_type") and must not change.
#include <cstdint>
#include <string>

namespace drivetown {

enum class RoomType : std::int32_t {
    UNDEFINED = 0,  // no room request
    FREE_RIDE = 1,
    SPRINT_RACE = 2,
    LAP_RACE = 3,
    PURSUIT = 4,
    TIME_TRIAL = 5,  // the online money-pickup contest
    GENERIC = 6,     // online free ride and online race
};

// The enumeration name ("GENERIC"); the number for a value outside 0..6.
std::string ToString(RoomType type);

enum class MatchmakerEventType : std::int32_t {
    FAIL_TO_JOIN_ROOM = 0,
    FAIL_TO_CREATE_ROOM = 1,
    ROOM_JOINED = 2,
    PLAYER_CONNECTED = 3,     // argument: the player who entered
    PLAYER_DISCONNECTED = 4,  // argument: the player who left
    SWITCH_ROOM_STARTED = 5,
    SWITCH_ROOM_FAIL = 6,  // never raised by the matchmaker
    CONNECTED = 7,
    DISCONNECTED = 8,
    CONNECTION_LOST = 9,  // argument: the disconnect cause
};

// The enumeration name ("ROOM_JOINED"); the number for another value.
std::string ToString(MatchmakerEventType type);

}  // namespace drivetown
