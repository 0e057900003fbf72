#pragma once
// EnterExitCar: moves the player into and out of one drivable car. It hides
// or shows the walking character, switches the car camera, gives or takes
// control of the vehicle, starts or stops the engine, and places the player at
// the car's get-out point.
//
// Enter and Exit are called only by the game controller's handler of the
// in-car request. Enter on an occupied car and Exit on an empty car do
// nothing. Without a car camera in the scene, entering only hides the player
// and marks the car occupied: no control, no engine start.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleDashboard.h"

namespace drivetown {

class EnterExitCar : public dt::Component {
public:
    // The controller on the same object (found on creation when not given).
    dt::Ref<dt::VehicleController> carController;
    // The car camera's object, from the scene's camera holder; none when the scene has none.
    dt::Ref<dt::GameObject> carCamera;
    // The walking character taken in; none until the first enter.
    dt::Ref<dt::GameObject> player;
    // The instrument reader shown while driving: the scene's one (inactive ones
    // included) when not given, or none.
    dt::Ref<dt::VehicleDashboard> dashboard;
    // Where the player stands after leaving. When none is given, a child named
    // "Get Out Position" is made at (-1.5, 0, 0) on creation.
    dt::Ref<dt::Transform> getOutPosition;
    bool isPlayerIn = false;  // the player is in this car
    bool opened = true;       // the car can be entered (no one inside)

    static constexpr const char* kGetOutName = "Get Out Position";

    void Enter(dt::GameObject* player);
    void Exit();

    void OnCreate() override;
    // A car the player is not in never takes input.
    void OnFixedStep() override;

private:
    void GetIn();
    void GetOut();
};

}  // namespace drivetown
