/*
 * Plays a parsed script of steps against the running game. OnFrame takes the current step and
 * gives it to Run, which does one frame's work on it through hands_ as touches and keys, while
 * Holds checks conditions against the scene and view_. A step that spans frames keeps its progress
 * in phase_, frames_ and until_; OnFrame clears the first two and restarts the step's clock when
 * it moves on. OnStart has to set the running state before OnFrame does anything. Fail lifts the
 * hands and ends the play, and StatusLine and Summary tell how it went.
 */
#include "scenario/ScenarioRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "city/daynight/StreetLights.h"
#include "city/daynight/Sun.h"
#include "city/life/BaseCityLifeController.h"
#include "city/life/Civilian.h"
#include "city/life/Traffic.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "interaction/touch/InteractiveCanvas.h"
#include "interaction/touch/InteractiveThumb.h"
#include "map/InteractiveMap.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleSettings.h"
#include "races/BaseRace.h"
#include "scenes/CityLayoutHolder.h"
#include "vehicle/fuel/Gasoline.h"
#include "vehicle/fuel/Odometer.h"
#include "vehicle/onfoot/VirtualJoistick.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/parts/CarPart.h"

namespace drivetown {

namespace scenario {
namespace {

// Close enough to a place to stop walking, metres.
constexpr float kArrivedDistance = 0.5f;
// drive_at: done this close to the place, driving no faster than this.
constexpr float kDriveAtArrived = 2.0f;
// Used when the step names no speed of its own.
constexpr float kDriveAtKmh = 25.0f;
// A pedestrian at most this high stands on the road (the kerbs are higher).
constexpr float kOnRoadHeight = 0.07f;
// drive_at: slower than this for this long is stuck; it then backs off this long.
constexpr float kStuckKmh = 1.0f;
constexpr double kStuckSeconds = 2.0;
constexpr double kBackOffSeconds = 2.0;
// Facing a place within this angle ends a turn, degrees.
constexpr float kFacingDegrees = 4.0f;
// Below this the car counts as stopped, km/h; above the first the brake is held.
constexpr float kStoppedKmh = 0.5f;
constexpr float kBrakeUntilKmh = 1.0f;
// A thumb within this share of the screen's middle is faced.
constexpr float kFacedShare = 0.2f;
// Fastest drag of the view, pixels a frame.
constexpr float kMaxDragPixels = 24.0f;
// The steering key is held while the car's steering is this far from the wish.
constexpr float kSteerBand = 0.05f;
// A drive along the roads lasts at least this long, seconds.
constexpr double kMinimumDriveSeconds = 5.0;
// The touch controls count as lit above this alpha (half way up their fade).
constexpr float kLitAlpha = (InteractiveCanvas::MIN_ALPHA + InteractiveCanvas::MAX_ALPHA) * 0.5f;
// A car "slides" from this share of its tyres' grip peak on: where their squeal starts.
constexpr float kSlidingShare = 0.8f;
// drive_through: done this near the place (metres), at these speeds (km/h).
constexpr float kThroughDistance = 5.0f;
constexpr float kThroughSpeed = 28.0f;
constexpr float kThroughTurnSpeed = 12.0f;
// Held below this speed (km/h) this long (s), it backs up for a while.
constexpr float kThroughStuckSpeed = 2.0f;
constexpr double kThroughStuckSeconds = 2.0;
constexpr double kThroughBackUpSeconds = 1.5;
// Metres a car may have gained on the one ahead of it since the last sort.
constexpr float kRaceSortSlack = 15.0f;

// The race the player takes part in: the first that is not idle.
const BaseRace* ActiveRace() {
    // A finished race still counts, since any stage but DISABLED matches. With two such races the
    // first one found is taken.
    for (const BaseRace* race : dt::GameObject::FindAll<BaseRace>(true))
        if (race->CurrentStage != Mission::Stage::DISABLED) return race;
    return nullptr;
}

// Holds compares these words with the name in a race condition, so changing one here changes what
// scripts have to say.
std::string StageName(Mission::Stage stage) {
    switch (stage) {
        case Mission::Stage::DISABLED:
            return "disabled";
        case Mission::Stage::STARTED:
            return "started";
        case Mission::Stage::CONNECTED:
            return "connected";
        case Mission::Stage::COUNTDOWN:
            return "countdown";
        case Mission::Stage::PLAYING:
            return "playing";
        case Mission::Stage::FINISHED:
            return "finished";
    }
    return "unknown";
}
// 180 / pi, for the radians std::atan2 returns.
constexpr float kDegreesPerRadian = 57.29578f;

// Works on the ground plane: height is left out, so a slope or a target's height changes neither
// the distances nor the angles built on this.
float FlatDot(const dt::Vec3& a, const dt::Vec3& b) {
    return a.x * b.x + a.z * b.z;
}

float FlatDistance(const dt::Vec3& a, const dt::Vec3& b) {
    const dt::Vec3 d = a - b;
    return std::sqrt(FlatDot(d, d));
}

// Signed angle (degrees) from `forward` to `to` about +Y; positive to the right.
float DegreesTo(const dt::Vec3& forward, const dt::Vec3& right, const dt::Vec3& to) {
    // Sideways share first, forward share second: a place straight ahead gives 0, one to the right
    // 90, one to the left -90, and 3 m ahead with 3 m right gives 45. `to` need not be normalised,
    // since its length scales both shares alike.
    return std::atan2(FlatDot(to, right), FlatDot(to, forward)) * kDegreesPerRadian;
}

// The largest steering angle among the wheels, so fixed wheels with a smaller one do not count; 0
// when the car has no wheels. The route needs it to turn an angle into a share of the lock.
float SteeringLock(const dt::VehicleController& car) {
    float lock = 0.0f;
    for (const dt::WheelSettings& wheel : car.settings().wheels) lock = std::max(lock, wheel.maxSteerAngle);
    return lock;
}

dt::Vec2 Screen() {
    return dt::UiSystem::Instance().screenSize();
}

// Window pixels (top-left origin, y down) of an interface point (bottom-left origin).
dt::Vec2 WindowPoint(dt::Vec2 interfacePoint) {
    // On a screen 720 pixels high, an interface point at y 100 becomes window y 620. PlayerHands
    // expects window pixels, so a control's centre passes through here before a finger goes to it.
    return dt::Vec2(interfacePoint.x, Screen().y - interfacePoint.y);
}

// The value is passed as a double, so `format` must hold one floating-point conversion such as
// %.1f or %g. Text beyond 63 characters is cut off.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- reading the game

float ScenarioRunner::drivenKilometres() const {
    // A negative startOdometer_ counts as no start reading. The distance is then 0 rather than
    // everything the odometer has counted.
    const dt::VehicleController* car = view_.Car();
    const Odometer* odometer = car ? car->gameObject()->GetComponent<Odometer>() : nullptr;
    if (!odometer || startOdometer_ < 0.0f) return 0.0f;
    return odometer->PassedDistance - startOdometer_;
}

// On false, `position` keeps what it held. While driving, just the car is asked; a missing car
// does not fall back to the walker.
bool ScenarioRunner::PlayerAt(dt::Vec3& position) const {
    if (view_.InCar()) {
        const dt::VehicleController* car = view_.Car();
        if (!car) return false;
        position = car->transform()->position();
        return true;
    }
    const dt::GameObject* walker = view_.Walker();
    if (!walker) return false;
    position = walker->transform()->position();
    return true;
}

// Replaces the whole route, and with it the old route's count of passed points. Whoever wants that
// count adds it to roadPoints_ first, as the end of a drive does.
void ScenarioRunner::FindRoads() {
    const CityLayoutHolder* city = dt::GameObject::FindFirst<CityLayoutHolder>();
    route_ = RoadRoute(city ? &city->layout : nullptr);
}

bool ScenarioRunner::LotKnown(const std::string& name) const {
    const CityLayoutHolder* city = dt::GameObject::FindFirst<CityLayoutHolder>();
    return city && city->layout.FindLot(name);
}

// A place that cannot be found does not report failure: it becomes the start position or the
// world's origin. Callers for whom that matters check first, as OnStart does for lots and DriveAt
// for pedestrians and traffic cars.
dt::Vec3 ScenarioRunner::Where(const Place& place) const {
    switch (place.kind) {
        case Place::Kind::Car:
            // The get-out point is preferred because it lies beside the car, where a walker can
            // stand; the car's own position is the fallback.
            if (const dt::Transform* point = view_.GetOutPoint()) return point->position();
            if (const dt::VehicleController* car = view_.Car()) return car->transform()->position();
            return dt::Vec3(0.0f);
        case Place::Kind::Start:
            return start_;
        case Place::Kind::Object:
            if (const dt::GameObject* object = FindObject(place.object))
                return object->transform()->position();
            return start_;
        case Place::Kind::Pedestrian: {
            dt::Vec3 at;
            return NearestPedestrian(at) ? at : start_;
        }
        case Place::Kind::TrafficCar: {
            dt::Vec3 at;
            return NearestTrafficCar(at) ? at : start_;
        }
        case Place::Kind::Lot:
            if (const CityLayoutHolder* city = dt::GameObject::FindFirst<CityLayoutHolder>())
                if (const CityLot* lot = city->layout.FindLot(place.name)) return lot->At(place.point);
            return dt::Vec3(0.0f);
        case Place::Kind::Checkpoint:
            // Checkpoints are numbered from 1, so index 1 reads checkpoints[0]. An index beyond
            // the last gives the origin; nothing here tests for one below 1, so the script has to
            // supply at least 1. Waypoints below follow the same rule.
            if (const CityLayoutHolder* city = dt::GameObject::FindFirst<CityLayoutHolder>())
                if (const CityCircuit* circuit = city->layout.FindCircuit(place.name);
                    circuit && place.index <= static_cast<int>(circuit->checkpoints.size()))
                    return circuit->checkpoints[static_cast<std::size_t>(place.index - 1)].center();
            return dt::Vec3(0.0f);
        case Place::Kind::Waypoint:
            if (const CityLayoutHolder* city = dt::GameObject::FindFirst<CityLayoutHolder>())
                if (const CityCircuit* circuit = city->layout.FindCircuit(place.name);
                    circuit && place.index <= static_cast<int>(circuit->waypoints.size()))
                    return circuit->waypoints[static_cast<std::size_t>(place.index - 1)];
            return dt::Vec3(0.0f);
        case Place::Kind::Point:
            break;
    }
    return place.point;
}

// Chooses by two keys: standing on the road first, then flat distance to the player. Someone on
// the road 40 m away therefore wins over someone on a kerb 3 m away. The choice is made anew on
// each call, so a target can change while people move. Returns false, leaving `position` as it
// was, when there is no player or nobody is up.
bool ScenarioRunner::NearestPedestrian(dt::Vec3& position) const {
    dt::Vec3 at;
    if (!PlayerAt(at)) return false;
    const Civilian* nearest = nullptr;
    for (const Civilian* c : dt::GameObject::FindAll<Civilian>()) {
        // Those crossing a street first: a car reaches them without a kerb in the way.
        const dt::Vec3 p = c->transform()->position();
        if (c->IsKnockedOut()) continue;
        // Reached when exactly one of the two is on the road. That one wins, and distance is not
        // compared.
        if (nearest && (p.y > kOnRoadHeight) != (nearest->transform()->position().y > kOnRoadHeight)) {
            if (p.y <= kOnRoadHeight) nearest = c;
            continue;
        }
        if (!nearest || FlatDistance(at, p) < FlatDistance(at, nearest->transform()->position())) nearest = c;
    }
    if (!nearest) return false;
    position = nearest->transform()->position();
    return true;
}

// Same scheme as NearestPedestrian, with "ahead of the driven car" as the first key. On foot no
// car counts as ahead, so distance alone decides. Destroyed cars are passed over.
bool ScenarioRunner::NearestTrafficCar(dt::Vec3& position) const {
    dt::Vec3 at;
    if (!PlayerAt(at)) return false;
    // Those ahead of the player's car first: turning round to reach one behind
    // may take the car off the streets.
    const dt::VehicleController* driven = view_.InCar() ? view_.Car() : nullptr;
    // A positive dot product means less than 90 degrees off the car's nose, to either side.
    const auto ahead = [&](const TrafficCar* car) {
        return driven && FlatDot(car->transform()->position() - at, driven->transform()->forward()) > 0.0f;
    };
    const TrafficCar* nearest = nullptr;
    for (const TrafficCar* car : dt::GameObject::FindAll<TrafficCar>()) {
        if (car->IsCarDestroyed()) continue;
        if (nearest && ahead(car) != ahead(nearest)) {
            if (ahead(car)) nearest = car;
            continue;
        }
        if (!nearest || FlatDistance(at, car->transform()->position()) <
                            FlatDistance(at, nearest->transform()->position()))
            nearest = car;
    }
    if (!nearest) return false;
    position = nearest->transform()->position();
    return true;
}

// Returns the first object with exactly this name; others of the same name are not looked at.
const dt::GameObject* ScenarioRunner::FindObject(const std::string& name) const {
    // Objects are found by a component of theirs; an object with none has nothing to ask about.
    for (const dt::Component* component : dt::GameObject::FindAll<dt::Component>(true))
        if (component->gameObject()->name() == name) return component->gameObject();
    return nullptr;
}

// Goes from the part to its interactive component and then to the thumb attached to that
// component. A thumb is returned just when it is visible and its screen element exists and is
// active, which is why TappableThumb and FaceThumb may use thumbObject without testing it.
InteractiveThumb* ScenarioRunner::Thumb(CarPartType part) const {
    const CarBehaviour* parts = view_.CarParts();
    const CarPart* carPart = parts ? parts->Get(part) : nullptr;
    const InteractiveCarPart* interactive = carPart ? carPart->interactive.get() : nullptr;
    if (!interactive) return nullptr;
    for (InteractiveThumb* thumb : parts->gameObject()->GetComponentsInChildren<InteractiveThumb>()) {
        const dt::GameObject* element = thumb->thumbObject.get();
        if (thumb->attachedObject.get() == interactive && thumb->IsVisible() && element &&
            element->activeInHierarchy())
            return thumb;
    }
    return nullptr;
}

// Tells whether a touch at the middle of `rect` would reach it. `why` is written on failure only.
// The check uses interface coordinates throughout; the flip to window pixels comes later, when the
// finger goes down.
bool ScenarioRunner::ReachesAtCentre(dt::RectTransform* rect, std::string& why) {
    const dt::Vec2 centre = rect->screenRect().center();
    const dt::Vec2 screen = Screen();
    if (centre.x < 0.0f || centre.y < 0.0f || centre.x >= screen.x || centre.y >= screen.y) {
        why = "'" + rect->gameObject()->name() + "' is off the screen";
        return false;
    }
    // The topmost graphic there may be a child, such as a button's label, so the walk goes up its
    // parents until it meets the control. If it never does, something else covers the control.
    const dt::Graphic* hit = dt::UiSystem::Instance().Raycast(centre);
    for (const dt::Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == rect->gameObject()) {
            // One selectable that takes no input is enough to refuse. The tap steps then keep
            // trying until it becomes interactable or their time is up, instead of tapping without
            // effect.
            for (const dt::Selectable* s : rect->gameObject()->GetComponentsInChildren<dt::Selectable>())
                if (!s->IsInteractable()) {
                    why = "'" + rect->gameObject()->name() + "' is not interactable";
                    return false;
                }
            return true;
        }
    why = "'" + rect->gameObject()->name() + "' is covered by " +
          (hit ? "'" + hit->gameObject()->name() + "'" : std::string("nothing that takes touches"));
    return false;
}

// `why` starts as "not shown" and is overwritten when a control of that name exists but cannot be
// reached. With several of the same name, the first reachable one is returned; if none is, the
// reason of the last one tried remains.
dt::RectTransform* ScenarioRunner::Tappable(const std::string& name, std::string& why) const {
    why = "no control named '" + name + "' is shown";
    for (dt::RectTransform* rect : dt::GameObject::FindAll<dt::RectTransform>())
        if (rect->gameObject()->name() == name && ReachesAtCentre(rect, why)) return rect;
    return nullptr;
}

// Three failures can be told apart by `why`: no current car, the control not shown, and, from
// ReachesAtCentre, a control that is shown but cannot be touched.
dt::RectTransform* ScenarioRunner::TappableThumb(CarPartType part, std::string& why) const {
    InteractiveThumb* thumb = Thumb(part);
    auto* rect = thumb ? thumb->thumbObject->GetComponent<dt::RectTransform>() : nullptr;
    if (!rect) {
        why = view_.CarParts() ? "the car's touch control on that part is not shown"
                               : "there is no current car";
        return nullptr;
    }
    return ReachesAtCentre(rect, why) ? rect : nullptr;
}

// The name is that of the object carrying the thumb, not of its element on the screen. `why` must
// come in empty: the general reason is filled in only if no candidate has left a more exact one.
dt::RectTransform* ScenarioRunner::TappableWorldThumb(const std::string& name, std::string& why) const {
    for (InteractiveThumb* thumb : dt::GameObject::FindAll<InteractiveThumb>()) {
        if (thumb->gameObject()->name() != name || !thumb->IsVisible()) continue;
        const dt::GameObject* element = thumb->thumbObject.get();
        if (!element || !element->activeInHierarchy()) continue;
        auto* rect = element->GetComponent<dt::RectTransform>();
        if (rect && ReachesAtCentre(rect, why)) return rect;
    }
    if (why.empty()) why = "no touch control on '" + name + "' is shown";
    return nullptr;
}

// Checks one condition against the scene as it is now and puts what was found into `detail`, for
// the failure message. `detail` should come in empty, since some cases append to it or test
// whether it was written. Cases that break early leave `holds` false, and the negation at the end
// applies to them too: a negated speed condition holds when there is no car.
bool ScenarioRunner::Holds(const Condition& c, std::string& detail) const {
    bool holds = false;
    const dt::VehicleController* car = view_.Car();
    switch (c.kind) {
        case Condition::Kind::InCar:
        case Condition::Kind::OnFoot:
            holds = view_.InCar() == (c.kind == Condition::Kind::InCar);
            detail = view_.InCar() ? "the player is in the car" : "the player is on foot";
            break;
        case Condition::Kind::Speed:
            if (!car) {
                detail = "there is no current car";
                break;
            }
            // Both limits are included, so equal limits ask for one exact value.
            holds = car->speed() >= c.min && car->speed() <= c.max;
            detail = Format("the speed is %.1f km/h", car->speed());
            break;
        case Condition::Kind::Gear:
            if (!car) {
                detail = "there is no current car";
                break;
            }
            holds = static_cast<float>(car->gear()) >= c.min && static_cast<float>(car->gear()) <= c.max;
            detail = "the gear is " + std::to_string(car->gear());
            break;
        case Condition::Kind::Open: {
            // Without a current car the part counts as not open, so a negated condition holds then
            // as well.
            const CarBehaviour* parts = view_.CarParts();
            holds = parts && parts->IsCarPartOpened(c.part);
            detail = !parts ? "there is no current car" : holds ? "the part is open" : "the part is closed";
            break;
        }
        case Condition::Kind::ThumbShown:
            holds = Thumb(c.part) != nullptr;
            detail = holds ? "the touch control shows" : "the touch control does not show";
            break;
        case Condition::Kind::Coupled:
            holds = view_.TrailerCoupled();
            detail = holds ? "a trailer hangs on the car" : "no trailer hangs on the car";
            break;
        case Condition::Kind::Sliding:
            if (!car) {
                detail = "there is no current car";
                break;
            }
            // Where the tyres start to squeal: near the peak of their grip.
            holds = car->TyreSlide() >= kSlidingShare;
            detail = Format("the tyres slip %.2f of their grip's peak", car->TyreSlide());
            break;
        case Condition::Kind::ThumbsLit: {
            const InteractiveCanvas* canvas = dt::GameObject::FindFirst<InteractiveCanvas>();
            holds = canvas && canvas->interactiveUIAlpha >= kLitAlpha;
            detail = canvas ? Format("the touch controls' alpha is %.2f", canvas->interactiveUIAlpha)
                            : "there are no touch controls";
            break;
        }
        case Condition::Kind::Pref: {
            if (!dt::Prefs::HasKey(c.name)) {
                detail = "nothing is stored under '" + c.name + "'";
                break;
            }
            // The form of the wanted value decides how the stored one is read: "5" through GetInt,
            // "0.5" through GetFloat, "on" through GetString. A number counts only if the parse
            // ran to the end of the text. An empty value would pass that test with nothing parsed,
            // hence the separate check that leaves it to the string comparison.
            char* stop = nullptr;
            const long whole = std::strtol(c.value.c_str(), &stop, 10);
            if (!c.value.empty() && *stop == '\0') {
                const std::int32_t stored = dt::Prefs::GetInt(c.name);
                holds = stored == whole;
                detail = "'" + c.name + "' is " + std::to_string(stored);
                break;
            }
            const double number = std::strtod(c.value.c_str(), &stop);
            if (!c.value.empty() && *stop == '\0') {
                const float stored = dt::Prefs::GetFloat(c.name);
                // The tolerance is 1e-4 of the wanted number, but at least 1e-4: a wanted 0.5
                // accepts about 0.4999 to 0.5001, a wanted 2000 anything within 0.2. An exact
                // comparison would fail for values like 0.1, which differ as float and as double.
                holds = std::abs(stored - number) <= 1e-4 * std::max(1.0, std::abs(number));
                detail = "'" + c.name + "' is " + Format("%g", stored);
                break;
            }
            const std::string stored = dt::Prefs::GetString(c.name);
            holds = stored == c.value;
            detail = "'" + c.name + "' is '" + stored.substr(0, 80) + "'";
            break;
        }
        case Condition::Kind::Text:
            for (const dt::Text* text : dt::GameObject::FindAll<dt::Text>())
                if (text->isActiveAndEnabled() && text->text().find(c.name) != std::string::npos)
                    holds = true;
            detail = holds ? "the text is shown" : "no text shown holds it";
            break;
        case Condition::Kind::TextOf:
            for (const dt::Text* text : dt::GameObject::FindAll<dt::Text>())
                if (text->isActiveAndEnabled() && text->gameObject()->name() == c.name) {
                    // Several texts may share the name: one that contains the value is enough,
                    // while `detail` shows the last one read.
                    holds = holds || text->text().find(c.value) != std::string::npos;
                    detail = "'" + c.name + "' reads '" + text->text().substr(0, 80) + "'";
                }
            if (detail.empty()) detail = "no text named '" + c.name + "' is shown";
            break;
        case Condition::Kind::Shown:
            for (const dt::RectTransform* rect : dt::GameObject::FindAll<dt::RectTransform>())
                if (rect->gameObject()->name() == c.name) holds = true;
            detail = holds ? "'" + c.name + "' is shown" : "'" + c.name + "' is not shown";
            break;
        case Condition::Kind::CityLife: {
            // "all" takes the controllers the scene search returns; any other name is looked up as
            // a single object.
            std::vector<const BaseCityLifeController*> lives;
            if (c.name == "all") {
                for (const BaseCityLifeController* life : dt::GameObject::FindAll<BaseCityLifeController>())
                    lives.push_back(life);
            } else if (const dt::GameObject* object = FindObject(c.name)) {
                if (const auto* life = object->GetComponent<BaseCityLifeController>()) lives.push_back(life);
            }
            // Leaves `holds` false, so "all" is not fulfilled by a scene that has no city life.
            if (lives.empty()) {
                detail = "no city-life controller on '" + c.name + "'";
                break;
            }
            const dt::Camera* camera = dt::Camera::First();
            // Starts true, and one controller out of its limits turns it false for good. The loop
            // still goes on, so that `detail` lists the figures of every controller.
            holds = true;
            for (const BaseCityLifeController* life : lives) {
                const int live = life->EntitysAroundCamera();
                // Stays 0 for a controller without live entities or when there is no camera; the
                // count alone then decides.
                float farthest = 0.0f;
                for (const auto& entry : life->entitys)
                    if (const dt::GameObject* e = entry.entity.get(); e && camera)
                        farthest = std::max(farthest, FlatDistance(e->transform()->position(),
                                                                   camera->transform()->position()));
                holds = holds && static_cast<float>(live) >= c.min && static_cast<float>(live) <= c.max &&
                        farthest <= c.metres;
                detail += (detail.empty() ? "" : ", ") + life->gameObject()->name() + ": " +
                          std::to_string(live) + " live, the farthest " + Format("%.1f", farthest) +
                          " m from the camera";
            }
            break;
        }
        case Condition::Kind::PedestriansDown: {
            int down = 0;
            for (const Civilian* civilian : dt::GameObject::FindAll<Civilian>())
                down += civilian->IsKnockedOut();
            holds = static_cast<float>(down) >= c.min && static_cast<float>(down) <= c.max;
            detail = std::to_string(down) + " pedestrians down";
            break;
        }
        case Condition::Kind::Active: {
            const dt::GameObject* object = FindObject(c.name);
            holds = object && object->activeInHierarchy();
            detail = !object ? "no object named '" + c.name + "'"
                             : "'" + c.name + "' is " + (holds ? "active" : "not active");
            break;
        }
        case Condition::Kind::Toggle: {
            const dt::Toggle* found = nullptr;
            for (const dt::Toggle* toggle : dt::GameObject::FindAll<dt::Toggle>())
                if (toggle->gameObject()->name() == c.name && toggle->isActiveAndEnabled()) found = toggle;
            holds = found && found->isOn() == c.on;
            detail = !found          ? "no toggle named '" + c.name + "' is shown"
                     : found->isOn() ? "'" + c.name + "' is on"
                                     : "'" + c.name + "' is off";
            break;
        }
        case Condition::Kind::Near: {
            dt::Vec3 at;
            if (!PlayerAt(at)) {
                detail = "there is no player";
                break;
            }
            // Flat distance, so a place on another level above or below the player counts as near.
            const float distance = FlatDistance(at, Where(c.place));
            holds = distance <= c.max;
            detail = Format("the player is %.1f m away", distance);
            break;
        }
        case Condition::Kind::Scene: {
            const dt::Scene* scene = dt::Engine::Instance().activeScene();
            const std::string name = scene ? scene->name() : "";
            holds = name == c.name;
            detail = "the scene is '" + name + "'";
            break;
        }
        case Condition::Kind::ShowroomTurned: {
            const std::optional<float> yaw = view_.ShowroomYaw();
            if (!yaw) {
                detail = "there is no showroom";
                break;
            }
            // The first check records the yaw and so measures a turn of 0; later ones measure from
            // there. Recorded at 30, a yaw of 75 gives 45 degrees, and turning back lowers the
            // figure again. OnFrame forgets the record when a scene loads.
            if (!showroomYawStart_) showroomYawStart_ = *yaw;
            const float turned = std::fabs(*yaw - *showroomYawStart_);
            holds = turned >= c.min;
            detail = Format("the showroom turned %.1f degrees", turned);
            break;
        }
        case Condition::Kind::PlayerCar: {
            const std::string id = view_.PlayerCarId();
            holds = id == c.name;
            detail = "the player's car is '" + id.substr(0, 80) + "'";
            break;
        }
        case Condition::Kind::Money: {
            const std::optional<std::int32_t> money = view_.Money();
            if (!money) {
                detail = "the scene keeps no money";
                break;
            }
            holds = *money >= c.moneyMin && *money <= c.moneyMax;
            detail = "the money is " + std::to_string(*money);
            break;
        }
        case Condition::Kind::Race: {
            const BaseRace* race = ActiveRace();
            // With no race found the stage reads "disabled", so waiting for that word succeeds
            // once every race is idle.
            const std::string stage = race ? StageName(race->CurrentStage) : "disabled";
            holds = stage == c.name;
            detail = race ? "the race '" + race->missionID + "' is " + stage : "no race runs";
            break;
        }
        case Condition::Kind::RaceOrdered: {
            const BaseRace* race = ActiveRace();
            // The order is judged only while the race is being driven. Before and after, the
            // condition does not hold, whatever the leaderboard says.
            if (!race || race->CurrentStage != Mission::Stage::PLAYING || race->leaderboard().empty()) {
                detail = "no race is being driven";
                break;
            }
            holds = true;
            std::string distances;
            const auto& order = race->leaderboard();
            for (std::size_t i = 0; i < order.size(); ++i) {
                // A racer that no longer exists counts as 0 m and is not used to judge the one
                // after it. With the slack of 15 m, distances of 500 then 512 still pass, while
                // 500 then 520 count as out of order.
                const float d = order[i].get() ? order[i]->GetTotalPassedDistance() : 0.0f;
                distances += Format(i ? " %.0f" : "%.0f", d);
                // The order is sorted six times a second: allow what a car gains meanwhile.
                if (i > 0 && order[i - 1].get() &&
                    d > order[i - 1]->GetTotalPassedDistance() + kRaceSortSlack)
                    holds = false;
            }
            detail = "the leaderboard's distances are " + distances;
            break;
        }
        case Condition::Kind::RacePaidOnce: {
            // Goes through all races and counts those that have paid, so a second race paying by
            // mistake shows up as well as one race paying twice.
            const BaseRace* paid = nullptr;
            int races = 0;
            for (const BaseRace* race : dt::GameObject::FindAll<BaseRace>(true))
                if (race->rewardsPaid > 0) {
                    paid = race;
                    ++races;
                }
            const std::optional<std::int32_t> money = view_.Money();
            if (!paid || !money) {
                detail = !money ? "the scene keeps no money" : "no race paid";
                break;
            }
            // Exactly one race has paid, once, and the sum equals its current reward. The money is
            // tested with "at least": entered with 1000 and paid 300, the player needs 1300 or
            // more, so money earned on the side does not break the check. A negative moneyAtEnter
            // fails.
            holds = races == 1 && paid->rewardsPaid == 1 && paid->paidReward == paid->CurrentReward() &&
                    paid->moneyAtEnter >= 0 && *money >= paid->moneyAtEnter + paid->paidReward;
            detail = std::to_string(races) + " race(s) paid; '" + paid->missionID + "' paid " +
                     std::to_string(paid->rewardsPaid) + " time(s) " + std::to_string(paid->paidReward) +
                     " for place " + std::to_string(paid->PlayerPlace() + 1) + "; money " +
                     std::to_string(*money) + " from " + std::to_string(paid->moneyAtEnter);
            break;
        }
        case Condition::Kind::OwnCarBack: {
            const std::size_t raceCars = dt::GameObject::FindAll<RaceCar>(true).size();
            // Being in some car is not enough: it must not be a race car, it must be active, and
            // no race car may be left in the scene.
            holds = view_.InCar() && car && !car->gameObject()->GetComponent<RaceCar>() && raceCars == 0 &&
                    car->gameObject()->activeInHierarchy();
            detail = !view_.InCar() ? "the player does not drive"
                     : car && car->gameObject()->GetComponent<RaceCar>()
                         ? "the player drives a race car"
                         : std::to_string(raceCars) + " race car(s) are left";
            break;
        }
        // ---- the traffic and the day
        case Condition::Kind::StreetLights: {
            const Sun* sun = dt::GameObject::FindFirst<Sun>();
            if (!sun) {
                detail = "the scene has no sun";
                break;
            }
            // The street lamps are the point lights on the lamp heads.
            int lamps = 0, lit = 0;
            // rfind with position 0 tests for a prefix. Point lights with other names, and lamps
            // of other light types, are not counted.
            for (const dt::Light* light : dt::GameObject::FindAll<dt::Light>(true))
                if (light->type == dt::LightType::Point &&
                    light->gameObject()->name().rfind("Lamp ", 0) == 0) {
                    ++lamps;
                    lit += light->enabled();
                }
            int flares = 0, shining = 0;
            for (const StreetLightFlare* flare : dt::GameObject::FindAll<StreetLightFlare>(true)) {
                ++flares;
                shining += flare->gameObject()->activeSelf();
            }
            // The sun's switch, the lamps and the flares all have to agree. With 40 lamps wanted
            // on, 40 must be lit and 40 flares must exist and be on, so 39 lit fails; wanted off,
            // both counts must be 0. At least one lamp is required, or a scene without lamps would
            // pass.
            holds = sun->IsLightsEnabled() == c.on && lamps > 0 && lit == (c.on ? lamps : 0) &&
                    flares == lamps && shining == (c.on ? flares : 0);
            detail = std::string("the sun has the lights ") + (sun->IsLightsEnabled() ? "on" : "off") + ", " +
                     std::to_string(lit) + " of " + std::to_string(lamps) + " street lamps lit, " +
                     std::to_string(shining) + " of " + std::to_string(flares) + " flares switched on" +
                     Format(", daylight %.2f", sun->daylightFactor());
            break;
        }
        case Condition::Kind::TrafficDestroyed: {
            int destroyed = 0;
            for (const TrafficCar* traffic : dt::GameObject::FindAll<TrafficCar>())
                destroyed += traffic->IsCarDestroyed();
            holds = static_cast<float>(destroyed) >= c.min && static_cast<float>(destroyed) <= c.max;
            detail = std::to_string(destroyed) + " traffic cars destroyed";
            break;
        }
        case Condition::Kind::Fuel: {
            const Gasoline* tank = car ? car->gameObject()->GetComponent<Gasoline>() : nullptr;
            if (!tank) {
                detail = car ? "the current car has no tank" : "there is no current car";
                break;
            }
            holds = tank->gasoline >= c.min && tank->gasoline <= c.max;
            detail = Format("the tank holds %.4f", tank->gasoline);
            break;
        }
        case Condition::Kind::MapZoom:
        case Condition::Kind::MapOffset: {
            // Maps of other types are passed over, as are those not active; if several qualify,
            // the last one found is used.
            const InteractiveMap* shown = nullptr;
            for (const InteractiveMap* map : dt::GameObject::FindAll<InteractiveMap>())
                if (map->type == InteractiveMap::MapType::STATIC && map->isActiveAndEnabled()) shown = map;
            if (!shown) {
                detail = "no map is open";
                break;
            }
            // The pan is measured by its length, whatever its direction: an offset of (30, 40)
            // reads as 50.
            const float value =
                c.kind == Condition::Kind::MapZoom ? shown->ZoomFactor() : glm::length(shown->offset);
            holds = value >= c.min && value <= c.max;
            detail = Format(
                c.kind == Condition::Kind::MapZoom ? "the map's zoom is %.3f" : "the map is panned by %.1f",
                value);
            break;
        }
        case Condition::Kind::Analytics: {
            // The wanted events in their order, others allowed between them.
            std::ifstream in(dt::Analytics::FilePath());
            // `next` points at the wanted event still being looked for, and each line of the file
            // can advance it by one. Wanted a, b is found in a, x, b but not in b, a, where it
            // stops after a. The file is read from its beginning at each check.
            std::size_t next = 0;
            std::string found;
            for (std::string line; std::getline(in, line);) {
                // Exceptions are switched off by the last argument. A line that is not valid JSON,
                // such as one only half written, comes back as a discarded value, fails is_object
                // and is skipped.
                const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
                if (!event.is_object() || !event.contains("event") || !event["event"].is_string()) continue;
                const std::string name = event["event"].get<std::string>();
                // Limits the message only: after about 300 characters names are no longer added,
                // but matching goes on.
                if (found.size() < 300) found += (found.empty() ? "" : ", ") + name;
                if (next < c.events.size() && name == c.events[next]) ++next;
            }
            holds = next == c.events.size();
            detail = "the analytics file holds " + (found.empty() ? std::string("no events") : found);
            break;
        }
    }
    // The one exit for every kind, so the negation applies uniformly, including to cases that
    // broke off early.
    return holds != c.negate;
}

// ---------------------------------------------------------------- reports

std::string ScenarioRunner::StatusLine() const {
    const dt::VehicleController* car = view_.Car();
    const Gasoline* tank = car ? car->gameObject()->GetComponent<Gasoline>() : nullptr;
    const Odometer* odometer = car ? car->gameObject()->GetComponent<Odometer>() : nullptr;
    // While a step is running this becomes its script line and verb; otherwise it is one word for
    // the state of the play.
    std::string step = passed() ? "done" : failed() ? "failed" : "start";
    if (running() && index_ < script.steps.size())
        step = std::to_string(script.steps[index_].line) + ":" + VerbName(script.steps[index_].verb);
    char line[200];
    // A missing tank, odometer or car shows as 0. The step has to stay the last field and keep its
    // "step=" label, because Summary cuts the line there.
    std::snprintf(line, sizeof line, "t=%llds in_car=%d speed=%.1f km/h fuel=%.4f odometer=%.3f km step=%s",
                  static_cast<long long>(std::llround(dt::Time::time())), view_.InCar() ? 1 : 0,
                  car ? car->speed() : 0.0f, tank ? tank->gasoline : 0.0f,
                  odometer ? odometer->PassedDistance : 0.0f, step.c_str());
    return line;
}

std::string ScenarioRunner::Summary() const {
    char counts[256];
    // index_ counts from 0, so a failure at the fourth step reports 3 steps, those completed.
    // After a pass the full number of steps is shown.
    std::snprintf(
        counts, sizeof counts,
        "steps=%zu/%zu started_in_car=%d entered=%d exited=%d taps=%d driven_km=%.3f road_points=%d "
        "max_speed=%.1f km/h",
        passed() ? script.steps.size() : index_, script.steps.size(), startedInCar_ ? 1 : 0, enters_, exits_,
        taps_, drivenKilometres(), roadPointsPassed(), maxSpeed_);
    if (passed()) return std::string("scenario: passed ") + counts;
    if (failed()) return "scenario: FAILED " + failure_ + " (" + counts + ")";
    // Keeps only the end of the status line, from "step=" on; the figures before it would repeat
    // the counts or add nothing to them.
    return std::string("scenario: not finished at ") + StatusLine().substr(StatusLine().rfind("step=")) +
           " (" + counts + ")";
}

// Has no end of its own: it goes on after the play has passed or failed. It waits before the first
// report, so that one comes about a second after the start. Lines go to `report` if it is set,
// otherwise to the log.
dt::Routine ScenarioRunner::ReportEverySecond() {
    for (;;) {
        co_await dt::WaitSeconds(1.0f);
        const std::string line = StatusLine();
        if (report)
            report(line);
        else
            dt::Log::Info(line);
    }
}

// ---------------------------------------------------------------- playing

void ScenarioRunner::OnStart() {
    // A scenario may go from scene to scene (the menu to the city and back, a
    // surrender's or a restart's reload): that is part of the play, not its end.
    dt::GameObject::MakePersistent(gameObject());
    // Stays in place across scenes and is taken back in OnDestroy.
    clock_.Install();
    sinceSceneLoad_ = dt::Time::timeSinceSceneLoad();
    view_.Find();
    FindRoads();
    // Both flags start alike, so a player who already sits in the car is not counted as having
    // entered it.
    startedInCar_ = wasInCar_ = view_.InCar();
    // Remembered as the start place of the script, and as the fallback in Where for objects,
    // pedestrians and traffic cars that are not found.
    PlayerAt(start_);
    if (const dt::VehicleController* car = view_.Car())
        if (const Odometer* odometer = car->gameObject()->GetComponent<Odometer>())
            startOdometer_ = odometer->PassedDistance;
    StartRoutine(ReportEverySecond());
    // One KeepTutorial step anywhere in the script turns the skipping off for the whole run, even
    // before that step is reached.
    skipsTutorial_ = std::none_of(script.steps.begin(), script.steps.end(),
                                  [](const Step& s) { return s.verb == Verb::KeepTutorial; });
    // Has to come before the checks below: Fail sets the failed state, and setting Running after
    // it would start a script that was just refused.
    state_ = State::Running;
    index_ = 0;
    stepStarted_ = dt::Time::time();
    if (!script.ok()) {
        Fail("the scenario has errors");
        return;
    }
    // Every lot a step names must be in the city.
    for (index_ = 0; index_ < script.steps.size(); ++index_) {
        // The member index_ is itself the loop counter, because Fail takes the line and text of
        // its message from it. It goes back to 0 afterwards, so that the play starts at the first
        // step.
        const Step& step = script.steps[index_];
        // A step can name a lot as its own place or inside its condition; both are checked up
        // front. Otherwise Where would quietly send the player to the world's origin.
        for (const Place* place : {&step.place, &step.condition.place})
            if (place->kind == Place::Kind::Lot && !view_.LotCentre(place->name)) {
                Fail("the city has no lot '" + place->name + "'");
                return;
            }
    }
    index_ = 0;
}

// Without this, fingers and keys that were down would stay down in dt::Input, with nobody left to
// lift them.
void ScenarioRunner::OnDisable() {
    hands_.ReleaseAll();
}

void ScenarioRunner::OnDestroy() {
    clock_.Uninstall();
}

// Seconds since OnFrame moved on to the current step. Frames spent on skipping the tutorial count
// too, since stepStarted_ is not moved for them.
double ScenarioRunner::Elapsed() const {
    return dt::Time::time() - stepStarted_;
}

bool ScenarioRunner::TimedOut(const Step& step) const {
    return Elapsed() > step.limit;
}

// Ends the play and returns Tick::Failed, so a verb can fail with a single return statement. The
// step is named while index_ points at one. With the state changed, running() turns false and
// OnFrame does nothing further.
ScenarioRunner::Tick ScenarioRunner::Fail(std::string why) {
    if (index_ < script.steps.size()) {
        const Step& step = script.steps[index_];
        failure_ = "at line " + std::to_string(step.line) + " (" + step.text + "): " + why;
    } else {
        failure_ = why;
    }
    dt::Log::Warning("Scenario: " + failure_);
    state_ = State::Failed;
    hands_.ReleaseAll();
    return Tick::Failed;
}

// Each frame first takes note of a scene change and of the player getting in or out, then gives
// the tutorial's Skip button its turn, and only then plays steps. Several steps may run in one
// frame; the loop stops at one that needs more time, after one that sent input, or at the end of
// the script.
void ScenarioRunner::OnFrame() {
    if (!running()) return;
    // The time since the load grows from frame to frame, so a smaller value than last time means a
    // new scene: 35.2 a frame ago and 0.02 now.
    if (dt::Time::timeSinceSceneLoad() < sinceSceneLoad_) {
        // A new scene: its player, car and streets (the old ones are gone).
        view_.Find();
        const CityLayoutHolder* city = dt::GameObject::FindFirst<CityLayoutHolder>();
        // Must come before the next line, which replaces the route and its count.
        roadPoints_ += route_.passed();
        route_ = RoadRoute(city ? &city->layout : nullptr);
        // Taken from the new scene before the comparison below, so that starting there in another
        // state is not counted as getting in or out.
        wasInCar_ = view_.InCar();
        showroomYawStart_.reset();
    }
    sinceSceneLoad_ = dt::Time::timeSinceSceneLoad();
    const bool inCar = view_.InCar();
    if (inCar && !wasInCar_) ++enters_;
    if (!inCar && wasInCar_) ++exits_;
    wasInCar_ = inCar;
    if (const dt::VehicleController* car = view_.Car(); car && inCar)
        maxSpeed_ = std::max(maxSpeed_, car->speed());

    // A frame used by the skip plays no step, because both tap with the same finger.
    if (SkipTutorial()) return;
    // Compared after each step, to notice whether it sent any input.
    const int injectedBefore = hands_.injections();
    for (int ran = 0; running(); ++ran) {
        if (index_ >= script.steps.size()) {
            state_ = State::Passed;
            return;
        }
        // Steps that finish at once, joined by a Goto into a loop, would otherwise keep this frame
        // from ever ending.
        if (ran >= kMaxStepsPerFrame) {
            Fail("more than " + std::to_string(kMaxStepsPerFrame) +
                 " steps in one frame: a loop that never waits");
            return;
        }
        const Step& step = script.steps[index_];
        const std::size_t before = index_;
        const Tick tick = Run(step);
        // Running and Failed both leave here; a running step is called again next frame with its
        // progress kept.
        if (tick != Tick::Done) return;
        // A Goto has already set index_ to its target, so only a step that left it alone advances
        // it.
        if (index_ == before) ++index_;
        stepStarted_ = dt::Time::time();
        // Each verb relies on finding both at 0 on its first frame. until_ is not reset, so a verb
        // has to set it before reading it.
        phase_ = 0;
        frames_ = 0;
        // Injected events arrive at the start of the next frame. A following step run now would
        // check a game that has not yet seen them.
        if (hands_.injections() != injectedBefore) return;
    }
}

// Tap shared by three verbs. They look the control up in phase 0 only and pass null later, since
// the tap itself may hide the control. With the finger down in frame 10, it lifts in 11, the step
// rests in 12 and is done in 13.
ScenarioRunner::Tick ScenarioRunner::TapAt(const Step& step, dt::RectTransform* rect,
                                           const std::string& why) {
    // Down in one frame, up in the next, then two frames for the press to
    // reach the interface and its listeners before the next step looks.
    switch (phase_) {
        case 0:
            // While the control cannot be reached the step keeps looking, and `why` becomes the
            // failure once its time is up.
            if (!rect) return TimedOut(step) ? Fail(why) : Tick::Running;
            hands_.TapDown(WindowPoint(rect->screenRect().center()));
            ++taps_;
            phase_ = 1;
            return Tick::Running;
        case 1:
            hands_.TapUp();
            phase_ = 2;
            return Tick::Running;
        case 2:
            phase_ = 3;
            return Tick::Running;
        default:
            return Tick::Done;
    }
}

// Keys know only down and up, so any gas or brake above 0 holds the key, and a share is reached by
// holding and letting go over several frames. For steering, the car's own value is compared with
// the wish: at a wish of 0.5, a steering of 0.3 holds right, 0.48 holds neither and 0.6 holds
// left.
void ScenarioRunner::DriveByKeys(const dt::VehicleInput& wish) {
    const dt::VehicleKeys& keys = dt::VehicleSettings::Instance().keys;
    const dt::VehicleController* car = view_.Car();
    const float steer = car ? car->input().steer : 0.0f;
    hands_.SetKey(keys.throttle, wish.gas > 0.0f);
    hands_.SetKey(keys.brake, wish.brake > 0.0f);
    hands_.SetKey(keys.handbrake, wish.handbrake > 0.0f);
    // The keys swing the steering at their own pace: held while it is short of the wish.
    hands_.SetKey(keys.steerRight, wish.steer > steer + kSteerBand || (wish.steer > 0.9f && steer > 0.0f));
    // The second half keeps the key held near full lock: with a wish of -1 and the steering at
    // -0.97 the difference is inside the band, yet the wheels should stay over.
    hands_.SetKey(keys.steerLeft, wish.steer < steer - kSteerBand || (wish.steer < -0.9f && steer < 0.0f));
}

// The handbrake key is deliberately not in the list and keeps the state it has.
void ScenarioRunner::LetGoOfDriving() {
    const dt::VehicleKeys& keys = dt::VehicleSettings::Instance().keys;
    for (const dt::Key key : {keys.throttle, keys.brake, keys.steerLeft, keys.steerRight})
        hands_.SetKey(key, false);
}

// Does one frame's work on a step: Done moves on to the next, Running asks to be called again,
// Failed ends the play. Locals are lost between frames, so a longer step keeps its progress in
// members. Drags, walks and drives lift what they hold before they return Done, since the next
// step will not do it for them; Hold, HoldKey, Steer and Stop leave theirs down.
ScenarioRunner::Tick ScenarioRunner::Run(const Step& step) {
    std::string detail;
    switch (step.verb) {
        case Verb::Wait:
            // With a condition, the wait is also a test: it must hold in every frame until the
            // time is over, and the first frame in which it does not fails the step.
            if (step.hasCondition && !Holds(step.condition, detail))
                return Fail("stopped holding after " + Format("%.2f", Elapsed()) + " s: " + detail);
            return Elapsed() >= step.seconds ? Tick::Done : Tick::Running;

        case Verb::WaitUntil:
            // Looked at before the time limit, so a condition that comes true in the very last
            // frame still counts.
            if (Holds(step.condition, detail)) return Tick::Done;
            return TimedOut(step) ? Fail("not within " + Format("%g", step.limit) + " s: " + detail)
                                  : Tick::Running;

        case Verb::Expect:
            // Judged once, with no time allowed; a state that needs time to settle needs a
            // WaitUntil before it.
            return Holds(step.condition, detail) ? Tick::Done : Fail(detail);

        case Verb::Tap: {
            std::string why;
            dt::RectTransform* rect = phase_ == 0 ? Tappable(step.name, why) : nullptr;
            return TapAt(step, rect, why);
        }
        case Verb::TapThumb: {
            std::string why;
            dt::RectTransform* rect = phase_ == 0 ? TappableThumb(step.part, why) : nullptr;
            return TapAt(step, rect, why);
        }
        case Verb::TapWorldThumb: {
            std::string why;
            dt::RectTransform* rect = phase_ == 0 ? TappableWorldThumb(step.name, why) : nullptr;
            return TapAt(step, rect, why);
        }
        case Verb::Hold: {
            std::string why;
            // Waits until the control can be reached. The finger stays down after the step, filed
            // under this name, until a Release step gives the same name or ReleaseAll comes.
            dt::RectTransform* rect = Tappable(step.name, why);
            if (!rect) return TimedOut(step) ? Fail(why) : Tick::Running;
            if (!hands_.HoldAt(step.name, WindowPoint(rect->screenRect().center())))
                return Fail("every finger holds something already");
            return Tick::Done;
        }
        case Verb::Release:
            return hands_.ReleaseAt(step.name) ? Tick::Done : Fail("no finger holds '" + step.name + "'");

        case Verb::HoldKey:
            hands_.KeyDown(step.key);
            return Tick::Done;
        case Verb::ReleaseKey:
            hands_.KeyUp(step.key);
            return Tick::Done;
        case Verb::PressKey:
            hands_.PressKey(step.key);
            return Tick::Done;

        case Verb::Steer: {
            // The sign picks the key, and 0 lets go of both. The key stays held after the step.
            const dt::VehicleKeys& keys = dt::VehicleSettings::Instance().keys;
            hands_.SetKey(keys.steerLeft, step.steer < 0);
            hands_.SetKey(keys.steerRight, step.steer > 0);
            return Tick::Done;
        }
        case Verb::Drag:
            // For a drag of 3 frames the first call puts the finger down, the next three move it
            // and the fifth lifts it. phase_ marks that the finger is down, so that first call is
            // not counted among the moves.
            if (frames_ >= step.frames) {
                hands_.DragView(Screen(), dt::Vec2(0.0f));
                return Tick::Done;
            }
            // The first frame puts the finger down; the moves follow.
            hands_.DragView(Screen(), step.drag);
            if (phase_ == 0) {
                phase_ = 1;
                return Tick::Running;
            }
            ++frames_;
            return Tick::Running;

        case Verb::Face: {
            const dt::GameObject* walker = view_.Walker();
            if (!walker || view_.InCar()) return Fail("turning the view needs the player on foot");
            const dt::Transform* t = walker->transform();
            // Positive when the place is to the right, which also is the direction the finger then
            // has to move.
            const float error = DegreesTo(t->forward(), t->right(), Where(step.place) - t->position());
            if (std::abs(error) < kFacingDegrees) {
                hands_.DragView(Screen(), dt::Vec2(0.0f));
                return Tick::Done;
            }
            if (TimedOut(step)) return Fail("still " + Format("%.0f", error) + " degrees off");
            // The drag slows down near the goal so that the view does not swing past it: 2 pixels
            // for each degree, capped at 24. From 12 degrees on it runs at the cap; at 5 degrees
            // it moves 10 pixels.
            hands_.DragView(Screen(),
                            dt::Vec2(std::clamp(error * 2.0f, -kMaxDragPixels, kMaxDragPixels), 0.0f));
            return Tick::Running;
        }
        case Verb::FaceThumb: {
            const dt::GameObject* walker = view_.Walker();
            if (!walker || view_.InCar()) return Fail("turning the view needs the player on foot");
            InteractiveThumb* thumb = Thumb(step.part);
            auto* rect = thumb ? thumb->thumbObject->GetComponent<dt::RectTransform>() : nullptr;
            const dt::Vec2 screen = Screen();
            // Twice the screen's height stands for "not shown", and the test below at one and a
            // half times tells it from a real position: on a screen 720 high, 1440 against a limit
            // of 1080.
            const dt::Vec2 at = rect ? rect->screenRect().center() : dt::Vec2(0.0f, screen.y * 2.0f);
            if (TimedOut(step)) return Fail("the touch control did not come to the middle of the view");
            if (at.y < screen.y * 1.5f) {
                // By its place on the screen once it shows; screen y grows upwards, a finger's downwards.
                const dt::Vec2 off = at - screen * 0.5f;
                // On a 1280 x 720 screen this accepts a control less than 256 pixels to the side
                // and less than 144 above or below the middle.
                if (std::abs(off.x) < screen.x * kFacedShare && std::abs(off.y) < screen.y * kFacedShare) {
                    hands_.DragView(screen, dt::Vec2(0.0f));
                    return Tick::Done;
                }
                // Moves the finger by 0.3 of the remaining offset, up to 24 pixels a frame, so the
                // cap applies from 80 pixels on. Unlike the turn towards a part that does not show
                // yet, this also tilts the view up or down.
                hands_.DragView(screen, dt::Vec2(std::clamp(off.x * 0.3f, -kMaxDragPixels, kMaxDragPixels),
                                                 std::clamp(-off.y * 0.3f, -kMaxDragPixels, kMaxDragPixels)));
                return Tick::Running;
            }
            // Not shown yet: turn towards the part itself.
            const CarPart* part = view_.CarParts() ? view_.CarParts()->Get(step.part) : nullptr;
            // Without a car or without that part, the view turns towards the car's get-out point
            // instead, or to what Where falls back on.
            const dt::Vec3 target =
                part ? part->transform()->position() : Where(Place{Place::Kind::Car, {}, {}, 0, {}});
            const dt::Transform* t = walker->transform();
            const float error = DegreesTo(t->forward(), t->right(), target - t->position());
            // Turns sideways only. Once the control appears, the branch above takes over and
            // brings it to the middle in both directions.
            hands_.DragView(screen,
                            dt::Vec2(std::clamp(error * 2.0f, -kMaxDragPixels, kMaxDragPixels), 0.0f));
            return Tick::Running;
        }
        case Verb::WalkTo:
        case Verb::WalkFrom: {
            const dt::GameObject* walker = view_.Walker();
            const VirtualJoistick* stick = dt::GameObject::FindFirst<VirtualJoistick>();
            dt::RectTransform* rect = stick ? stick->joistick.get() : nullptr;
            if (!walker || view_.InCar() || !rect)
                return Fail("walking needs the player on foot and the stick");
            const dt::Transform* t = walker->transform();
            dt::Vec3 to = Where(step.place) - t->position();
            const float distance = std::sqrt(FlatDot(to, to));
            const dt::Vec2 centre = WindowPoint(rect->screenRect().center());
            // The two verbs end at opposite sides of a limit: WalkTo closer than 0.5 m, WalkFrom
            // at `metres` or farther.
            const bool there =
                step.verb == Verb::WalkTo ? distance < kArrivedDistance : distance >= step.metres;
            if (there) {
                // The stick has to be lifted, or the player would go on walking during the next
                // steps.
                hands_.HoldStick(centre, 0.0f, dt::Vec2(0.0f));
                return Tick::Done;
            }
            if (TimedOut(step)) return Fail(Format("still %.1f m away", distance));
            // Away: straight from the place (the view's way when standing on it).
            if (step.verb == Verb::WalkFrom) to = distance > 0.01f ? -to : t->forward();
            // The direction is expressed in the walker's own axes, as the stick reads it. With a
            // stick 200 pixels wide the finger may go 60 from the centre; a place 3 m to the right
            // and 4 m ahead puts it 36 right and 48 up.
            hands_.HoldStick(centre, rect->screenRect().width * 0.3f,
                             dt::Vec2(FlatDot(to, t->right()), FlatDot(to, t->forward())));
            return Tick::Running;
        }
        case Verb::DriveThrough: {
            // Made for passing through a place, not for stopping there: within 5 m the keys are
            // let go and the car rolls on. It heads straight for the place without using the
            // roads.
            dt::VehicleController* car = view_.Car();
            if (!car || !view_.InCar()) return Fail("driving needs the player in the car");
            const dt::Transform* t = car->transform();
            const dt::Vec3 target = Where(step.place);
            const float distance = FlatDistance(t->position(), target);
            if (distance <= kThroughDistance) {
                LetGoOfDriving();
                return Tick::Done;
            }
            if (TimedOut(step)) return Fail(Format("still %.0f m from the place", distance));
            const dt::Vec3 to = target - t->position();
            const float angle = std::atan2(FlatDot(to, t->right()), FlatDot(to, t->forward()));
            const double now = dt::Time::time();
            // In phase 1 until_ is a deadline that moves 2 s ahead in each frame the car goes
            // faster than 2 km/h. Once it has stayed slower that long, the deadline is reached and
            // phase 2, backing up, begins, with until_ now its latest end.
            if (phase_ == 0 || car->speed() > kThroughStuckSpeed) {
                phase_ = 1;
                until_ = now + kThroughStuckSeconds;  // stuck from then on: back up
            }
            if (phase_ == 1 && now >= until_) {
                phase_ = 2;
                until_ = now + kThroughBackUpSeconds;
            }
            if (phase_ == 2) {
                // Backing out of what holds the car, the wheels turned the other way.
                if (now >= until_) {
                    phase_ = 1;
                    until_ = now + kThroughStuckSeconds;
                }
                dt::VehicleInput back;
                // The brake key does the reversing: the automatic gearbox takes it as a wish to go
                // backwards once the car is at rest.
                back.brake = 1.0f;
                // In reverse the nose swings against the way the wheels are turned, so steering
                // away from the place brings the nose round to it.
                back.steer = angle > 0.0f ? -1.0f : 1.0f;
                DriveByKeys(back);
                return Tick::Running;
            }
            // Straight at the place by the keys, slower the sharper the turn.
            const float goal = std::abs(angle) > 0.5f ? kThroughTurnSpeed : kThroughSpeed;
            dt::VehicleInput wish;
            // Full steering from 0.5 radians on, about 29 degrees, the same angle above which the
            // goal speed drops from 28 to 12 km/h. At 0.25 radians the wish is half steering at
            // full goal speed.
            wish.steer = std::clamp(angle / 0.5f, -1.0f, 1.0f);
            // Between the goal and 4 km/h above it neither pedal is held, so the car coasts
            // instead of switching between gas and brake: with a goal of 12, gas below 12 and
            // brake above 16.
            wish.gas = car->speed() < goal ? 1.0f : 0.0f;
            wish.brake = car->speed() > goal + 4.0f ? 1.0f : 0.0f;
            DriveByKeys(wish);
            return Tick::Running;
        }
        case Verb::DriveTo:
        case Verb::DriveRoads: {
            dt::VehicleController* car = view_.Car();
            if (!car || !view_.InCar()) return Fail("driving needs the player in the car");
            const dt::Transform* t = car->transform();
            // Planning is done once, in the step's first frame. Later frames follow the route made
            // here.
            if (phase_ == 0) {
                FindRoads();  // the scene's own: it may have been loaded again
                if (step.place.kind == Place::Kind::Lot && !LotKnown(step.place.name))
                    return Fail("the city has no lot " + step.place.name);
                if (!route_.Start(t->position(), t->forward())) return Fail("the scene has no road points");
                if (step.verb == Verb::DriveTo && !route_.PlanTo(Where(step.place)))
                    return Fail("no road leads there from here");
                // For DriveRoads: a `leaving` drive ends step.seconds before runSeconds, but lasts
                // at least 5 s. With runSeconds 120, 30 to leave and the time at 20 it ends at 90;
                // started at 88 it ends at 93. Otherwise the step's seconds count from now.
                // DriveTo does not read until_.
                until_ = step.leaving
                             ? std::max(dt::Time::time() + kMinimumDriveSeconds, runSeconds - step.seconds)
                             : dt::Time::time() + step.seconds;
                phase_ = 1;
            }
            // Comes before the test for the end, so that arrival is judged by where the car is in
            // this frame.
            route_.Advance(t->position(), dt::Random::Shared());
            // A drive_to ... until ends early once its condition holds (a police stop on the way).
            const bool over = step.verb == Verb::DriveTo
                                  ? route_.arrived() || (step.hasCondition && Holds(step.condition, detail))
                                  : dt::Time::time() >= until_;
            // The points passed go into the run's total here, because the next drive builds a new
            // route.
            if (over) {
                LetGoOfDriving();
                roadPoints_ += route_.passed();
                route_.Start(t->position(), t->forward());
                return Tick::Done;
            }
            // Only DriveTo can run out of time; DriveRoads ends by until_ and so has no separate
            // limit.
            if (step.verb == Verb::DriveTo && TimedOut(step))
                return Fail(
                    Format("still %.0f m from the place", FlatDistance(t->position(), route_.destination())));
            // The route works out the wished steering and pedals from the car's pose, speed and
            // steering lock, and DriveByKeys turns them into held keys.
            DriveByKeys(
                route_.Drive(t->position(), t->forward(), t->right(), car->speed(), SteeringLock(*car)));
            return Tick::Running;
        }
        case Verb::DriveAt: {
            dt::VehicleController* car = view_.Car();
            if (!car || !view_.InCar()) return Fail("driving needs the player in the car");
            const dt::Transform* t = car->transform();
            dt::Vec3 target = Where(step.place);
            // Asked directly rather than relying on Where, which falls back to the start position
            // when nobody is found; the car would then drive there. Until someone is up, the keys
            // are let go and the step waits. Traffic cars below are treated the same way.
            if (step.place.kind == Place::Kind::Pedestrian && !NearestPedestrian(target)) {
                LetGoOfDriving();
                return TimedOut(step) ? Fail("there is no pedestrian up") : Tick::Running;
            }
            if (step.place.kind == Place::Kind::TrafficCar && !NearestTrafficCar(target)) {
                LetGoOfDriving();
                return TimedOut(step) ? Fail("there is no traffic car driving") : Tick::Running;
            }
            const float distance = FlatDistance(t->position(), target);
            std::string met;
            // Either getting within 2 m or the step's condition ends the drive, so a hit can end
            // it before the car's centre is that close.
            if (distance < kDriveAtArrived || (step.hasCondition && Holds(step.condition, met))) {
                LetGoOfDriving();
                return Tick::Done;
            }
            if (TimedOut(step)) {
                LetGoOfDriving();
                return Fail(Format("still %.1f m from it", distance) + " (the car at " +
                            Format("%.1f", t->position().x) + " " + Format("%.1f", t->position().z) +
                            ", it at " + Format("%.1f", target.x) + " " + Format("%.1f", target.z) + ")");
            }
            // Straight at it by the keys, at a town's crawl; stuck against
            // something (phase 1 counts since when), it backs off, turning the
            // other way, for a while (phase 2) and tries again.
            const float steer =
                std::clamp(DegreesTo(t->forward(), t->right(), target - t->position()) / 30.0f, -1.0f, 1.0f);
            dt::VehicleInput wish;
            const double now = dt::Time::time();
            // While backing off, the state changes below are not reached, so moving in reverse
            // does not end phase 2 early.
            if (phase_ == 2 && now < until_) {
                wish.brake = 1.0f;
                wish.steer = -steer;
                DriveByKeys(wish);
                return Tick::Running;
            }
            // Moving, or the end of backing off, goes back to phase 0. The first slow frame starts
            // phase 1 and its timer, and staying slow until that runs out starts phase 2. Slow
            // from second 10 on, the car backs off from 12 to 14 and then tries again.
            if (phase_ == 2 || car->speed() > kStuckKmh) {
                phase_ = 0;
            } else if (phase_ == 0) {
                phase_ = 1;
                until_ = now + kStuckSeconds;
            } else if (now >= until_) {
                phase_ = 2;
                until_ = now + kBackOffSeconds;
            }
            // The steering is the angle to the target divided by 30 degrees: 15 degrees off gives
            // half, 30 or more gives full.
            wish.steer = steer;
            wish.gas = car->speed() < (step.kmh > 0.0f ? step.kmh : kDriveAtKmh) ? 1.0f : 0.0f;
            DriveByKeys(wish);
            return Tick::Running;
        }
        case Verb::Stop: {
            const dt::VehicleController* car = view_.Car();
            if (!car || !view_.InCar()) return Fail("stopping needs the player in the car");
            const dt::VehicleKeys& keys = dt::VehicleSettings::Instance().keys;
            for (const dt::Key key : {keys.throttle, keys.steerLeft, keys.steerRight})
                hands_.SetKey(key, false);
            // The brakes while it moves, then only the handbrake: the automatic
            // gearbox takes a held brake at rest as a wish to reverse.
            hands_.SetKey(keys.brake, car->speed() > kBrakeUntilKmh);
            // Stays down when the step ends, so the car keeps standing during the steps that
            // follow.
            hands_.SetKey(keys.handbrake, true);
            if (car->speed() < kStoppedKmh) {
                // Makes sure the brake is up at rest, where holding it would start the car
                // backwards.
                hands_.SetKey(keys.brake, false);
                return Tick::Done;
            }
            return TimedOut(step) ? Fail(Format("still at %.1f km/h", car->speed())) : Tick::Running;
        }
        case Verb::ReleaseAll:
            hands_.ReleaseAll();
            return Tick::Done;
        // Labels only mark where a Goto can lead, and KeepTutorial has had its effect in OnStart
        // already.
        case Verb::Label:
        case Verb::KeepTutorial:
            return Tick::Done;
        case Verb::Goto:
            // The target is an index into the steps. Setting index_ is the whole jump: OnFrame
            // sees that it has changed and does not advance it. If the condition does not hold,
            // play goes on with the next step.
            if (!step.hasCondition || Holds(step.condition, detail)) index_ = step.target;
            return Tick::Done;

        // ---- the run's wall clock
        case Verb::AdvanceClock:
            clock_.Advance(step.seconds);
            return Tick::Done;
        // --- typing
        case Verb::Type:
            return TypeText(step);
    }
    return Tick::Done;
}

// ---------------------------------------------------------------- the first-run tutorial

bool ScenarioRunner::SkipTutorial() {
    // The tutorial starts with its scene: its button is looked for in a scene's first seconds only.
    constexpr double kLookSeconds = 2.0;
    // Returns true in a frame it has used up, and OnFrame then plays no step. The tap takes three
    // frames, counted by skipPhase_: finger down, finger up, rest.
    if (!skipsTutorial_) return false;
    switch (skipPhase_) {
        case 0: {
            // Begins only between the phases of a step. A step in the middle of a tap has the same
            // finger down, and TapDown would ignore a second one. Once begun, the tap is finished
            // even if the look time runs out meanwhile.
            if (phase_ != 0 || dt::Time::timeSinceSceneLoad() > kLookSeconds) return false;
            std::string why;
            dt::RectTransform* skip = Tappable("Skip tutorial", why);
            if (!skip) return false;
            dt::Log::Info("scenario: the tutorial skipped by its Skip button");
            // Not added to taps_, so the summary counts the script's own taps.
            hands_.TapDown(WindowPoint(skip->screenRect().center()));
            skipPhase_ = 1;
            return true;
        }
        case 1:
            hands_.TapUp();
            skipPhase_ = 2;
            return true;
        default:
            // Ready for the next scene, which may show the tutorial again. This frame of rest lets
            // the button's effect arrive before steps continue.
            skipPhase_ = 0;
            return true;
    }
}

// --- typing: one character a frame into the focused input field, as keys
// pressed one by one (frames_ counts the bytes typed so far).
ScenarioRunner::Tick ScenarioRunner::TypeText(const Step& step) {
    // Checked for every character, not just the first: if the field loses its focus halfway,
    // typing pauses and goes on once a field has it again, or fails when the time is up.
    if (!dt::UiSystem::Instance().focusedInputField())
        return TimedOut(step) ? Fail("no input field is focused (tap one first)") : Tick::Running;
    const std::string& text = step.name;
    const auto at = static_cast<std::size_t>(frames_);
    if (at >= text.size()) return Tick::Done;
    // A character's first byte says how many bytes it has.
    const auto lead = static_cast<unsigned char>(text[at]);
    // In UTF-8 the first byte of "a" is 0x61, so 1 byte; "é" starts with 0xC3, 2 bytes; "€" with
    // 0xE2, 3 bytes; an emoji with 0xF0, 4 bytes. Sending whole characters keeps the input field
    // from receiving a broken one.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    hands_.Type(std::string_view(text).substr(at, length));
    // Advances by bytes, not characters: for "éa" it goes from 0 to 2 to 3, and the next call
    // finds the end.
    frames_ += static_cast<int>(length);
    return Tick::Running;
}

}  // namespace scenario

}  // namespace drivetown
