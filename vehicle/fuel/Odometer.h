#pragma once
// Odometer: the kilometres a car model was driven with the player inside,
// stored per car model under the hashed key of "<carId>_passed_distance":
// read into PassedDistance when enabled, written back when disabled.
//
// Every frame while the player is in this car, the distance grows by the
// vehicle controller's speed over the frame. Limits: it only ever grows: a
// negative or non-finite speed adds nothing, and a stored value that is
// negative or not a number reads as 0.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/player/EnterExitCar.h"

namespace drivetown {

class Odometer : public dt::Component {
public:
    dt::Ref<dt::VehicleController> car;  // the one on this object, found on creation when not set
    dt::Ref<EnterExitCar> enterExit;     // the one on this object, found on creation when not set
    std::string carId;                   // the car model's id, used in the key
    float PassedDistance = 0.0f;         // km

    // The stored total of this car model, km.
    float TotalPassedDistance() const;
    void SetTotalPassedDistance(float kilometres) const;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
};

}  // namespace drivetown
