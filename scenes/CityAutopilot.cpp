/*
 * Plays a fixed trip through the city as a state machine: walk to the car, get in, drive, stop,
 * get out, get back in and park. OnStart picks the first step, OnFrame checks the current step and
 * moves on through Go, and Fail ends the trip. On foot and at the controls it injects touches with
 * separate fingers for stick, view and taps, while OnFixedStep feeds the car's input directly.
 * Progress is logged or reported once a second and summed up in Summary.
 */
#include "scenes/CityAutopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/controller/GameController.h"
#include "interaction/hud/CarCanvas.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "interaction/touch/InteractiveThumb.h"
#include "interaction/touch/InteractiveThumbElements.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "platform/vehicle/VehicleController.h"
#include "scenes/CityLayoutHolder.h"
#include "vehicle/fuel/Gasoline.h"
#include "vehicle/fuel/Odometer.h"
#include "vehicle/onfoot/VirtualJoistick.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/parts/CarPart.h"
#include "vehicle/player/FPSCanvas.h"

namespace {

// Fingers of the scripted player; the mouse is finger 0.
constexpr int kStickFinger = 3;
constexpr int kDragFinger = 4;
constexpr int kTapFinger = 5;

// Close enough to the get-out point to stop walking, metres.
constexpr float kArrivedDistance = 0.5f;
// Facing the car within this angle ends the turn, degrees.
constexpr float kFacingDegrees = 4.0f;
// Below this the car counts as stopped, km/h.
constexpr float kStoppedKmh = 0.5f;
// Seconds the player stands beside the car before getting back in.
constexpr double kOnFootSeconds = 2.0;
// A press that shows no effect within this time is made again, seconds.
constexpr double kPressAgainSeconds = 3.0;

// Dot product on the ground plane; height is left out, so a target above or below the player
// changes neither angles nor distances.
float FlatDot(const dt::Vec3& a, const dt::Vec3& b) {
    return a.x * b.x + a.z * b.z;
}

// Signed angle (radians) from `forward` to `to` about +Y; positive to the right.
float AngleTo(const dt::Vec3& forward, const dt::Vec3& right, const dt::Vec3& to) {
    // Both arguments scale with the length of `to`, so it needs no normalizing. A target straight
    // to the right gives atan2(1, 0), about 1.57 or 90 degrees.
    return std::atan2(FlatDot(to, right), FlatDot(to, forward));
}

// The car's full steering lock: that of its most steered wheel, degrees.
float SteeringLock(const dt::VehicleController& car) {
    // Stays 0 for a car without wheels.
    float lock = 0.0f;
    for (const dt::WheelSettings& wheel : car.settings().wheels) lock = std::max(lock, wheel.maxSteerAngle);
    return lock;
}

// Window pixels (top-left origin) of an interface element's centre.
dt::Vec2 WindowPoint(dt::RectTransform* rect) {
    // Interface rectangles count y from the bottom and touches from the top. On a 720 pixel high
    // screen a centre at y 620 becomes 100.
    const dt::Vec2 centre = rect->screenRect().center();
    return dt::Vec2(centre.x, dt::UiSystem::Instance().screenSize().y - centre.y);
}

}  // namespace

const char* CityAutopilot::StepName(Step step) {
    switch (step) {
        case Step::Start:
            return "Start";
        case Step::TurnToCar:
            return "TurnToCar";
        case Step::WalkToCar:
            return "WalkToCar";
        case Step::FaceDoor:
            return "FaceDoor";
        case Step::OpenDoor:
            return "OpenDoor";
        case Step::GetIn:
            return "GetIn";
        case Step::CloseDoor:
            return "CloseDoor";
        case Step::Drive:
            return "Drive";
        case Step::Stop:
            return "Stop";
        case Step::OpenDoorToLeave:
            return "OpenDoorToLeave";
        case Step::GetOut:
            return "GetOut";
        case Step::GetBackIn:
            return "GetBackIn";
        case Step::CloseDoorAgain:
            return "CloseDoorAgain";
        case Step::Park:
            return "Park";
        case Step::Failed:
            return "Failed";
    }
    return "?";
}

bool CityAutopilot::InCar() const {
    const GameController* game = controller_.get();
    return game && game->IsPlayerInCar();
}

dt::VehicleController* CityAutopilot::Car() const {
    const GameController* game = controller_.get();
    return game ? game->CurrentCar().controller.get() : nullptr;
}

// Distance since OnStart took its odometer reading. A negative startOdometer_ means there is no
// such reading, and the result is then 0, as it is without a car or an odometer.
float CityAutopilot::drivenKilometres() const {
    const dt::VehicleController* car = Car();
    const Odometer* odometer = car ? car->gameObject()->GetComponent<Odometer>() : nullptr;
    if (!odometer || startOdometer_ < 0.0f) return 0.0f;
    return odometer->PassedDistance - startOdometer_;
}

std::string CityAutopilot::StatusLine() const {
    const dt::VehicleController* car = Car();
    const Gasoline* tank = car ? car->gameObject()->GetComponent<Gasoline>() : nullptr;
    const Odometer* odometer = car ? car->gameObject()->GetComponent<Odometer>() : nullptr;
    // snprintf cuts the text to fit, at most 159 characters and the terminator. Missing parts
    // print as 0, so the line keeps its fields in all cases.
    char line[160];
    std::snprintf(line, sizeof line, "t=%llds in_car=%d speed=%.1f km/h fuel=%.4f odometer=%.3f km step=%s",
                  static_cast<long long>(std::llround(dt::Time::time())), InCar() ? 1 : 0,
                  car ? car->speed() : 0.0f, tank ? tank->gasoline : 0.0f,
                  odometer ? odometer->PassedDistance : 0.0f, StepName(step_));
    return line;
}

std::string CityAutopilot::Summary() const {
    char line[256];
    std::snprintf(line, sizeof line,
                  "autopilot: finished=%d step=%s started_in_car=%d entered=%d exited=%d driven_km=%.3f "
                  "road_points=%d max_speed=%.1f km/h door_taps=%d door_presses=%d",
                  finished() ? 1 : 0, StepName(step_), startedInCar_ ? 1 : 0, enters_, exits_,
                  drivenKilometres(), roadPointsPassed(), maxSpeed_, doorTaps_, doorPresses_);
    std::string summary = line;
    // Appended to the string rather than printed into the buffer, so a long failure text is not
    // cut.
    if (!failure_.empty()) summary += " failure=\"" + failure_ + "\"";
    return summary;
}

void CityAutopilot::OnStart() {
    controller_ = dt::GameObject::FindFirst<GameController>();
    if (const CityLayoutHolder* city = dt::GameObject::FindFirst<CityLayoutHolder>())
        route_ = RoadRoute(&city->layout);
    // Started before the checks below, so status lines keep coming even when the trip fails at
    // once.
    StartRoutine(ReportEverySecond());
    if (!controller_ || !Car()) {
        Fail("no game controller with a current car in this scene");
        return;
    }
    startedInCar_ = InCar();
    // Seeded with the present state, so starting in the car is not counted as an entry by the
    // first OnFrame.
    wasInCar_ = startedInCar_;
    if (const Odometer* odometer = Car()->gameObject()->GetComponent<Odometer>())
        startOdometer_ = odometer->PassedDistance;
    // A player already seated skips the walk. CloseDoor goes straight on to Drive if the door is
    // shut.
    Go(startedInCar_ ? Step::CloseDoor : Step::TurnToCar);
}

// A zero vector is the release command of both helpers: it lifts the finger if it is down and does
// nothing otherwise.
void CityAutopilot::OnDisable() {
    HoldStick(dt::Vec2(0.0f));
    DragView(dt::Vec2(0.0f));
}

dt::Routine CityAutopilot::ReportEverySecond() {
    for (;;) {
        co_await dt::WaitSeconds(1.0f);
        const std::string line = StatusLine();
        if (report)
            report(line);
        else
            dt::Log::Info(line);
    }
}

// The way into every step except Failed. It restarts the step's timer, which the time limit and
// the pauses in OnFrame measure from.
void CityAutopilot::Go(Step next) {
    step_ = next;
    stepStarted_ = dt::Time::time();
    // Lets a new step press the door control at once instead of waiting out kPressAgainSeconds
    // from an earlier press.
    pressed_ = false;
    if (next == Step::Drive) {
        // Driving ends early enough to leave kAfterDriveSeconds of the run for the steps that
        // follow, but lasts at least kMinimumDriveSeconds even if that overruns.
        driveUntil_ = std::max(dt::Time::time() + kMinimumDriveSeconds, runSeconds - kAfterDriveSeconds);
        // The route starts from where the car stands and faces now, since it may have been
        // elsewhere when the scene began.
        if (const dt::VehicleController* car = Car())
            route_.Start(car->transform()->position(), car->transform()->forward());
    }
}

void CityAutopilot::Fail(const std::string& why) {
    // Built before step_ changes, so the text names the step that failed. A failure in OnStart
    // reads "Start: ...", not "Failed: ...".
    failure_ = std::string(StepName(step_)) + ": " + why;
    dt::Log::Warning("Autopilot: gave up at " + failure_);
    step_ = Step::Failed;
    HoldStick(dt::Vec2(0.0f));
    DragView(dt::Vec2(0.0f));
}

// Finds the on-screen control of the front left door among the thumbs under the car. It must
// belong to that door's interactive part, be visible and have an active element; otherwise the
// result is null, which callers treat as not shown yet.
InteractiveThumb* CityAutopilot::DoorThumb() const {
    const GameController* game = controller_.get();
    const CarBehaviour* behaviour = game ? game->CurrentCar().behaviour.get() : nullptr;
    const CarPart* door = behaviour ? behaviour->Get(CarPartType::DOOR_FL) : nullptr;
    const InteractiveCarPart* part = door ? door->interactive.get() : nullptr;
    if (!part) return nullptr;
    for (InteractiveThumb* thumb : behaviour->gameObject()->GetComponentsInChildren<InteractiveThumb>()) {
        const dt::GameObject* element = thumb->thumbObject.get();
        if (thumb->attachedObject.get() == part && thumb->IsVisible() && element &&
            element->activeInHierarchy())
            return thumb;
    }
    return nullptr;
}

bool CityAutopilot::DoorOpened() const {
    const GameController* game = controller_.get();
    const CarBehaviour* behaviour = game ? game->CurrentCar().behaviour.get() : nullptr;
    return behaviour && behaviour->IsCarPartOpened(CarPartType::DOOR_FL);
}

// Tells whether a touch at the element's centre would land on it rather than on something drawn
// over it.
bool CityAutopilot::TopmostAtCentre(dt::GameObject* element) {
    auto* rect = element ? element->GetComponent<dt::RectTransform>() : nullptr;
    if (!rect) return false;
    const dt::Vec2 centre = rect->screenRect().center();
    const dt::Vec2 screen = dt::UiSystem::Instance().screenSize();
    // A centre outside the screen cannot be touched. The upper bounds are exclusive: on a 1280
    // wide screen x may be 0 up to just under 1280.
    if (centre.x < 0.0f || centre.y < 0.0f || centre.x >= screen.x || centre.y >= screen.y) return false;
    const dt::Graphic* hit = dt::UiSystem::Instance().Raycast(centre);
    // The ray may hit a child graphic such as a label or icon, so the element counts as hit when
    // it is the graphic's object or one of its ancestors.
    for (const dt::Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == element) return true;
    return false;
}

// Presses the door control, by finger over two calls or directly in one, and then holds off until
// the press has had time to work. It returns false when there is no usable button to press;
// OnFrame ignores that and calls again.
bool CityAutopilot::PressDoorThumb() {
    // Finishes a tap begun by the previous call. This comes before the lookup, so the finger is
    // lifted even if the control has vanished meanwhile.
    if (tapDown_) {
        TapButton(nullptr);
        pressed_ = true;
        stepStarted_ = dt::Time::time();
        return true;
    }
    // The wait gives the door time to react, since a second press too soon could undo the first.
    // After a press at 10 s, calls before 13 s do nothing.
    if (pressed_ && dt::Time::time() - stepStarted_ < kPressAgainSeconds) return true;
    InteractiveThumb* thumb = DoorThumb();
    const InteractiveThumbButton* element =
        thumb ? thumb->thumbObject->GetComponentInChildren<InteractiveThumbButton>() : nullptr;
    dt::Button* button = element ? element->button() : nullptr;
    if (!button || !button->IsInteractable()) return false;
    // A finger where the control shows, when nothing lies over it there; one
    // the camera does not see (placed off the screen) or that another control
    // covers is pressed as the control's own button.
    if (TopmostAtCentre(thumb->thumbObject.get())) {
        // Puts the finger down only; the next call lifts it and starts the wait.
        TapButton(button);
        ++doorTaps_;
        return true;
    }
    // Nothing has to be lifted afterwards, so the press is complete here and the wait starts at
    // once.
    ++doorPresses_;
    button->Press();
    pressed_ = true;
    stepStarted_ = dt::Time::time();
    return true;
}

// Alternates between finger down and finger up, so a full tap takes two calls and the interface
// sees both. It returns true on the call that lifts the finger. Passing null is a way to lift a
// finger that is down without starting a new tap.
bool CityAutopilot::TapButton(dt::Button* button) {
    if (tapDown_) {
        // Lifts at the remembered point, not at the button's present place, so a button that moved
        // does not turn the tap into a drag.
        dt::Input::InjectTouchUp(kTapFinger, tapAt_);
        tapDown_ = false;
        return true;
    }
    if (!button || !button->isActiveAndEnabled()) return false;
    auto* rect = button->gameObject()->GetComponent<dt::RectTransform>();
    if (!rect) return false;
    tapAt_ = WindowPoint(rect);
    dt::Input::InjectTouchDown(kTapFinger, tapAt_);
    tapDown_ = true;
    return false;
}

// Pushes the on-screen stick in a direction given as x right, y forward. The length is divided
// out, so the push is equally strong at any distance from the target.
void CityAutopilot::HoldStick(dt::Vec2 localDirection) {
    const float length = std::sqrt(localDirection.x * localDirection.x + localDirection.y * localDirection.y);
    if (length < 1e-4f) {
        if (stickDown_) dt::Input::InjectTouchUp(kStickFinger, stickAt_);
        stickDown_ = false;
        return;
    }
    const VirtualJoistick* stick = dt::GameObject::FindFirst<VirtualJoistick>();
    dt::RectTransform* rect = stick ? stick->joistick.get() : nullptr;
    if (!rect) return;
    // Within the stick's circle; screen y grows downwards.
    const float reach = rect->screenRect().width * 0.3f;
    const dt::Vec2 centre = WindowPoint(rect);
    // With a stick 200 pixels wide the reach is 60, so the direction (0, 5) puts the finger 60
    // pixels above the centre.
    const dt::Vec2 at(centre.x + localDirection.x / length * reach,
                      centre.y - localDirection.y / length * reach);
    if (!stickDown_) {
        // Down at the centre first, so the finger starts inside the stick.
        dt::Input::InjectTouchDown(kStickFinger, centre);
        stickDown_ = true;
    }
    dt::Input::InjectTouchMove(kStickFinger, at);
    stickAt_ = at;
}

// Moves the view by dragging a finger by the given pixels, x right and y down, relative to where
// it was after the last call.
void CityAutopilot::DragView(dt::Vec2 pixels) {
    if (pixels.x == 0.0f && pixels.y == 0.0f) {
        if (dragDown_) dt::Input::InjectTouchUp(kDragFinger, dragAt_);
        dragDown_ = false;
        return;
    }
    // The finger works in the upper right of the screen, mostly sky and away
    // from the car's controls and the overlay's buttons.
    const dt::Vec2 screen = dt::UiSystem::Instance().screenSize();
    const dt::Vec2 next = dragAt_ + pixels;
    // On a 1280 by 720 screen the area spans x 640 to 1126 and y 72 to 324, and a fresh drag
    // starts near (883, 194).
    if (!dragDown_ || next.x < screen.x * 0.5f || next.x > screen.x * 0.88f || next.y < screen.y * 0.1f ||
        next.y > screen.y * 0.45f) {
        // Lift and start again from the middle of that area.
        if (dragDown_) dt::Input::InjectTouchUp(kDragFinger, dragAt_);
        dragAt_ = dt::Vec2(screen.x * 0.69f, screen.y * 0.27f);
        dt::Input::InjectTouchDown(kDragFinger, dragAt_);
        dragDown_ = true;
        // The pixels of this call are dropped: putting the finger down turns nothing, and the drag
        // goes on with the next call.
        return;
    }
    dragAt_ = next;
    dt::Input::InjectTouchMove(kDragFinger, dragAt_);
}

// Falls back to the get-out point when the car has no front left door, so FaceDoor still has
// something to turn to.
dt::Vec3 CityAutopilot::DoorPoint() const {
    const GameController* game = controller_.get();
    const CarBehaviour* behaviour = game ? game->CurrentCar().behaviour.get() : nullptr;
    const CarPart* door = behaviour ? behaviour->Get(CarPartType::DOOR_FL) : nullptr;
    return door ? door->transform()->position() : GetOutPoint();
}

dt::Vec3 CityAutopilot::GetOutPoint() const {
    const GameController* game = controller_.get();
    const EnterExitCar* car = game ? game->CurrentCar().enterExit.get() : nullptr;
    const dt::Transform* point = car ? car->getOutPosition.get() : nullptr;
    // Without a get-out point the world origin stands in.
    return point ? point->position() : dt::Vec3(0.0f);
}

// Drives the car in the physics step, while OnFrame decides which step is current. Outside Drive a
// seated player's car gets the stopping input, which also covers door handling, parking and a
// failed run.
void CityAutopilot::OnFixedStep() {
    dt::VehicleController* car = Car();
    if (!car || !InCar()) return;
    maxSpeed_ = std::max(maxSpeed_, car->speed());
    if (step_ == Step::Drive) {
        const dt::Transform* t = car->transform();
        // The route is advanced to the car's new position before Drive asks it for steering and
        // pedals.
        route_.Advance(t->position(), dt::Random::Shared());
        car->SetInput(
            route_.Drive(t->position(), t->forward(), t->right(), car->speed(), SteeringLock(*car)));
    } else {
        car->SetInput(RoadRoute::Stop(car->speed()));
    }
}

// Runs the state machine: count entries and exits, check for failure, then do one piece of work
// for the current step. A step usually repeats over many calls until its condition holds.
void CityAutopilot::OnFrame() {
    if (step_ == Step::Failed || step_ == Step::Start) return;
    const bool inCar = InCar();
    // Compares with the previous call, so one change of seat counts once, however long the player
    // then stays in or out.
    if (inCar && !wasInCar_) ++enters_;
    if (!inCar && wasInCar_) ++exits_;
    wasInCar_ = inCar;
    if (!Car()) {
        Fail("the car is gone");
        return;
    }
    // Park is the resting end of the trip and Drive ends by driveUntil_, so neither is bound by
    // the limit.
    if (step_ != Step::Park && step_ != Step::Drive && dt::Time::time() - stepStarted_ > kStepTimeLimit) {
        Fail("the step took longer than its time limit");
        return;
    }
    // Not null here: Car() reads through the same controller and has just returned a car.
    GameController* game = controller_.get();
    FPSCanvas* onFoot = game->fpsCanvas();
    CarCanvas* overlay = game->carCanvas();
    const dt::GameObject* player = game->player();

    switch (step_) {
        case Step::TurnToCar: {
            const dt::Transform* t = player->transform();
            // 57.29578 turns radians into degrees.
            const float error = AngleTo(t->forward(), t->right(), GetOutPoint() - t->position()) * 57.29578f;
            if (std::abs(error) < kFacingDegrees) {
                DragView(dt::Vec2(0.0f));
                Go(Step::WalkToCar);
            } else {
                // Turns in proportion to the error, with a cap on speed: 5 degrees off drags 10
                // pixels, 20 degrees would be 40 and is held to 24. Slowing near the target keeps
                // the view from swinging past it.
                DragView(dt::Vec2(std::clamp(error * 2.0f, -24.0f, 24.0f), 0.0f));
            }
            break;
        }
        case Step::WalkToCar: {
            const dt::Transform* t = player->transform();
            const dt::Vec3 to = GetOutPoint() - t->position();
            if (std::sqrt(FlatDot(to, to)) < kArrivedDistance) {
                HoldStick(dt::Vec2(0.0f));
                Go(Step::FaceDoor);
            } else {
                // Splits the way to the car into the player's own right and forward parts,
                // recomputed on each call, so the walk corrects itself if the view is not quite on
                // target.
                HoldStick(dt::Vec2(FlatDot(to, t->right()), FlatDot(to, t->forward())));
            }
            break;
        }
        case Step::FaceDoor: {
            // Bring the door's control to the middle of the view: by its place
            // on the screen once it shows, else by turning to the door.
            InteractiveThumb* thumb = DoorThumb();
            auto* rect = thumb ? thumb->thumbObject->GetComponent<dt::RectTransform>() : nullptr;
            const dt::Vec2 screen = dt::UiSystem::Instance().screenSize();
            // With no control to aim at, a y of twice the screen height fails the next test and
            // leads to turning by the door's position instead.
            const dt::Vec2 at = rect ? rect->screenRect().center() : dt::Vec2(0.0f, screen.y * 2.0f);
            if (at.y < screen.y * 1.5f) {
                const dt::Vec2 off = at - screen * 0.5f;
                // Within a fifth of the screen from the middle is enough: 256 pixels sideways and
                // 144 up or down at 1280 by 720.
                if (std::abs(off.x) < screen.x * 0.2f && std::abs(off.y) < screen.y * 0.2f) {
                    DragView(dt::Vec2(0.0f));
                    Go(Step::OpenDoor);
                } else {
                    // Screen y grows upwards, a finger's downwards: a control below looks down.
                    DragView(dt::Vec2(std::clamp(off.x * 0.3f, -24.0f, 24.0f),
                                      std::clamp(-off.y * 0.3f, -24.0f, 24.0f)));
                }
                break;
            }
            const dt::Transform* t = player->transform();
            const float error = AngleTo(t->forward(), t->right(), DoorPoint() - t->position()) * 57.29578f;
            // Has no end condition of its own; the step finishes through the branch above once the
            // control shows near the middle.
            DragView(dt::Vec2(std::clamp(error * 2.0f, -24.0f, 24.0f), 0.0f));
            break;
        }
        case Step::OpenDoor:
        case Step::OpenDoorToLeave:
            // The door is checked before pressing, so one that is already open is not pressed
            // again.
            if (DoorOpened())
                Go(step_ == Step::OpenDoor ? Step::GetIn : Step::GetOut);
            else
                PressDoorThumb();
            break;
        case Step::GetIn:
        case Step::GetBackIn:
            if (inCar) {
                // Lifts a finger still on the enter button. Left down, it would make the first
                // PressDoorThumb of the next step take the lift for a door press and wait.
                if (tapDown_) TapButton(nullptr);
                Go(step_ == Step::GetIn ? Step::CloseDoor : Step::CloseDoorAgain);
            } else if (onFoot &&
                       (step_ == Step::GetIn || dt::Time::time() - stepStarted_ >= kOnFootSeconds)) {
                // Repeated calls tap again and again until the player is in the car. GetBackIn
                // first lets kOnFootSeconds pass, so the player stands outside for a while.
                TapButton(onFoot->carEnterButton.get());
            }
            break;
        case Step::CloseDoor:
        case Step::CloseDoorAgain:
            if (!DoorOpened())
                Go(step_ == Step::CloseDoor ? Step::Drive : Step::Park);
            else
                PressDoorThumb();
            break;
        case Step::Drive:
            // From the next physics step on, OnFixedStep sends the stopping input instead of the
            // route's.
            if (dt::Time::time() >= driveUntil_) Go(Step::Stop);
            break;
        case Step::Stop:
            // The door is opened only once the car has practically come to rest.
            if (Car()->speed() < kStoppedKmh) Go(Step::OpenDoorToLeave);
            break;
        case Step::GetOut:
            if (!inCar) {
                // Same clean-up as on entering: the exit button's tap must be over before
                // GetBackIn begins its own.
                if (tapDown_) TapButton(nullptr);
                Go(Step::GetBackIn);
            } else if (overlay) {
                TapButton(overlay->carExitButton.get());
            }
            break;
        case Step::Start:
        case Step::Park:
        case Step::Failed:
            break;
    }
}
