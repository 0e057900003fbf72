#pragma once
// VehicleDashboard: the instrument reader shown while driving. It follows one
// car (a weak reference: a car that is destroyed reads as none) and, every
// frame after all frame updates, copies the car's instruments into plain
// fields that the driving overlay and the gauges display.
//
// Limits: it only reads; it never drives the car. Without a car (none set, or
// the car gone) every field reads as a car at rest with its engine off.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/vehicle/VehicleController.h"

namespace dt {

class VehicleDashboard : public Component {
public:
    // Follows `vehicle` from now on (null: none) and reads it at once.
    void SetVehicle(VehicleController* vehicle);
    VehicleController* vehicle() const { return vehicle_.get(); }

    // What the last read found.
    float speed = 0.0f;          // km/h, never negative
    float maxSpeed = 0.0f;       // km/h
    float speedFraction = 0.0f;  // speed / maxSpeed, 0..1
    float rpm = 0.0f;
    float maxRpm = 0.0f;
    float rpmFraction = 0.0f;    // rpm / maxRpm, 0..1
    int gear = 0;                // -1 reverse, 0 neutral, 1.. forward
    std::string gearText = "N";  // "R", "N" or the forward gear's number
    int direction = 1;           // 1 forward, -1 backward
    bool engineRunning = false;
    IndicatorState indicator = IndicatorState::Off;
    bool leftIndicatorLit = false;   // the left arrow lamp is lit at this moment of its blink
    bool rightIndicatorLit = false;  // the right arrow lamp likewise
    bool lowBeam = false;
    bool highBeam = false;
    bool handbrake = false;  // the handbrake input is pulled
    float damage = 0.0f;     // 0..1

    // Copies the car's values into the fields above (also done each frame).
    void Read();
    void OnLateFrame() override;

private:
    Ref<VehicleController> vehicle_;
};

}  // namespace dt
