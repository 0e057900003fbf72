/*
 * Turns the car catalogue's JSON into CarState records, decides whether a car is unlocked, and
 * spawns its models. Instance loads the catalogue on demand and keeps it; ParseCatalogue reads
 * each entry through its own FieldReader, so a bad entry costs that car and not the whole list.
 * Unlocks are stored in the preferences under a key made from the car's id, apart from the
 * records, and so outlast a reload. Locally spawned models all pass through one InstantiateModel,
 * which ties the copy to its record and applies the catalogue's torque curve.
 */
#include "vehicle/catalogue/CarSettings.h"

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "ads/AdsManager.h"

#include "core/prefs/HashedKey.h"
#include "core/state/GameState.h"
#include "core/state/GameTimer.h"
#include "localization/BuiltInResources.h"
#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetworkView.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/catalogue/CarStateHolder.h"
#include "vehicle/catalogue/CarTemplates.h"

namespace drivetown {

namespace {

using Json = nlohmann::json;

// The catalogue resource "Cars" ships as data/cars.json (resource names are
// file names, and the file is lower case).
constexpr const char* kResourceName = "cars";

// 3600 seconds of 10,000,000 ticks each, so one tick is 100 nanoseconds.
constexpr double kTicksPerHour = 36'000'000'000.0;

// Reads optional fields of one JSON object into records. The first field of
// the wrong kind is remembered in `problem`; later reads are skipped, so the
// caller checks once at the end.
class FieldReader {
public:
    std::string problem;

    bool ok() const { return problem.empty(); }

    void Text(const Json& object, const char* key, std::string& field) {
        if (const Json* value = Find(object, key)) {
            if (!value->is_string()) return Fail(key, "is not a text");
            field = value->get<std::string>();
        }
    }
    void Bool(const Json& object, const char* key, bool& field) {
        if (const Json* value = Find(object, key)) {
            if (!value->is_boolean()) return Fail(key, "is not true or false");
            field = value->get<bool>();
        }
    }
    void Float(const Json& object, const char* key, float& field) {
        if (const Json* value = Find(object, key)) {
            if (!value->is_number()) return Fail(key, "is not a number");
            const double number = value->get<double>();
            // Checked as a double before narrowing: 1e39 is a valid double but lies beyond the
            // float range, where the cast would be undefined.
            if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
                return Fail(key, "is out of range");
            field = static_cast<float>(number);
        }
    }
    void Int(const Json& object, const char* key, std::int32_t& field) {
        if (const Json* value = Find(object, key)) {
            // The test is on how the number is written: 5 passes, while 5.0 is held as a
            // floating-point value and is refused.
            if (!value->is_number_integer()) return Fail(key, "is not a whole number");
            constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
            // The parser holds non-negative integers as unsigned and negative ones as signed, so
            // each branch needs just one limit: 2147483648 fails the first, -2147483649 the
            // second.
            if (value->is_number_unsigned()
                    ? value->get<std::uint64_t>() > kMax
                    : value->get<std::int64_t>() < std::numeric_limits<std::int32_t>::min())
                return Fail(key, "is out of range");
            field = value->get<std::int32_t>();
        }
    }
    void Lock(const Json& object, const char* key, LockType& field) {
        // Starts from the field's present value, so a missing key writes the same lock type back.
        std::int32_t number = static_cast<std::int32_t>(field);
        Int(object, key, number);
        if (!ok()) return;
        // Checked before the cast, so a number such as 2 never becomes a LockType.
        if (number != 0 && number != 1 && number != 3) return Fail(key, "is not a lock type (0, 1 or 3)");
        field = static_cast<LockType>(number);
    }
    // [r, g, b] or [r, g, b, a].
    void Color(const Json& object, const char* key, dt::Vec4& field) {
        if (const Json* value = Find(object, key)) {
            if (!value->is_array() || (value->size() != 3 && value->size() != 4))
                return Fail(key, "is not a colour of 3 or 4 numbers");
            // Alpha starts at 1, so a colour of three numbers is opaque. The local copy keeps the
            // field untouched when a later component is bad.
            dt::Vec4 color{1.0f};
            for (std::size_t i = 0; i < value->size(); ++i) {
                if (!(*value)[i].is_number()) return Fail(key, "is not a colour of 3 or 4 numbers");
                color[static_cast<int>(i)] = static_cast<float>((*value)[i].get<double>());
            }
            field = color;
        }
    }
    void Vector(const Json& object, const char* key, dt::Vec3& field) {
        if (const Json* value = Find(object, key)) {
            if (!value->is_array() || value->size() != 3) return Fail(key, "is not a vector of 3 numbers");
            // All three numbers are checked before the field is assigned, so a bad one cannot
            // leave a half-written vector.
            for (int i = 0; i < 3; ++i) {
                if (!(*value)[i].is_number()) return Fail(key, "is not a vector of 3 numbers");
                const double number = (*value)[i].get<double>();
                if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
                    return Fail(key, "is out of range");
            }
            field = dt::Vec3((*value)[0].get<float>(), (*value)[1].get<float>(), (*value)[2].get<float>());
        }
    }
    // A list of records, each read by `read(element, record)`.
    template <class T, class F>
    void List(const Json& object, const char* key, std::vector<T>& field, F read) {
        if (const Json* value = Find(object, key)) {
            if (!value->is_array()) return Fail(key, "is not a list");
            // Records are collected aside and replace the field once the whole list has been read.
            // One bad element therefore fails the list, and an empty list clears whatever the
            // field held.
            std::vector<T> records;
            for (const Json& element : *value) {
                if (!element.is_object()) return Fail(key, "holds an element that is not an object");
                T record;
                read(element, record);
                // `read` reports through this same reader, so its failure shows up here and ends
                // the list.
                if (!ok()) return;
                records.push_back(std::move(record));
            }
            field = std::move(records);
        }
    }
    // A nested object, read by `read(element)`.
    template <class F>
    void Object(const Json& object, const char* key, F read) {
        if (const Json* value = Find(object, key)) {
            if (!value->is_object()) return Fail(key, "is not an object");
            // Unlike List, this writes straight into the caller's record, so fields read before a
            // failure stay set. ParseCatalogue copes by dropping the whole car when a problem is
            // reported.
            read(*value);
        }
    }

private:
    // Null means either that the key is absent or that an earlier field failed; in both cases the
    // calling reader leaves its field as it was, which is how defaults survive. A key given as
    // JSON null does count as present and then fails the reader's kind check.
    const Json* Find(const Json& object, const char* key) {
        if (!ok()) return nullptr;
        auto found = object.find(key);
        return found == object.end() ? nullptr : &*found;
    }
    // Keeps the first problem, giving texts such as: field "price" is not a whole number.
    void Fail(const char* key, const char* what) {
        if (ok()) problem = std::string("field \"") + key + "\" " + what;
    }
};

// Reads the fields shared by every tuning option; the readers below call it first and then add
// their own keys.
void ReadBase(FieldReader& r, const Json& j, BaseConfig& c) {
    r.Text(j, "ID", c.ID);
    r.Bool(j, "localized", c.localized);
    r.Text(j, "name", c.name);
    r.Lock(j, "lockType", c.lockType);
    r.Int(j, "price", c.price);
    r.Text(j, "icon", c.icon);
    r.Color(j, "iconColor", c.iconColor);
}

// The limits come in as separate references, so one function serves the glass tint, clearance and
// camber settings.
void ReadRange(FieldReader& r, const Json& j, BaseConfig& c, float& min, float& max) {
    ReadBase(r, j, c);
    r.Float(j, "min", min);
    r.Float(j, "max", max);
}

void ReadTuning(FieldReader& r, const Json& j, TuningConfig& t) {
    // Models are named: the template is looked up in CarTemplates when the option is applied.
    const auto readModel = [&r](const Json& o, ModelConfig& c) {
        ReadBase(r, o, c);
        r.Text(o, "model", c.modelName);
        r.Vector(o, "positionOffset", c.positionOffset);
        r.Vector(o, "rotationOffset", c.rotationOffset);
        r.Float(o, "scale", c.scale);
        r.Bool(o, "colorable", c.colorable);
    };
    // Keys must match the catalogue's spelling, including "chasisColor" and "clirrens". A key that
    // does not match is not an error: the field silently keeps its default.
    r.Bool(j, "chasisColor", t.chassisColor);
    r.Bool(j, "clirrens", t.clearance);
    r.Bool(j, "wheels", t.wheels);
    r.Bool(j, "wheelColor", t.wheelColor);
    r.Bool(j, "engine", t.engine);
    r.Bool(j, "suspension", t.suspension);
    r.Bool(j, "brakes", t.brakes);
    r.Bool(j, "nitro", t.nitro);
    r.Bool(j, "glassTint", t.glassTint);
    r.Bool(j, "number", t.number);
    r.Bool(j, "spoilers", t.spoilers);
    r.Bool(j, "hoods", t.hoods);
    r.Bool(j, "doors", t.doors);
    r.Bool(j, "wheelCamber", t.wheelCamber);
    r.Int(j, "maxRepairCost", t.maxRepairCost);
    r.Object(j, "glassTintConfig", [&](const Json& o) {
        ReadRange(r, o, t.glassTintConfig, t.glassTintConfig.min, t.glassTintConfig.max);
        r.Text(o, "material", t.glassTintConfig.material);
    });
    r.List(j, "chasisColors", t.chassisColors, [&](const Json& o, ChassisColorConfig& c) {
        ReadBase(r, o, c);
        r.Color(o, "color", c.color);
        r.Text(o, "material", c.material);
    });
    r.List(j, "wheelColors", t.wheelColors, [&](const Json& o, ColorConfig& c) {
        ReadBase(r, o, c);
        r.Color(o, "color", c.color);
    });
    // Wheels, spoilers and hoods share readModel, so a key added there is read for all three.
    r.List(j, "wheelConfigs", t.wheelConfigs, readModel);
    r.Object(j, "clirrensConfig", [&](const Json& o) {
        ReadRange(r, o, t.clearanceConfig, t.clearanceConfig.min, t.clearanceConfig.max);
    });
    r.List(j, "engineConfigs", t.engineConfigs, [&](const Json& o, EngineConfig& c) {
        ReadBase(r, o, c);
        r.Int(o, "power", c.power);
        r.Int(o, "maxSpeed", c.maxSpeed);
    });
    r.List(j, "suspensionConfigs", t.suspensionConfigs, [&](const Json& o, SuspensionConfig& c) {
        ReadBase(r, o, c);
        r.Float(o, "front", c.front);
        r.Float(o, "rear", c.rear);
        r.Float(o, "forward", c.forward);
        r.Int(o, "spring", c.spring);
        r.Int(o, "damping", c.damping);
    });
    r.List(j, "brakesConfigs", t.brakesConfigs, [&](const Json& o, BrakesConfig& c) {
        ReadBase(r, o, c);
        r.Int(o, "power", c.power);
    });
    r.List(j, "nitroConfigs", t.nitroConfigs, [&](const Json& o, NitroConfig& c) {
        ReadBase(r, o, c);
        r.Int(o, "power", c.power);
    });
    r.Object(j, "numberConfig", [&](const Json& o) { ReadBase(r, o, t.numberConfig); });
    r.List(j, "spoilersConfig", t.spoilersConfig, readModel);
    r.List(j, "hoodsConfig", t.hoodsConfig, readModel);
    r.Object(j, "wheelCamberConfig", [&](const Json& o) {
        ReadRange(r, o, t.wheelCamberConfig, t.wheelCamberConfig.min, t.wheelCamberConfig.max);
    });
    r.List(j, "doorConfigs", t.doorConfigs, [&](const Json& o, DoorsConfig& c) {
        ReadBase(r, o, c);
        r.Int(o, "partsMask", c.partsMask);
        r.Bool(o, "rotate", c.rotate);
        r.Bool(o, "move", c.move);
        r.Vector(o, "position", c.position);
        r.Vector(o, "rotation", c.rotation);
    });
}

// Fills `car` from one catalogue entry. Missing keys keep CarState's defaults; whether the entry
// is usable is left to the caller, which looks at the reader's problem and at the id.
void ReadCar(FieldReader& r, const Json& j, CarState& car) {
    r.Text(j, "name", car.name);
    r.Bool(j, "localized", car.localized);
    r.Text(j, "icon", car.icon);
    r.Text(j, "localizedId", car.localizedId);
    r.Text(j, "id", car.id);
    r.Float(j, "deliverMinutes", car.deliverMinutes);
    r.Text(j, "gameModel", car.gameModel);
    r.Text(j, "templateName", car.templateName);
    r.Text(j, "garageModel", car.garageModel);
    r.Text(j, "aiModel", car.aiModel);
    r.Lock(j, "lockType", car.lockType);
    r.Int(j, "cost", car.cost);
    r.Bool(j, "unlockByTime", car.unlockByTime);
    r.Float(j, "lockHours", car.lockHours);
    r.Text(j, "steeringWheelSprite", car.steeringWheelSprite);
    r.Text(j, "engineType", car.engineType);
    r.List(j, "torqueCurve", car.torqueCurve, [&](const Json& o, dt::TorquePoint& p) {
        r.Float(o, "rpm", p.rpm);
        r.Float(o, "torque", p.torque);
    });
    // The curve is tried on a throwaway engine, so a bad one rejects the car at load instead of
    // being ignored by ApplyEngine at spawn. An empty curve is allowed and leaves the model's own
    // engine alone.
    if (r.ok() && !car.torqueCurve.empty()) {
        dt::EngineSettings check;
        if (!dt::SetTorqueCurve(check, car.torqueCurve))
            r.problem = "\"torqueCurve\" needs points above 0 rpm with torques of at least 0, not all 0";
    }
    r.Int(j, "enginePower", car.enginePower);
    r.Int(j, "maxSpeed", car.maxSpeed);
    r.Object(j, "tuning", [&](const Json& o) { ReadTuning(r, o, car.tuning); });
}

// The catalogue of `text`, or none with the reason in `error`. Skipped entries
// are logged when `logEntries`.
std::optional<CarSettings> ParseCatalogue(std::string_view text, std::string& error, bool logEntries) {
    // The last argument turns exceptions off: malformed text gives a discarded value, tested next.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    if (!json.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    auto list = json.find("cars");
    if (list == json.end() || !list->is_array()) {
        error = "no \"cars\" list";
        return std::nullopt;
    }
    CarSettings settings;
    // Ids of the cars accepted so far, used to refuse duplicates.
    std::set<std::string, std::less<>> ids;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& element = (*list)[i];
        std::string problem;
        CarState car;
        if (!element.is_object()) {
            problem = "not an object";
        } else {
            // A new reader for each entry, because a reader that has met a problem skips all later
            // reads.
            FieldReader reader;
            ReadCar(reader, element, car);
            problem = reader.problem;
            // The id is needed for the lookup in FindCarById and for the key of the stored unlock.
            if (problem.empty() && car.id.empty()) problem = "no id";
            // The first car with an id wins. Two with the same id would share one stored unlock,
            // and FindCarById could never reach the second.
            if (problem.empty() && ids.count(car.id)) problem = "id \"" + car.id + "\" given before";
        }
        if (!problem.empty()) {
            if (logEntries)
                dt::Log::Warning("CarSettings: car " + std::to_string(i) +
                                 " of the catalogue skipped: " + problem);
            continue;
        }
        // Taken before the move below, which may empty car.id. Skipped entries never get here, so
        // an id used by a rejected entry is still free for a later one.
        ids.insert(car.id);
        settings.cars.push_back(std::move(car));
    }
    // A catalogue returned from here thus holds at least one car.
    if (settings.cars.empty()) {
        error = "no usable car";
        return std::nullopt;
    }
    return settings;
}

// Holds null until a load succeeds. The CarState pointers handed out by Instance's catalogue point
// into this object, so they end with it.
std::unique_ptr<CarSettings>& Loaded() {
    static std::unique_ptr<CarSettings> settings;
    return settings;
}

// True once a failed load has been logged. Instance tries again on each call while nothing is
// loaded, and this keeps the retries from repeating the messages.
bool& AbsenceReported() {
    static bool reported = false;
    return reported;
}

}  // namespace

// --- CarState

bool CarState::Available() {
    // In double precision: a float rounds exactly 24 hours of ticks up to
    // 24.000002 and would open a 24-hour car a moment early.
    const double hours = static_cast<double>(GameTimer::TimeSinceFirstLaunch()) / kTicksPerHour;
    // The comparison is strict: with lockHours at 24, exactly 24 hours stays locked and one tick
    // more opens the car.
    const bool timeUnlocked = unlockByTime && lockHours < hours;
    // A lock type other than MONEY or AD counts as open, whatever the preferences hold.
    if (lockType != LockType::MONEY && lockType != LockType::AD) return true;
    // 1 means unlocked; -1, also the default for a missing key, means locked. Opening by time is
    // worked out on each call and not stored.
    return timeUnlocked || dt::Prefs::GetInt(UniquePrefsTag(), -1) == 1;
}

// Passing false clears the stored unlock but does not close a car that is open by time or by its
// lock type.
void CarState::SetAvailable(bool available) {
    dt::Prefs::SetInt(UniquePrefsTag(), available ? 1 : -1);
}

// The result tells whether an advert was requested, not whether the car is unlocked; that happens
// later, in the callback. False means the car is not locked by advert, is already open, or no
// rewarded advert can be had now.
bool CarState::UnlockByAdvert(std::function<void()> onUnlocked) {
    AdsManager* ads = AdsManager::Instance();
    if (lockType != LockType::AD || Available() || !ads || !ads->HasAdsReward()) return false;
    // The key, not this entry: the catalogue may be reloaded before the reward arrives.
    ads->ShowAdsReward([key = UniquePrefsTag(), onUnlocked = std::move(onUnlocked)] {
        // Stored before the listener runs, so a listener that asks Available() already sees the
        // car open.
        dt::Prefs::SetInt(key, 1);
        if (onUnlocked) onUnlocked();
    });
    return true;
}

const std::string& CarState::UniquePrefsTag() {
    // The key is cached together with the id it was made from, so changing `id` afterwards makes a
    // new key instead of using the old car's.
    if (uniquePrefsTag.empty() || uniquePrefsTagId != id) {
        uniquePrefsTag = HashedKey("car_available_" + id);
        uniquePrefsTagId = id;
    }
    return uniquePrefsTag;
}

dt::GameObject* CarState::InstantiateGameModel(const dt::Vec3& position, const dt::Quat& rotation,
                                               dt::Transform* parent, bool networked) {
    // In a room the network creates the car from templateName. Outside a room, or when that
    // creation fails, control falls through to the local gameModel at the end, so the caller can
    // still get a car.
    if (networked) {
        dt::NetClient& client = dt::NetClient::Shared();
        if (client.inRoom()) {
            if (dt::GameObject* car = client.Instantiate(templateName, position, rotation)) {
                if (parent) car->transform()->SetParent(parent);
                return car;
            }
            dt::Log::Warning("CarState: the network could not create \"" + templateName + "\" of car \"" +
                             id + "\"; creating it locally");
        } else {
            dt::Log::Info("CarState: not in a room; car \"" + id + "\" is created locally");
        }
    }
    return InstantiateModel(gameModel, position, rotation, parent);
}

dt::GameObject* CarState::InstantiateAIModel(const dt::Vec3& position, const dt::Quat& rotation,
                                             dt::Transform* parent) {
    return InstantiateModel(aiModel, position, rotation, parent);
}

dt::GameObject* CarState::InstantiateGarageModel(const dt::Vec3& position, const dt::Quat& rotation,
                                                 dt::Transform* parent) {
    return InstantiateModel(garageModel, position, rotation, parent);
}

// The last step shared by the game, AI and garage models. Null when the template could not be
// instantiated.
dt::GameObject* CarState::InstantiateModel(const dt::Template& from, const dt::Vec3& position,
                                           const dt::Quat& rotation, dt::Transform* parent) {
    dt::GameObject* copy = dt::GameObject::Instantiate(from, position, rotation, parent);
    if (!copy) return nullptr;
    // This copy was made locally and not through the network client, so its network view is
    // switched off.
    if (auto* view = copy->GetComponent<dt::NetworkView>()) view->SetEnabled(false);
    // The holder gets the address of this record, so the record has to stay in place while the
    // spawned car uses it. Growing or replacing the `cars` vector would move it.
    copy->GetOrAddComponent<CarStateHolder>()->state = this;
    // A model without a VehicleController is still returned, just without the engine change.
    if (auto* car = copy->GetComponent<dt::VehicleController>()) ApplyEngine(*car);
    return copy;
}

void CarState::ApplyEngine(dt::VehicleController& car) const {
    if (torqueCurve.empty()) return;
    // Works on a copy of the settings and hands it back only if the curve is accepted, so the
    // car's other settings are kept and a refused curve changes nothing.
    dt::VehicleSettingsRecord settings = car.settings();
    if (dt::SetTorqueCurve(settings.engine, torqueCurve)) car.SetSettings(std::move(settings));
}

// Resolves a template name and passes it on. An unregistered name, including one the catalogue
// left out, is logged and gives null, so callers must expect null.
dt::GameObject* CarState::InstantiateModel(std::string_view name, const dt::Vec3& position,
                                           const dt::Quat& rotation, dt::Transform* parent) {
    const dt::Template* from = CarTemplates::Find(name);
    if (!from) {
        dt::Log::Error("CarState: car \"" + id + "\" names the template \"" + std::string(name) +
                       "\", which is not registered");
        return nullptr;
    }
    return InstantiateModel(*from, position, rotation, parent);
}

// --- CarSettings

CarSettings* CarSettings::Instance() {
    std::unique_ptr<CarSettings>& loaded = Loaded();
    // Once loaded, the same catalogue is returned until ResetForTests. A failed load is not
    // remembered as final: the next call reads the resource again.
    if (loaded) return loaded.get();
    // Read before parsing, so that a retry silences the warnings about single entries as well as
    // the final error.
    const bool quiet = AbsenceReported();
    std::string error;
    if (std::optional<std::string> text = BuiltInResources::LoadText(kResourceName, ".json")) {
        if (std::optional<CarSettings> settings = ParseCatalogue(*text, error, !quiet)) {
            loaded = std::make_unique<CarSettings>(std::move(*settings));
            return loaded.get();
        }
    } else {
        error = "missing or unreadable";
    }
    if (!quiet) {
        dt::Log::Error("CarSettings: cannot use the car catalogue \"Cars\" (data/cars.json): " + error +
                       "; no car can be spawned");
        AbsenceReported() = true;
    }
    return nullptr;
}

// Parses the given text without touching the catalogue that Instance keeps, and logs on each call.
// The caller owns the result.
std::optional<CarSettings> CarSettings::Parse(std::string_view text) {
    std::string error;
    std::optional<CarSettings> settings = ParseCatalogue(text, error, true);
    if (!settings) dt::Log::Error("CarSettings: cannot use the car catalogue: " + error);
    return settings;
}

// Destroys the loaded catalogue, which leaves earlier CarState pointers into it dangling, and lets
// the next failure be logged again.
void CarSettings::ResetForTests() {
    Loaded().reset();
    AbsenceReported() = false;
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool carSettingsResetRegistered = dt::TestResets::Add(&CarSettings::ResetForTests);

// Compares ids exactly, case included. The pointer leads into `cars` and holds until that vector
// is changed or destroyed.
CarState* CarSettings::FindCarById(std::string_view id) {
    if (id.empty()) return nullptr;
    for (CarState& car : cars)
        if (car.id == id) return &car;
    return nullptr;
}

CarState* CarSettings::ResolveDefaultCar() {
    if (cars.empty()) return nullptr;
    const std::string stored = GameState::DefaultCar();
    if (CarState* car = FindCarById(stored)) return car;
    // An empty stored id means that no car was chosen yet, so the first car is taken without a
    // warning.
    if (!stored.empty())
        dt::Log::Warning("CarSettings: the stored default car " + dt::Log::Quote(stored) +
                         " is not in the catalogue; using " + dt::Log::Quote(cars.front().id));
    // Storing the fallback lets the next call find it directly, so the warning is not repeated.
    GameState::SetDefaultCar(cars.front().id);
    return &cars.front();
}

}  // namespace drivetown
