#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/Math.h"

namespace drivetown {

// GameView: the game's state as the scenario runner reads it: whether the
// player drives, the current car with its parts and get-out point, and the
// walking player, read from the player/current-car contract (PlayerCar), and
// the player's money (the scene's PlayerMoney).
// Everything else the runner reads it finds in the scene by type or by name.
// It only reads.

class CarBehaviour;

}  // namespace drivetown

namespace dt {
class GameObject;
class Transform;
class VehicleController;
}  // namespace dt

namespace drivetown {

namespace scenario {

class GameView {
public:
    // Whether a game scene has told the contract its player or car.
    bool Find();
    bool InCar() const;
    // The current car's vehicle, its parts and where the player stands beside it; null without one.
    dt::VehicleController* Car() const;
    CarBehaviour* CarParts() const;
    dt::Transform* GetOutPoint() const;
    // The walking player (inactive while driving), or null.
    dt::GameObject* Walker() const;
    // The player's money as the scene's PlayerMoney reads it; none without one.
    std::optional<std::int32_t> Money() const;
    // The catalogue id of the current car, or without one the stored default car's.
    std::string PlayerCarId() const;
    // The showroom camera's yaw round the turntable (degrees, not wrapped); none without a showroom.
    std::optional<float> ShowroomYaw() const;
    // Whether a trailer hangs on the current car's hitch.
    bool TrailerCoupled() const;
    // The centre of the city's lot of that name; none without the lot.
    std::optional<dt::Vec3> LotCentre(const std::string& name) const;
};

}  // namespace scenario

}  // namespace drivetown
