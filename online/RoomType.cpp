/*
 * Turns room types and matchmaker events into readable names, with one switch per enumeration and
 * the plain number as a fallback.
 */
#include "online/RoomType.h"

namespace drivetown {

std::string ToString(RoomType type) {
    // There is no default case, so compilers that check enum switches can point out an enumerator
    // added without a name.
    switch (type) {
        case RoomType::UNDEFINED:
            return "UNDEFINED";
        case RoomType::FREE_RIDE:
            return "FREE_RIDE";
        case RoomType::SPRINT_RACE:
            return "SPRINT_RACE";
        case RoomType::LAP_RACE:
            return "LAP_RACE";
        case RoomType::PURSUIT:
            return "PURSUIT";
        case RoomType::TIME_TRIAL:
            return "TIME_TRIAL";
        case RoomType::GENERIC:
            return "GENERIC";
    }
    // An enum with a fixed underlying type can hold any 32-bit number, so a cast 7 gets here and
    // gives "7".
    return std::to_string(static_cast<std::int32_t>(type));
}

// The two enumerations share numbers, so the argument's type picks the table: 2 is ROOM_JOINED
// here but SPRINT_RACE above.
std::string ToString(MatchmakerEventType type) {
    switch (type) {
        case MatchmakerEventType::FAIL_TO_JOIN_ROOM:
            return "FAIL_TO_JOIN_ROOM";
        case MatchmakerEventType::FAIL_TO_CREATE_ROOM:
            return "FAIL_TO_CREATE_ROOM";
        case MatchmakerEventType::ROOM_JOINED:
            return "ROOM_JOINED";
        case MatchmakerEventType::PLAYER_CONNECTED:
            return "PLAYER_CONNECTED";
        case MatchmakerEventType::PLAYER_DISCONNECTED:
            return "PLAYER_DISCONNECTED";
        case MatchmakerEventType::SWITCH_ROOM_STARTED:
            return "SWITCH_ROOM_STARTED";
        case MatchmakerEventType::SWITCH_ROOM_FAIL:
            return "SWITCH_ROOM_FAIL";
        case MatchmakerEventType::CONNECTED:
            return "CONNECTED";
        case MatchmakerEventType::DISCONNECTED:
            return "DISCONNECTED";
        case MatchmakerEventType::CONNECTION_LOST:
            return "CONNECTION_LOST";
    }
    return std::to_string(static_cast<std::int32_t>(type));
}

}  // namespace drivetown
