#pragma once
// CityAutopilot: a scripted player for headless runs of the city scene. It
// plays only through the game's own inputs: touches on the on-foot joystick
// and drag area (dt::Input), presses of the touch controls' and the
// overlays' buttons, and the car's input record.
//
// The play: turn towards the car and walk to its get-out point, turn to the
// driver's door (a drag) and open it with a tap on its touch control, press the enter button, close the
// door, drive along the city's road-point graph (the seed picks the turns),
// stop, open the door and get out, stand a moment and get in again, close the
// door and wait with the handbrake on. A run that starts in the car (saved
// in-car state) skips the walk. Each step has a time limit; a step that runs out ends the play
// (failed() then says so and the summary names the step).
//
// Once a second of game time it reports a status line
// ("t=12s in_car=1 speed=43.2 km/h fuel=0.9988 odometer=0.312 km step=Drive"); Summary()
// gives the result line at the end.
//
// Limits: needs the city scene's player, car, overlays and game controller;
// without them it fails at its first step. The driving ignores other traffic.
#include <functional>
#include <string>

#include "core/controller/GameController.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "scenes/RoadRoute.h"

class InteractiveThumb;
namespace dt {
class Button;
class GameObject;
class VehicleController;
}  // namespace dt

class CityAutopilot : public dt::Component {
public:
    enum class Step {
        Start,
        TurnToCar,
        WalkToCar,
        FaceDoor,
        OpenDoor,
        GetIn,
        CloseDoor,
        Drive,
        Stop,
        OpenDoorToLeave,
        GetOut,
        GetBackIn,
        CloseDoorAgain,
        Park,
        Failed
    };
    static const char* StepName(Step step);

    // Game seconds the whole run lasts; the drive takes what the other steps leave.
    double runSeconds = 120.0;
    // Receives the status lines (the log when not set).
    std::function<void(const std::string&)> report;

    Step step() const { return step_; }
    bool failed() const { return step_ == Step::Failed; }
    // The play reached its last step.
    bool finished() const { return step_ == Step::Park; }
    bool startedInCar() const { return startedInCar_; }
    int enters() const { return enters_; }
    int exits() const { return exits_; }
    float drivenKilometres() const;
    float maxSpeed() const { return maxSpeed_; }
    int roadPointsPassed() const { return route_.passed(); }
    // Presses of the driver's door's control: taps where it shows, and
    // direct presses of one off the screen or covered by another control.
    int doorTaps() const { return doorTaps_; }
    int doorPresses() const { return doorPresses_; }

    std::string StatusLine() const;
    std::string Summary() const;

    void OnStart() override;
    void OnFrame() override;
    // Each physics step, after the player's own input and before the cars
    // step (FixedStepOrder::Default): the inputs the car reads in this step,
    // so they are the last written whatever else writes the car's record.
    void OnFixedStep() override;
    void OnDisable() override;

private:
    // Seconds of game time a step may take before the play gives up.
    static constexpr double kStepTimeLimit = 20.0;
    // Seconds kept after the drive for stopping, getting out and in again.
    static constexpr double kAfterDriveSeconds = 14.0;
    static constexpr double kMinimumDriveSeconds = 5.0;

    void Go(Step next);
    void Fail(const std::string& why);
    bool InCar() const;
    dt::VehicleController* Car() const;
    // The driver's door's touch control while it is on screen and visible, or null.
    InteractiveThumb* DoorThumb() const;
    bool DoorOpened() const;
    // Whether a tap at the centre of this interface element reaches it.
    static bool TopmostAtCentre(dt::GameObject* element);
    // Presses the driver's door's control once it shows; true once pressed.
    bool PressDoorThumb();
    // A tap at the centre of an overlay button, as the player's finger would.
    bool TapButton(dt::Button* button);
    // The joystick: a finger held on it towards `localDirection` (x right, y
    // forward of the view); a zero direction lifts the finger.
    void HoldStick(dt::Vec2 localDirection);
    // The drag area: a finger dragged by `pixels` (window pixels, y down) this
    // frame; zero lifts it.
    void DragView(dt::Vec2 pixels);
    dt::Vec3 GetOutPoint() const;
    // The driver's door's hinge, what the player turns to before touching it.
    dt::Vec3 DoorPoint() const;
    dt::Routine ReportEverySecond();

    Step step_ = Step::Start;
    double stepStarted_ = 0.0;
    double driveUntil_ = 0.0;
    bool startedInCar_ = false;
    bool pressed_ = false;  // the current step's press was made
    int enters_ = 0;
    int exits_ = 0;
    int doorTaps_ = 0;
    int doorPresses_ = 0;
    bool wasInCar_ = false;
    float startOdometer_ = -1.0f;
    float maxSpeed_ = 0.0f;
    std::string failure_;
    RoadRoute route_;
    dt::Ref<GameController> controller_;
    // Fingers held down: the stick's and the drag's, with where they are (window pixels).
    bool stickDown_ = false;
    dt::Vec2 stickAt_{0.0f};
    bool dragDown_ = false;
    dt::Vec2 dragAt_{0.0f};
    bool tapDown_ = false;
    dt::Vec2 tapAt_{0.0f};
};
