/*
 * Turns game events into named analytics events. While enabled, the manager subscribes one handler
 * per entry of the event table; a handler gathers its parameters, if it has any, and hands them to
 * Report. Mission results can be extended from elsewhere: registered reporters add to the builder
 * before the event goes out. A routine also keeps asking for remote settings, RemoteSettingsEvent
 * passes a setting's value to its listeners, and GUIAnalyticsButton reports clicks on its own
 * button.
 */
#include "services/AnalyticsManager.h"

#include "economy/WorldPickup.h"
#include "interaction/devices/MusicPlayer.h"
#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "online/PlayerHolder.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TestResets.h"
#include "platform/net/NetClient.h"
#include "platform/ui/Button.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarStateHolder.h"

namespace drivetown {

namespace {

// How often the remote settings file is looked at, in real seconds.
constexpr float kRemoteSettingsCheckSeconds = 5.0f;

struct MissionReporter {
    int id;
    AnalyticsManager::MissionParameters add;
};

// Built on first use, so code that runs during static initialisation can already register a
// reporter.
std::vector<MissionReporter>& MissionReporters() {
    static std::vector<MissionReporter> reporters;
    return reporters;
}

// Counted up before use, so the first id is 1 and 0 is free to mean that nothing was registered.
int& LastReporterId() {
    static int id = 0;
    return id;
}

void Report(std::string_view name) {
    dt::Analytics::CustomEvent(name);
}

void Report(std::string_view name, const AnalyticsParameterBuilder& parameters) {
    dt::Analytics::CustomEvent(name, parameters.Build());
}

// A missing car gives an empty id; the event itself is still sent.
std::string CarId(const CarState* car) {
    return car ? car->id : std::string();
}

template <class... Args>
using Delegate = GlobalEvents::GlobalDelegate<Args...>;

}  // namespace

std::string_view AnalyticsUtility::LanguageName(Language language) {
    // There is no default case, so a compiler that checks enum switches can point out a language
    // added without a name. Values outside the enum also end as UNDEFINED.
    switch (language) {
        case Language::RUS:
            return "RUS";
        case Language::ENG:
            return "ENG";
        case Language::ARABIC:
            return "ARABIC";
        case Language::MIX:
            return "MIX";
        case Language::UNDEFINED:
            break;
    }
    return "UNDEFINED";
}

int AnalyticsManager::AddMissionParameters(MissionParameters add) {
    // An empty function is refused with 0, because OnMissionEnd calls each stored one without
    // checking it.
    if (!add) return 0;
    const int id = ++LastReporterId();
    MissionReporters().push_back({id, std::move(add)});
    return id;
}

// An unknown id, 0 included, removes nothing. Must not be called from inside a reporter, since
// OnMissionEnd is then looping over the same vector.
void AnalyticsManager::RemoveMissionParameters(int id) {
    std::erase_if(MissionReporters(), [id](const MissionReporter& r) { return r.id == id; });
}

std::string AnalyticsManager::ItemClassName(const WorldPickupItem* item) {
    if (IsExactly<MoneyPickup>(item)) return "MoneyPickup";
    if (IsExactly<PoliceBlinkerPickup>(item)) return "PoliceBlinkerPickup";
    // A pickup class without a line above is reported under this general name.
    return "WorldPickupItem";
}

std::string AnalyticsManager::CarIdOf(const dt::Component* partOfCar) {
    if (!partOfCar) return {};
    // The search goes up from the part, inactive parents included, so a music player anywhere
    // below the holder finds its car.
    const auto* holder = partOfCar->gameObject()->GetComponentInParent<CarStateHolder>(true);
    return holder ? CarId(holder->state) : std::string();
}

// The bus's events and this component's handlers, subscribed and unsubscribed alike.
#define DT_ANALYTICS_EVENTS(X)                                                        \
    X(onCivilianDead, OnCivilianDead, dt::GameObject*, dt::GameObject*)               \
    X(onMissionStart, OnMissionStart, Mission*)                                       \
    X(onMissionEnd, OnMissionEnd, Mission*, bool)                                     \
    X(onTrafficCarDestroyed, OnTrafficCarDestroyed, dt::GameObject*, dt::GameObject*) \
    X(onRestartPressed, OnRestartPressed)                                             \
    X(onWatchedRefuelReward, OnWatchedRefuelReward)                                   \
    X(onRefuelCarInGasStation, OnRefuelCarInGasStation)                               \
    X(onPlayerDrowned, OnPlayerDrowned)                                               \
    X(onPlayerArrested, OnPlayerArrested, std::string)                                \
    X(onCarBought, OnCarBought, CarState*)                                            \
    X(onWatchedSppedUpDeliveryReward, OnWatchedSpeedUpDeliveryReward, CarState*)      \
    X(onWorldItemPickedUp, OnWorldItemPickedUp, WorldPickupItem*)                     \
    X(onCarHorn, OnCarHorn, dt::VehicleController*)                                   \
    X(onCarMusic, OnCarMusic, MusicPlayer*, bool)                                     \
    X(onChatMessageSent, OnChatMessageSent, std::string, PlayerHolder*)

void AnalyticsManager::OnEnable() {
#define DT_SUBSCRIBE(event, handler, ...) \
    GlobalEvents::event.Subscribe(Delegate<__VA_ARGS__>::Bind<&AnalyticsManager::handler>(this));
    DT_ANALYTICS_EVENTS(DT_SUBSCRIBE)
#undef DT_SUBSCRIBE
    StartRoutine(WatchRemoteSettings());
}

// No handles are kept: binding the same handler and object again identifies the subscription to
// remove.
void AnalyticsManager::OnDisable() {
#define DT_UNSUBSCRIBE(event, handler, ...) \
    GlobalEvents::event.Unsubscribe(Delegate<__VA_ARGS__>::Bind<&AnalyticsManager::handler>(this));
    DT_ANALYTICS_EVENTS(DT_UNSUBSCRIBE)
#undef DT_UNSUBSCRIBE
}

#undef DT_ANALYTICS_EVENTS

dt::Routine AnalyticsManager::WatchRemoteSettings() {
    // Refreshes at once, then again after each wait. The loop has no end of its own.
    for (;;) {
        dt::Analytics::RefreshRemoteSettings();
        co_await dt::WaitRealSeconds(kRemoteSettingsCheckSeconds);
    }
}

void AnalyticsManager::OnCivilianDead(dt::GameObject*, dt::GameObject*) {
    Report("civilian_dead");
}

void AnalyticsManager::OnMissionStart(Mission* mission) {
    Report("mission_start", AnalyticsParameterBuilder().Add("mission", mission ? mission->missionID : ""));
}

void AnalyticsManager::OnMissionEnd(Mission* mission, bool success) {
    AnalyticsParameterBuilder parameters;
    parameters.Add("mission", mission ? mission->missionID : "");
    // Reporters take the mission by reference, so without a mission they are skipped and only an
    // empty mission id is sent. They all write into the same builder, in the order of
    // registration.
    if (mission)
        for (const MissionReporter& reporter : MissionReporters()) reporter.add(*mission, parameters);
    Report(success ? "mission_complete" : "mission_fail", parameters);
}

void AnalyticsManager::OnTrafficCarDestroyed(dt::GameObject*, dt::GameObject*) {
    Report("traffic_destroyed");
}

void AnalyticsManager::OnRestartPressed() {
    Report("restart_pressed");
}

void AnalyticsManager::OnWatchedRefuelReward() {
    Report("refuel_video");
}

void AnalyticsManager::OnRefuelCarInGasStation() {
    Report("refuel_gas_station");
}

void AnalyticsManager::OnPlayerDrowned() {
    Report("player_drowned");
}

void AnalyticsManager::OnPlayerArrested(const std::string& reason) {
    Report("player_arrested", AnalyticsParameterBuilder().Add("reason", reason));
}

void AnalyticsManager::OnCarBought(CarState* car) {
    Report("car_bought", AnalyticsParameterBuilder().Add("car", CarId(car)));
}

void AnalyticsManager::OnWatchedSpeedUpDeliveryReward(CarState* car) {
    Report("delivering_speeded_up", AnalyticsParameterBuilder().Add("car", CarId(car)));
}

void AnalyticsManager::OnWorldItemPickedUp(WorldPickupItem* item) {
    Report("world_item_pickup", AnalyticsParameterBuilder().Add("item", ItemClassName(item)));
}

void AnalyticsManager::OnCarHorn(dt::VehicleController* car) {
    Report("car_horn", AnalyticsParameterBuilder().Add("car", CarIdOf(car)));
}

void AnalyticsManager::OnCarMusic(MusicPlayer* player, bool isPlaying) {
    Report("car_music", AnalyticsParameterBuilder().Add("car", CarIdOf(player)).Add("playing", isPlaying));
}

void AnalyticsManager::OnChatMessageSent(const std::string&, PlayerHolder* player) {
    const dt::NetPlayer* sender = player ? player->Player() : nullptr;
    const dt::NetPlayer* master = dt::NetClient::Shared().masterClient();
    // Actor number 0 does not count as owner, or sender 0 and master 0 would match. Sender 3 with
    // master 3 gives "True", sender 2 with master 3 "False".
    const bool owner =
        sender && master && sender->actorNumber != 0 && sender->actorNumber == master->actorNumber;
    Report("send_chat_message",
           AnalyticsParameterBuilder()
               .Add("language",
                    std::string(AnalyticsUtility::LanguageName(AnalyticsUtility::GetLanguageOfString(""))))
               .Add("is owner", std::string(owner ? "True" : "False")));
}

void AnalyticsManager::OnGunChanged(const std::string* gunId) {
    // Null is sent as "none", while an empty id is sent as it is.
    Report("gun_changed", AnalyticsParameterBuilder().Add("gun", gunId ? *gunId : std::string("none")));
}

void AnalyticsManager::ResetForTests() {
    // The id counter runs on, so an id handed out before the reset cannot remove a reporter added
    // later.
    MissionReporters().clear();
}

namespace {
// The constant exists for its initialiser, which registers the reset during static initialisation.
const bool kAnalyticsManagerReset = dt::TestResets::Add(&AnalyticsManager::ResetForTests);
}  // namespace

// ---- GUIAnalyticsButton

// Listens from creation on and asks its own switch, not its object's state: a
// button that closes its own panel deactivates this object during the click.
void GUIAnalyticsButton::OnCreate() {
    dt::Button* button = gameObject()->GetComponent<dt::Button>();
    button_ = button;
    // Without a button on the same object nothing is listened to, and OnDestroy then finds button_
    // null.
    if (!button) return;
    const dt::Ref<GUIAnalyticsButton> self(this);
    listener_ = button->onClick.AddListener([self] {
        const GUIAnalyticsButton* b = self.get();
        if (b && b->enabled()) b->Report();
    });
}

// Removal waits for destruction and not for disabling, matching the listening that begins on
// creation.
void GUIAnalyticsButton::OnDestroy() {
    if (dt::Button* button = button_.get()) button->onClick.RemoveListener(listener_);
    listener_ = 0;
}

void GUIAnalyticsButton::Report() const {
    // An empty arg sends the event with no parameters rather than with an empty one.
    if (arg.empty())
        dt::Analytics::CustomEvent(eventName);
    else
        dt::Analytics::CustomEvent(eventName, AnalyticsParameterBuilder().Add("arg", arg).Build());
}

// ---- RemoteSettingsEvent

void RemoteSettingsEvent::OnEnable() {
    dt::Analytics::RefreshRemoteSettings();
    // Passes on the present value at once, false when the key is absent, so listeners need not
    // wait for an update. The listener is added afterwards, so an update raised during the refresh
    // call itself is not passed on twice.
    onSettingsActive.Invoke(dt::Analytics::GetBool(key, false));
    const dt::Ref<RemoteSettingsEvent> self(this);
    listener_ = dt::Analytics::onRemoteSettingsUpdated().AddListener([self] {
        if (RemoteSettingsEvent* e = self.get())
            e->onSettingsActive.Invoke(dt::Analytics::GetBool(e->key, false));
    });
}

// Pairs with OnEnable: without it each enabling would add one more listener and repeat every
// notification.
void RemoteSettingsEvent::OnDisable() {
    dt::Analytics::onRemoteSettingsUpdated().RemoveListener(listener_);
    listener_ = 0;
}

}  // namespace drivetown
