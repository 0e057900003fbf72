#pragma once
// The openable parts of a car. The numeric values are fixed: code compares
// them, and a part is a door exactly when its value is below 4.
#include <cstdint>

namespace drivetown {

enum class CarPartType : int32_t {
    DOOR_FL = 0,  // the driver's door
    DOOR_FR,
    DOOR_RL,
    DOOR_RR,
    TRUNK,
    HOOD,
    GAS_TANK,
    HOPPER,
    WINDOW_FL,
    WINDOW_FR,
    WINDOW_RL,
    WINDOW_RR
};

// Doors are the values 0..3.
inline bool IsDoor(CarPartType type) {
    return static_cast<int32_t>(type) >= 0 && static_cast<int32_t>(type) < 4;
}

}  // namespace drivetown
