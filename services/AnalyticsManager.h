#pragma once
// What players do, reported to the analytics service (platform/analytics).
//
// AnalyticsManager listens to the event bus while it is enabled and turns
// each event into one analytics event:
//   civilian_dead, mission_start {mission}, mission_complete / mission_fail
//   {mission, and what the mission's own reporters add, e.g. victim_helped},
//   traffic_destroyed, restart_pressed, refuel_video, refuel_gas_station,
//   player_drowned, player_arrested {reason}, car_bought {car},
//   delivering_speeded_up {car}, world_item_pickup {item: the item's class
//   name}, car_horn {car: "" without a catalogue entry}, car_music {car,
//   playing}, gun_changed {gun: "none" when none is held; OnGunChanged is
//   bound to the weapon holder by the scene}, send_chat_message {language,
//   "is owner": "True"/"False"}.
// Class names are written out as texts here, never taken from the compiler.
//
// GUIAnalyticsButton reports a click of the button on its object;
// RemoteSettingsEvent raises onSettingsActive with a remote boolean when
// enabled and again on every update of the remote settings.
//
// Limits: main thread only; reports are fire-and-forget.
#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Button.h"

namespace drivetown {

class AnalyticsParameterBuilder {
public:
    AnalyticsParameterBuilder() = default;
    explicit AnalyticsParameterBuilder(dt::AnalyticsParameters parameters)
        : parameters_(std::move(parameters)) {}
    AnalyticsParameterBuilder& Add(std::string key, dt::AnalyticsValue value) {
        parameters_[std::move(key)] = std::move(value);
        return *this;
    }
    const dt::AnalyticsParameters& Build() const { return parameters_; }

private:
    dt::AnalyticsParameters parameters_;
};

class AnalyticsUtility {
public:
    enum class Language : int { RUS = 0, ENG = 1, ARABIC = 2, MIX = 3, UNDEFINED = 4 };
    static Language GetLanguageOfString(std::string_view) { return Language::UNDEFINED; }
    static std::string_view LanguageName(Language language);
};

class AnalyticsManager : public dt::Component {
public:
    // Adds a mission's own parameters to its end report (a victim mission's
    // "victim_helped"); missions that know their kind register one.
    using MissionParameters = std::function<void(Mission&, AnalyticsParameterBuilder&)>;
    // The id to remove it with: a scene that registers one removes it when it goes.
    static int AddMissionParameters(MissionParameters add);
    static void RemoveMissionParameters(int id);

    // The class name of a picked-up item, as reported.
    static std::string ItemClassName(const WorldPickupItem* item);
    // The catalogue id of the car an object belongs to, or "".
    static std::string CarIdOf(const dt::Component* partOfCar);

    void OnEnable() override;
    void OnDisable() override;

    void OnCivilianDead(dt::GameObject* civilian, dt::GameObject* attacker);
    void OnMissionStart(Mission* mission);
    void OnMissionEnd(Mission* mission, bool success);
    void OnTrafficCarDestroyed(dt::GameObject* car, dt::GameObject* attacker);
    void OnRestartPressed();
    void OnWatchedRefuelReward();
    void OnRefuelCarInGasStation();
    void OnPlayerDrowned();
    void OnPlayerArrested(const std::string& reason);
    void OnCarBought(CarState* car);
    void OnWatchedSpeedUpDeliveryReward(CarState* car);
    void OnWorldItemPickedUp(WorldPickupItem* item);
    void OnCarHorn(dt::VehicleController* car);
    void OnCarMusic(MusicPlayer* player, bool isPlaying);
    void OnChatMessageSent(const std::string& message, PlayerHolder* player);
    // The weapon holder's weapon-changed event: the weapon's id, or null for none.
    void OnGunChanged(const std::string* gunId);

    static void ResetForTests();

private:
    dt::Routine WatchRemoteSettings();
};

class GUIAnalyticsButton : public dt::Component {
public:
    std::string eventName;
    std::string arg;

    // Reports only while enabled (its own switch).
    void OnCreate() override;
    void OnDestroy() override;
    void Report() const;

private:
    dt::Ref<dt::Button> button_;
    dt::Notification<>::ListenerId listener_ = 0;
};

class RemoteSettingsEvent : public dt::Component {
public:
    std::string key;
    dt::Notification<bool> onSettingsActive;

    void OnEnable() override;
    void OnDisable() override;

private:
    dt::Notification<>::ListenerId listener_ = 0;
};

}  // namespace drivetown
