#pragma once
// ScenarioRunner: plays a scenario (ScenarioScript.h) as the player would, one
// step after another, and checks its expectations. It touches the game only
// through the player's own controls: touches on the interface where a control
// shows (so the interface's own hit test decides what is hit), the on-foot
// stick and the view's drag area, on-screen pedals held by a finger, and the
// keys of the car. It never writes a car's inputs or the game's state and
// never presses an interface element from code.
//
// Each frame it runs the current step; a step that is over at once
// (expectations, labels) lets the next one run in the same frame, but only one
// step a frame touches the controls, as a player's hands would. A step that
// waits for something gives up after its time limit. The first step that fails
// ends the play: failed() is then true and failure() names the step by its
// line and text, and says what was found instead.
//
// Once a second of game time it reports a status line ("t=12s in_car=1
// speed=43.2 km/h fuel=0.9988 odometer=0.312 km step=14:drive_roads");
// Summary() gives the result line at the end.
//
// While it lives, the game's wall clock is the run's own (ScriptedClock):
// it follows the run's frames and a scenario may move it forward.
//
// Limits: the game state it reads comes through GameView (the one adapter);
// the driving ignores other traffic; a run of kMaxStepsPerFrame steps within
// one frame (a goto loop that never waits) fails.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"
#include "scenario/GameView.h"
#include "scenario/PlayerHands.h"
#include "scenario/ScenarioScript.h"
#include "scenario/ScriptedClock.h"
#include "scenes/RoadRoute.h"

namespace drivetown {

class InteractiveThumb;

}  // namespace drivetown

namespace dt {
class GameObject;
class RectTransform;
}  // namespace dt

namespace drivetown {

namespace scenario {

class ScenarioRunner : public dt::Component {
public:
    static constexpr int kMaxStepsPerFrame = 1000;

    // The steps to play; set before the runner starts.
    Script script;
    // Game seconds the whole run lasts (what `drive_roads leaving S` counts from).
    double runSeconds = 600.0;
    // Receives the status lines (the log when not set).
    std::function<void(const std::string&)> report;

    bool running() const { return state_ == State::Running; }
    // Passed or failed: nothing more will be played.
    bool over() const { return passed() || failed(); }
    bool passed() const { return state_ == State::Passed; }
    bool failed() const { return state_ == State::Failed; }
    const std::string& failure() const { return failure_; }
    // The step being played (its index in script.steps), or the count once over.
    std::size_t stepIndex() const { return index_; }
    bool startedInCar() const { return startedInCar_; }
    int enters() const { return enters_; }
    int exits() const { return exits_; }
    int taps() const { return taps_; }
    float drivenKilometres() const;
    float maxSpeed() const { return maxSpeed_; }
    int roadPointsPassed() const { return roadPoints_ + route_.passed(); }

    std::string StatusLine() const;
    std::string Summary() const;

    void OnStart() override;
    void OnFrame() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    enum class State { Waiting, Running, Passed, Failed };
    enum class Tick { Running, Done, Failed };

    Tick Run(const Step& step);
    Tick Fail(std::string why);
    bool TimedOut(const Step& step) const;
    double Elapsed() const;

    // Whether the condition holds now; `detail` says what was found.
    bool Holds(const Condition& c, std::string& detail) const;
    dt::Vec3 Where(const Place& place) const;
    // The standing pedestrian nearest the player, one crossing a street first; false when there is none.
    bool NearestPedestrian(dt::Vec3& position) const;
    // The driving traffic car nearest the player; false when there is none.
    bool NearestTrafficCar(dt::Vec3& position) const;
    // The first scene object of that name (inactive ones included), or null.
    const dt::GameObject* FindObject(const std::string& name) const;
    // The route over the current scene's road points (none without a city).
    void FindRoads();
    bool LotKnown(const std::string& name) const;
    // The player's position: the car's while driving, the walker's on foot.
    bool PlayerAt(dt::Vec3& position) const;

    // An interface element named `name` that a tap at its centre reaches, or
    // null with `why` telling what stands in the way.
    dt::RectTransform* Tappable(const std::string& name, std::string& why) const;
    // The current car's touch control on `part` while it shows, or null.
    InteractiveThumb* Thumb(CarPartType part) const;
    dt::RectTransform* TappableThumb(CarPartType part, std::string& why) const;
    // The shown touch control on the world object named `name` (first one a tap reaches).
    dt::RectTransform* TappableWorldThumb(const std::string& name, std::string& why) const;
    static bool ReachesAtCentre(dt::RectTransform* rect, std::string& why);
    Tick TapAt(const Step& step, dt::RectTransform* rect, const std::string& why);

    // The route's wish for the car turned into the player's keys.
    void DriveByKeys(const dt::VehicleInput& wish);
    void LetGoOfDriving();
    dt::Routine ReportEverySecond();

    // --- typing
    Tick TypeText(const Step& step);

    State state_ = State::Waiting;
    std::size_t index_ = 0;
    double stepStarted_ = 0.0;
    int phase_ = 0;  // progress within the current step
    int frames_ = 0;
    double until_ = 0.0;
    std::string failure_;
    GameView view_;
    PlayerHands hands_;
    RoadRoute route_;
    int roadPoints_ = 0;  // passed by finished drives
    dt::Vec3 start_{0.0f};
    bool startedInCar_ = false;
    bool wasInCar_ = false;
    int enters_ = 0;
    int exits_ = 0;
    int taps_ = 0;
    float startOdometer_ = -1.0f;
    float maxSpeed_ = 0.0f;
    // Game seconds since the scene loaded at the last frame: a smaller value means a new scene.
    double sinceSceneLoad_ = 0.0;
    // The showroom camera's yaw when a showroom condition first looked at it in this scene.
    mutable std::optional<float> showroomYawStart_;
    // The run's wall clock, installed as the game's while the runner lives.
    ScriptedClock clock_;

    // --- the first-run tutorial: unless the script plays it (`keep_tutorial`),
    // the runner taps its "Skip tutorial" button as a player who knows the
    // game would, early in each scene; true while that tap takes the frame.
    bool SkipTutorial();
    bool skipsTutorial_ = true;
    int skipPhase_ = 0;
};

}  // namespace scenario

}  // namespace drivetown
