#pragma once
// ScenarioScript: a scenario file read into steps. One step a line; `#` starts
// a comment; blank lines are skipped; words are separated by spaces, and a
// name with spaces is written in double quotes ("Settings button"). The verbs,
// conditions and places are listed in scenario/README.md.
//
// Parse() reads the whole text and reports every malformed line (its number,
// its text and what is wrong); a script with any error has no steps. Labels
// that a `goto` names must exist.
//
// Limits: at most kMaxLines lines and kMaxLineLength characters a line; a
// longer text is refused, not cut.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interaction/objects/CarPartType.h"
#include "platform/engine/Math.h"
#include "platform/input/Input.h"

namespace drivetown {

namespace scenario {

inline constexpr std::size_t kMaxLines = 10000;
inline constexpr std::size_t kMaxLineLength = 400;
// Seconds a step that waits for something may take, unless it says `within S`.
inline constexpr double kDefaultLimitSeconds = 20.0;

// A point of the world the player can walk or drive to.
struct Place {
    enum class Kind { Car, Start, Point, Lot, Checkpoint, Waypoint, Object, Pedestrian, TrafficCar };
    Kind kind = Kind::Point;
    dt::Vec3 point{0.0f};  // Point: x and z, metres (y is ignored); Lot: x to its right, z along it
    std::string name;      // Lot: the lot; Checkpoint, Waypoint: the circuit
    int index = 0;         // Checkpoint, Waypoint: 1 for the first
    std::string object;    // Object: the name of a scene object
};

// A question about the game's state, asked by wait_until, wait ... while,
// expect and goto ... if.
struct Condition {
    enum class Kind {
        InCar,
        OnFoot,
        Speed,
        Gear,
        Open,
        ThumbShown,
        ThumbsLit,
        Pref,
        Text,
        TextOf,
        Shown,
        Toggle,
        Near,
        Money,
        Fuel,
        Sliding,
        Scene,
        ShowroomTurned,
        PlayerCar,
        MapZoom,
        MapOffset,
        Analytics,
        Coupled,
        Active,
        CityLife,
        PedestriansDown,
        Race,
        RaceOrdered,
        RacePaidOnce,
        OwnCarBack,
        // The traffic and the day: street lights, destroyed traffic cars.
        StreetLights,
        TrafficDestroyed
    };
    Kind kind = Kind::InCar;
    bool negate = false;
    // Speed (km/h), Gear, Fuel (0..1), Near (max: the radius, metres), ShowroomTurned (min: degrees),
    // MapZoom, MapOffset, CityLife and PedestriansDown (counts)
    float min = 0.0f, max = 0.0f;
    float metres = 0.0f;                      // CityLife: the farthest an entity may be from the camera
    std::int64_t moneyMin = 0, moneyMax = 0;  // Money, whole amounts
    std::string
        name;  // Pref key, Text, TextOf, Shown, Toggle and Active names, Scene, PlayerCar id; Race stage
    std::string value;                // Pref value as written, TextOf's text
    std::vector<std::string> events;  // Analytics: event names in order
    bool on = true;                   // Toggle, StreetLights
    CarPartType part = CarPartType::DOOR_FL;
    Place place;  // Near
};

enum class Verb {
    Wait,
    WaitUntil,
    Expect,
    Tap,
    TapThumb,
    TapWorldThumb,
    Hold,
    Release,
    HoldKey,
    ReleaseKey,
    PressKey,
    Steer,
    Drag,
    Face,
    FaceThumb,
    WalkTo,
    WalkFrom,
    DriveTo,
    DriveAt,
    DriveThrough,
    DriveRoads,
    Stop,
    ReleaseAll,
    Label,
    Goto,
    // The run's wall clock (what mission locks and bonuses count against).
    AdvanceClock,
    // The first-run tutorial
    KeepTutorial,
    // --- typing
    Type,
};
const char* VerbName(Verb verb);

struct Step {
    int line = 0;      // 1-based line of the file
    std::string text;  // the line as written, without its comment
    Verb verb = Verb::Wait;
    double seconds = 0.0;                 // Wait, DriveRoads; AdvanceClock: the minutes as seconds
    double limit = kDefaultLimitSeconds;  // steps that wait for something
    bool hasCondition = false;  // Wait ... while, WaitUntil, Expect, Goto ... if, DriveTo/DriveAt ... until
    Condition condition;
    std::string name;          // Tap, TapWorldThumb, Hold, Release, Label, Goto; Type: the text
    dt::Key key = dt::Key::W;  // key verbs
    CarPartType part = CarPartType::DOOR_FL;  // TapThumb, FaceThumb
    Place place;                              // Face, WalkTo, WalkFrom, DriveTo, DriveAt, DriveThrough
    int steer = 0;                            // Steer: -1 left, 0 straight, 1 right
    float metres = 0.0f;                      // WalkFrom: the distance to reach
    float kmh = 0.0f;                         // DriveAt: the top speed (0: the default crawl)
    dt::Vec2 drag{0.0f};                      // Drag: pixels a frame, x right, y down
    int frames = 1;                           // Drag
    bool leaving = false;                     // DriveRoads: until the run's end less `seconds`
    std::size_t target = 0;                   // Goto: index of the label's step
};

struct ParseError {
    int line = 0;
    std::string text;
    std::string message;
};

struct Script {
    std::vector<Step> steps;
    std::vector<ParseError> errors;
    bool ok() const { return errors.empty(); }
};

Script Parse(std::string_view text);

// "door_fl" and the other car parts, as scenarios name them; false for an unknown name.
bool ParsePart(std::string_view name, CarPartType& part);
// Key names as in dt::Key ("W", "Space", "LeftShift", "Up", "Alpha1"), any case.
bool ParseKey(std::string_view name, dt::Key& key);

}  // namespace scenario

}  // namespace drivetown
