#pragma once
// The car catalogue: CarSettings (the data asset, the built-in resource
// "Cars", shipped as data/cars.json) and its entries, CarState.
//
// The catalogue is read once per process and never changed afterwards, so a
// CarState* stays valid for the whole run (cars keep one in their
// CarStateHolder). A missing, unreadable or empty catalogue is one error line
// in the log; Instance() is then null and tries again on the next call,
// without logging again. An entry without an id, with an id given before, or
// with a field of the wrong kind is skipped with a warning.
//
// Object templates (game, showroom, AI models) are named; the names are looked
// up in CarTemplates when a car is made. Pictures are resource names.
//
// The tuning catalogue is read whole: every category switch and list; wheel,
// spoiler and hood models are template names (ModelConfig::modelName), looked
// up in CarTemplates when the option is applied.
//
// Limits: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "tuning/LockType.h"
#include "tuning/TuningConfig.h"

namespace drivetown {

class CarState {
public:
    std::string name;  // display name
    bool localized = false;
    std::string icon;  // resource name of the menu picture
    std::string localizedId;
    std::string id;  // unique; stored as the default car and used in keys
    float deliverMinutes = 30.0f;
    std::string gameModel;     // template name of the drivable car
    std::string templateName;  // template name for network creation
    std::string garageModel;   // template name of the showroom car
    std::string aiModel;       // template name of the AI racer's car
    LockType lockType = LockType::NONE;
    std::int32_t cost = 0;
    bool unlockByTime = false;
    float lockHours = 24.0f;
    std::string steeringWheelSprite;  // resource name
    std::string engineType;
    std::int32_t enginePower = 0;
    std::int32_t maxSpeed = 0;
    TuningConfig tuning;
    // Cache of the ownership key and of the id it was built from (not stored).
    std::string uniquePrefsTag;
    std::string uniquePrefsTagId;

    // NONE cars always; MONEY and AD cars when unlocked by play time (more than
    // lockHours since the first launch) or owned (the flag reads exactly 1).
    bool Available();
    // Stores the ownership flag: 1 owned, -1 not.
    void SetAvailable(bool available);
    // The ownership key: the hashed key of "car_available_<id>".
    const std::string& UniquePrefsTag();

    // Not networked: InstantiateModel of the game model. Networked and
    // connected: the network client creates `templateName` (no CarStateHolder
    // is added), parented to `parent`; networked but not connected, or refused
    // by the client: logged, then made locally as above. nullptr when the
    // template is not registered (logged).
    dt::GameObject* InstantiateGameModel(const dt::Vec3& position, const dt::Quat& rotation,
                                         dt::Transform* parent = nullptr, bool networked = false);
    dt::GameObject* InstantiateAIModel(const dt::Vec3& position, const dt::Quat& rotation,
                                       dt::Transform* parent = nullptr);
    dt::GameObject* InstantiateGarageModel(const dt::Vec3& position, const dt::Quat& rotation,
                                           dt::Transform* parent = nullptr);
    // A copy of `from` at the pose, attached to `parent` keeping its world
    // pose; its network view (if any) disabled; its CarStateHolder (added when
    // missing) pointing at this entry.
    dt::GameObject* InstantiateModel(const dt::Template& from, const dt::Vec3& position,
                                     const dt::Quat& rotation, dt::Transform* parent = nullptr);
    // The same for a registered template name; nullptr when unknown (logged).
    dt::GameObject* InstantiateModel(std::string_view templateName, const dt::Vec3& position,
                                     const dt::Quat& rotation, dt::Transform* parent = nullptr);
};

class CarSettings {
public:
    // The menu order; the first entry is the fallback default car. Never empty
    // in a loaded catalogue.
    std::vector<CarState> cars;

    // Loaded from "Cars" on first use and kept; null when missing or unusable.
    static CarSettings* Instance();
    // Reads a catalogue from its JSON text; none (with an error line) when the
    // text is not a JSON object with a "cars" list holding a usable entry.
    static std::optional<CarSettings> Parse(std::string_view text);
    // Forgets the loaded catalogue (and that its absence was reported).
    static void ResetForTests();

    // The first entry whose id equals `id` exactly; nullptr for an empty or unknown id.
    CarState* FindCarById(std::string_view id);
    // The car to spawn: the stored default car, or the first entry when none is
    // stored or the stored id is no longer in the catalogue; then the default
    // car key holds the id of the car returned.
    CarState* ResolveDefaultCar();
};

}  // namespace drivetown
