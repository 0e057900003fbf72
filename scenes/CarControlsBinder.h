#pragma once
// CarControlsBinder: on the in-car overlay's canvas. Whenever the overlay is
// shown (the player got into a car, or starts in one) the current car takes
// the player's input: its dt::VehiclePlayerInput (added when the car has
// none) reads the keyboard and the game controller and puts its on-screen
// pedals and steering on this canvas. An object without a vehicle
// controller is skipped.
#include "platform/engine/Component.h"

namespace drivetown {

class CarControlsBinder : public dt::Component {
public:
    void OnEnable() override;
};

}  // namespace drivetown
