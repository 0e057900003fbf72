#pragma once
// VehiclePlayerInput: the player's hands on the car. On the car's object, next
// to its VehicleController; while that car is the one being driven (it can be
// controlled and no AI driver drives it) it builds the car's input record each
// physics step from
//   - the keyboard (VehicleSettings keys, and the arrow keys), when one is present;
//   - the first connected game controller: right trigger gas, left trigger
//     brake, left stick steering, the South button the handbrake;
//   - the on-screen controls, shown only with the Mobile controller type: gas
//     and brake pedals, a handbrake button, and arrow buttons or a steering
//     wheel, built on the canvas given to SetCanvas.
// All of them together: the strongest pedal wins, the steering adds up.
// Each frame it also takes the switch keys (engine, lights, indicators, hazard
// lights, manual gears) and the controller buttons that mirror them.
//
// Limits: input comes only through dt::Input (tests inject it); tilt steering
// is not read, as there is no motion sensor to read. The car's input record
// is cleared once when the player loses control, not on every step after.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerArea.h"
#include "platform/vehicle/VehicleController.h"

namespace dt {

class VehiclePlayerInput : public Component {
public:
    // How fast the keyboard's steering swings towards full lock and back, per second.
    float keySteerSpeed = 4.0f;
    // Game controller sticks read as centred within this dead zone.
    float stickDeadZone = 0.12f;
    // Steering wheel: the turn that gives full lock (degrees) and how fast the
    // released wheel turns back to the centre (degrees per second).
    float wheelMaxAngle = 180.0f;
    float wheelReturnSpeed = 360.0f;
    // The arrow buttons swing the steering by this much per second, times
    // VehicleSettings::uiButtonSensitivity.
    static constexpr float kArrowSwingPerSecond = 2.0f;

    // Builds the on-screen controls under `canvas` (none: no on-screen
    // controls); a canvas given before is left and its controls removed. The
    // same canvas again keeps the controls as they are.
    void SetCanvas(Canvas* canvas);
    // The on-screen elements, for the game's layout and tests; null without a canvas.
    PointerArea* gasPedal() const { return gas_.get(); }
    PointerArea* brakePedal() const { return brake_.get(); }
    PointerArea* handbrakeButton() const { return handbrake_.get(); }
    PointerArea* steerLeftButton() const { return left_.get(); }
    PointerArea* steerRightButton() const { return right_.get(); }
    PointerArea* steeringWheel() const { return wheel_.get(); }
    // The steering wheel's turn, degrees (positive to the right).
    float wheelAngle() const { return wheelAngle_; }

    // This car is being driven by the player now.
    bool driving() const;

    // Before the cars step, so that a key or pedal held before a step acts in it.
    FixedStepOrder fixedStepOrder() const override { return FixedStepOrder::DriverInput; }
    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnFixedStep() override;
    void OnFrame() override;

private:
    void RemoveScreenControls();
    // Shows the controls that the settings ask for; hides all when not driving.
    void UpdateScreenControls(bool show);
    void ReleaseScreenControls();
    void TakeSwitches(VehicleController& car);
    PointerArea* MakeControl(const char* name, const Vec2& anchor, const Vec2& position, const Vec2& size,
                             bool VehiclePlayerInput::*held);
    float WheelPointerAngle(const Vec2& screenPoint) const;

    Ref<VehicleController> car_;
    Ref<Canvas> canvas_;
    Ref<GameObject> root_;  // holds the on-screen controls
    Ref<PointerArea> gas_, brake_, handbrake_, left_, right_, wheel_;
    bool gasHeld_ = false, brakeHeld_ = false, handbrakeHeld_ = false;
    bool leftHeld_ = false, rightHeld_ = false, wheelHeld_ = false;
    float keySteer_ = 0.0f;
    float arrowSteer_ = 0.0f;
    float wheelAngle_ = 0.0f;
    float wheelGrabAngle_ = 0.0f;  // the pointer's angle about the wheel at the last event
    bool wasDriving_ = false;
};

}  // namespace dt
