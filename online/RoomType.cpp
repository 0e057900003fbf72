#include "online/RoomType.h"

namespace drivetown {

std::string ToString(RoomType type) {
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
    return std::to_string(static_cast<std::int32_t>(type));
}

}  // namespace drivetown
