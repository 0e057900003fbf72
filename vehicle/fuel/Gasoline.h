#pragma once
// Gasoline: the fuel tank on a car's root object. The level (0 empty .. 1
// full) is stored per car model under the hashed key of "<carId>_gasoline":
// read when enabled, written when disabled and on every Refuel.
//
// After all frame updates, only while the player drives (the car's vehicle
// controller can be controlled), a running engine burns `useSpeed` of the tank
// per second; below GASOLINE_TRESHOLD the tank stops the engine, and once the
// level is back above it the tank starts the engine it stopped. An engine
// stopped by someone else stays off.
//
// Limits: the tank never holds more than 1: Refuel caps the level, a stored
// value outside 0..1 (or not a number) is mended on reading, and a level
// raised above 1 directly (or set to a non-number) is mended after the next
// frame, whether the car is driven or not, and when saved.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/player/EnterExitCar.h"

namespace drivetown {

class Gasoline : public dt::Component {
public:
    static constexpr float GASOLINE_TRESHOLD = 0.01f;
    static constexpr float UI_UPDATE_INTERVAL = 0.1f;  // s of real time between level notifications

    float defaultValue = 1.0f;  // level of a car model without a stored level
    float useSpeed = 0.0001f;   // tank fractions per second of running engine
    float gasoline = 1.0f;
    // The level while consuming, at most every UI_UPDATE_INTERVAL.
    dt::Notification<float> onGasolineUpdate;
    dt::Ref<dt::Transform> pistolPosition;  // where a gas station's nozzle attaches
    dt::Ref<dt::VehicleController> car;     // the one on this object, found on creation when not set
    dt::Ref<EnterExitCar> enterExit;        // the one on this object, found on creation when not set
    bool engineRunning = true;              // the tank's own record that it started the engine
    std::string carId;                      // the car model's id, used in the key
    double nextUiUpdateTime = 0.0;          // real time of the next level notification

    // Adds `value` (at most up to a full tank) and stores the level. A value
    // that is not a number is ignored with a warning.
    void Refuel(float value);
    // The stored level of car model `carId`: `defaultValue` when none, mended into 0..1.
    static float LoadLevel(const std::string& carId, float defaultValue = 1.0f);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    void Save();
};

}  // namespace drivetown
