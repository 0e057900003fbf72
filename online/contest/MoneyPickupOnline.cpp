/*
 * Runs an online contest in which players collect money items against the clock. A started mission
 * connects, joins a room and waits until it is full; the master then closes it and calls the
 * countdown, during which each client makes its own race car, and afterwards the start of play. A
 * touched item is only claimed, and it changes hands when the claim comes back through the room,
 * where the first one wins. owners_, taken_ and currentReward_ hold the result until OnReward pays
 * it and OnMissionReset clears it. OnMissionEnd removes the race car, disconnects and gives the
 * controls back.
 */
#include "online/contest/MoneyPickupOnline.h"

#include <algorithm>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "core/state/GameState.h"
#include "core/text/ChatSanitizer.h"
#include "economy/PlayerMoney.h"
#include "online/PlayerHolder.h"
#include "online/RoomType.h"
#include "online/contest/MoneyPickupOnlineUI.h"
#include "platform/engine/Log.h"
#include "platform/physics/Rigidbody.h"
#include "tuning/controller/TuningController.h"
#include "ui/UIPopup.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/fuel/Gasoline.h"

namespace drivetown {
// A named namespace: the unity build puts this file beside the contest's screen.
namespace contest {

using RestartListener = GlobalEvents::GlobalDelegate<>;
using SwitchListener = GlobalEvents::GlobalDelegate<int>;
using ItemListener = WorldPickupItem::PickupListener;

constexpr float kPopupSeconds = 8.0f;
constexpr float kPopupFade = 0.2f;

}  // namespace contest

// --- MoneyPickupOnlineItem

void MoneyPickupOnlineItem::OnTriggerEnter(dt::Collider& other) {
    // Another player's car is shown here too; only its own client claims for it.
    const dt::GameObject* car = taker.get();
    // taker is empty until CreateNetworkPlayer sets it, so before that no collider can trigger the
    // item.
    if (!car || !other.gameObject()->transform()->IsChildOf(car->transform())) return;
    MoneyPickup::OnTriggerEnter(other);
}

// --- MoneyPickupOnline

void MoneyPickupOnline::OnCreate() {
    TimedMission::OnCreate();
    isOnlineMission = true;
    items.clear();
    maxReward_ = 0;
    for (WorldPickupItem* item : gameObject()->GetComponentsInChildren<WorldPickupItem>(true)) {
        // The position in this list is the index sent in claims, so it must be the same on every
        // client of the room.
        items.emplace_back(item);
        // Items that are not MoneyPickup can still be claimed, but add nothing to the total.
        if (const auto* money = dt::ComponentCast<MoneyPickup>(item)) maxReward_ += money->money;
    }
    // Owner 0 means not yet taken; the list keeps one entry per item, at the same index.
    owners_.assign(items.size(), 0);
    if (!playerBahviour) playerBahviour = dt::GameObject::FindFirst<PlayerBehaviour>();
    view_ = gameObject()->GetComponent<dt::NetworkView>();
    dt::NetworkView* v = view_.get();
    if (!v) {
        dt::Log::Warning("MoneyPickupOnline " + missionID +
                         ": no network view on the mission; no calls reach it");
        return;
    }
    // The two calls that move the round forward are accepted from the master alone, whereas a
    // claim may come from any player in the room.
    v->AddRpc<>("StartCountDown", this, [this](const dt::NetMessageInfo& info) {
        if (FromMaster(info, "StartCountDown")) StartCountDown();
    });
    v->AddRpc<>("OnRaceStart", this, [this](const dt::NetMessageInfo& info) {
        if (FromMaster(info, "OnRaceStart")) OnRaceStart();
    });
    v->AddRpc<std::int32_t>(
        "OnItemPickedUp", this,
        [this](std::int32_t index, const dt::NetMessageInfo& info) { ReceiveClaim(index, info); });
}

// The sender is compared with the room's master at the time the call arrives. Without a known
// sender or a room the call is refused.
bool MoneyPickupOnline::FromMaster(const dt::NetMessageInfo& info, const char* call) const {
    const dt::NetRoom* room = netClient().room();
    if (info.sender && room && info.senderActor == room->masterActor) return true;
    dt::Log::Warning(std::string("MoneyPickupOnline: \"") + call + "\" from actor " +
                     std::to_string(info.senderActor) + ", who is not the master; ignored");
    return false;
}

// Each subscription here has its counterpart with the same binding in OnDisable; a listener added
// to one belongs in the other too, or it would outlive the enabled state.
void MoneyPickupOnline::OnEnable() {
    TimedMission::OnEnable();
    for (const auto& item : items)
        if (WorldPickupItem* i = item.get())
            i->onItemPickedUp.Subscribe(contest::ItemListener::Bind<&MoneyPickupOnline::OnItem>(this));
    GlobalEvents::onRestartPressed.Subscribe(
        contest::RestartListener::Bind<&MoneyPickupOnline::OnRestart>(this));
    GlobalEvents::onIntentToSwitchScene.Subscribe(
        contest::SwitchListener::Bind<&MoneyPickupOnline::OnSceneSwitch>(this));
}

void MoneyPickupOnline::OnDisable() {
    for (const auto& item : items)
        if (WorldPickupItem* i = item.get())
            i->onItemPickedUp.Unsubscribe(contest::ItemListener::Bind<&MoneyPickupOnline::OnItem>(this));
    GlobalEvents::onRestartPressed.Unsubscribe(
        contest::RestartListener::Bind<&MoneyPickupOnline::OnRestart>(this));
    GlobalEvents::onIntentToSwitchScene.Unsubscribe(
        contest::SwitchListener::Bind<&MoneyPickupOnline::OnSceneSwitch>(this));
    TimedMission::OnDisable();
}

void MoneyPickupOnline::OnRestart() {
    if (netClient().connected()) Disconnect();
}

void MoneyPickupOnline::OnSceneSwitch(int) {
    OnRestart();
}

// OnItemPickedUp has two overloads; this single name is what the item listener binds to.
void MoneyPickupOnline::OnItem(WorldPickupItem* item) {
    OnItemPickedUp(item);
}

// Holds the race car in place until play begins. The handbrake is set again on each step because a
// single set would last only until the input is next written.
void MoneyPickupOnline::OnFixedStep() {
    if (!Started() || CurrentStage == Stage::PLAYING) return;
    if (dt::VehicleController* car = racePlayerCar.controller.get()) {
        dt::VehicleInput input = car->input();
        input.handbrake = 1.0f;
        car->SetInput(input);
    }
}

void MoneyPickupOnline::OnMissionStageChanged(Stage stage) {
    TimedMission::OnMissionStageChanged(stage);
    Log(std::string("Stage changed ") + Mission::StageName(stage));
    if (stage == Stage::STARTED) {
        Connect("1.0");
    } else if (stage == Stage::COUNTDOWN) {
        // Stopping the former routine first keeps two countdowns from running side by side.
        StopRoutine(countdown_);
        countdownEnded_ = false;
        countdown_ = StartRoutine(CountdownRoutine());
    }
}

// A timer started here is only provisional: OnRaceStart stops it and starts it anew.
void MoneyPickupOnline::OnMissionStart() {
    if (startTimerAtStart) StartMissionTimer();
    OnTimerUpdate(missionTime);
    OnMissionStageChanged(Stage::STARTED);
    SetPlayerControls(false);
}

// The car is looked up on each call, so the tank affected belongs to whichever car is current at
// that moment.
void MoneyPickupOnline::SetPlayerControls(bool enabled) {
    if (PlayerBehaviour* walker = playerBahviour.get()) walker->SetEnabled(enabled);
    if (dt::GameObject* car = PlayerCar::Car())
        if (auto* tank = car->GetComponent<Gasoline>()) tank->SetEnabled(enabled);
}

void MoneyPickupOnline::OnMatchmakerEvent(MatchmakerEventType e, const MatchmakerEventArg& arg) {
    if (!Started()) return;
    Log("Network event " + std::string(ToString(e)));
    switch (e) {
        case MatchmakerEventType::ROOM_JOINED:
            playerSpawnPosition = SpawnPositionByActor();
            // Joining is passed on as a player connecting, so the joiner makes the full-room test
            // as well. With one spawn point the room holds one player, and no one else's arrival
            // would ever trigger it.
            OnMatchmakerEvent(MatchmakerEventType::PLAYER_CONNECTED, &netClient().localPlayer());
            break;
        case MatchmakerEventType::PLAYER_CONNECTED: {
            const dt::NetRoom* room = netClient().room();
            // Only the master, and only while waiting in CONNECTED, may call the countdown. The
            // room is closed before the call goes out, so the group is fixed by the time cars are
            // placed.
            if (room && CurrentStage == Stage::CONNECTED && room->playerCount() == room->maxPlayers &&
                netClient().isMasterClient()) {
                netClient().CloseRoom();
                SendToAll("StartCountDown");
            }
            break;
        }
        case MatchmakerEventType::CONNECTED:
            OnMissionStageChanged(Stage::CONNECTED);
            // One place per spawn point, kept within what a byte can hold and never 0: no points
            // give 1, 4 give 4, 300 give 255.
            JoinRace(RoomType::TIME_TRIAL, missionID,
                     static_cast<std::uint8_t>(std::clamp<std::size_t>(spawn.size(), 1, 255)));
            break;
        case MatchmakerEventType::CONNECTION_LOST:
            UIPopup::ShowPopup(disconnectedTitleId, disconnectedMessageId, true, contest::kPopupSeconds,
                               contest::kPopupFade);
            Disconnected();
            break;
        case MatchmakerEventType::DISCONNECTED:
            Disconnected();
            break;
        default:
            break;
    }
    (void)arg;
}

// OnMissionEnd disconnects by itself; the Finished() test keeps the event that follows from
// failing a mission that is already over.
void MoneyPickupOnline::Disconnected() {
    if (Started() && !Finished()) FinishMission(false);
}

// isLocal leaves the sending to one client, the new master. Should the old master's call arrive as
// well, OnRaceStart ignores the second one because the stage is then PLAYING.
void MoneyPickupOnline::OnMasterSwitched(const dt::NetPlayer& newMaster) {
    TimedMission::OnMasterSwitched(newMaster);
    // The old master would have started the round for everyone; the new one does, at once.
    if (Started() && CurrentStage == Stage::COUNTDOWN && newMaster.isLocal) {
        Log("The master left during the countdown; starting the round for everyone");
        SendToAll("OnRaceStart");
    }
}

// scoresVersion_ rises with each change that can alter Scores(), so a reader can compare numbers
// instead of rebuilding the list every time.
void MoneyPickupOnline::OnRoomJoined() {
    TimedMission::OnRoomJoined();
    ++scoresVersion_;
}

void MoneyPickupOnline::OnPlayerEntered(const dt::NetPlayer& player) {
    TimedMission::OnPlayerEntered(player);
    ++scoresVersion_;
}

void MoneyPickupOnline::OnPlayerPropertiesChanged(const dt::NetPlayer& player,
                                                  const dt::NetProperties& changes) {
    TimedMission::OnPlayerPropertiesChanged(player, changes);
    ++scoresVersion_;
}

void MoneyPickupOnline::OnPlayerLeft(const dt::NetPlayer& player) {
    TimedMission::OnPlayerLeft(player);
    // The leaver is still listed during this call; the next frame's list is without it.
    ++scoresVersion_;
    if (Started()) Log("Player left the contest: actor " + std::to_string(player.actorNumber));
}

// Stage changes are not made here: the sender is among the receivers and acts when its own call
// comes back, by the same path as the others. Outside a room nothing is sent.
void MoneyPickupOnline::SendToAll(const char* call) {
    dt::NetworkView* v = view_.get();
    if (!v || !netClient().inRoom()) return;
    v->Rpc(call, dt::net::RpcTarget::AllViaServer);
}

// With actors 2, 5 and 7 in the room, actor 5 gets place 1. Gaps in the numbers do not matter, so
// the places stay within the number of players.
int MoneyPickupOnline::SpawnPositionByActor() const {
    // players() is ordered by actor number, the same list on every client.
    const auto players = netClient().players();
    const auto local =
        std::find_if(players.begin(), players.end(), [](const dt::NetPlayer* p) { return p->isLocal; });
    return local == players.end() ? 0 : static_cast<int>(local - players.begin());
}

// Accepting the call only in CONNECTED means a repeated one cannot make a second car.
void MoneyPickupOnline::StartCountDown() {
    if (!Started() || CurrentStage != Stage::CONNECTED) {
        Log("StartCountDown ignored: not waiting for players");
        return;
    }
    // The room is full and closed now: every player's place in it is final.
    playerSpawnPosition = SpawnPositionByActor();
    // The car is made before the stage changes, so OnFixedStep has something to hold when the
    // countdown begins.
    CreateNetworkPlayer();
    OnMissionStageChanged(Stage::COUNTDOWN);
}

// Brings the client into play whether or not its own countdown has reached zero, because the
// master's call decides the moment.
void MoneyPickupOnline::OnRaceStart() {
    if (!Started() || CurrentStage != Stage::COUNTDOWN) {
        Log("OnRaceStart ignored: no countdown runs");
        return;
    }
    OnMissionStageChanged(Stage::PLAYING);
    // A client whose countdown lags behind the master's would otherwise keep counting during play.
    StopRoutine(countdown_);
    // The whole mission time is for playing: a timer from the start goes first.
    StopMissionTimer();
    StartMissionTimer();
    // The release lasts because the stage is already PLAYING; before that, OnFixedStep would pull
    // the handbrake again on its next step.
    if (dt::VehicleController* car = racePlayerCar.controller.get()) {
        dt::VehicleInput input = car->input();
        input.handbrake = 0.0f;
        car->SetInput(input);
    }
}

void MoneyPickupOnline::OnCountdownUpdate(int timer) {
    Log("Countdown " + std::to_string(timer));
    if (auto* panel = dt::ComponentCast<MoneyPickupOnlineUI>(ui.get())) panel->SetCountdown(timer);
}

// Shows 3, 2, 1 and 0 for one second each, so the start is sent about four seconds after the
// countdown begins. Clients that are not master finish their count and wait for the call.
dt::Routine MoneyPickupOnline::CountdownRoutine() {
    int timer = 3;
    while (timer >= 0) {
        OnCountdownUpdate(timer);
        co_await dt::WaitSeconds(1.0f);
        --timer;
    }
    countdownEnded_ = true;
    if (netClient().isMasterClient()) SendToAll("OnRaceStart");
}

// Only plays the sound and sends the claim. The item stays visible and no money is counted until
// ReceiveClaim gets the claim back, since another player's may arrive first.
void MoneyPickupOnline::OnItemPickedUp(WorldPickupItem* item) {
    if (!Started() || Finished()) return;
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.get() == item; });
    // The index is needed for the call, so an item missing from the list cannot be claimed.
    if (found == items.end()) return;
    const int index = static_cast<int>(found - items.begin());
    if (dt::AudioSource* source = audio.get()) source->Play();
    Log("Item " + std::to_string(index) + " driven into; claiming it");
    dt::NetworkView* v = view_.get();
    if (v && netClient().inRoom())
        v->Rpc("OnItemPickedUp", dt::net::RpcTarget::AllViaServer, std::int32_t{index});
}

// The claim carries just an index. The player credited is the sender of the message, so nobody can
// claim in another's name through the argument.
void MoneyPickupOnline::ReceiveClaim(std::int32_t index, const dt::NetMessageInfo& info) {
    if (!info.sender) return;
    // The index comes from the network and is checked against the own list; the negative test
    // stands before the cast to an unsigned type.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
        dt::Log::Warning("MoneyPickupOnline: item " + std::to_string(index) + " claimed by actor " +
                         std::to_string(info.senderActor) + " does not exist (" +
                         std::to_string(items.size()) + " items); ignored");
        return;
    }
    OnItemPickedUp(static_cast<int>(index), info.senderActor);
}

// Settles a claim, the own ones included. If actor 2 and then actor 3 claim item 4, the item goes
// to 2 and the second claim is only logged.
void MoneyPickupOnline::OnItemPickedUp(int index, std::int32_t actor) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
    // Claims that arrive before the start or after the end of play change nothing, which keeps the
    // sums still outside PLAYING.
    if (!Started() || CurrentStage != Stage::PLAYING) {
        Log("Claim of item " + std::to_string(index) + " by actor " + std::to_string(actor) +
            " outside play; ignored");
        return;
    }
    auto& owner = owners_[static_cast<std::size_t>(index)];
    if (owner != 0) {
        dt::Log::Info("Contest: item " + std::to_string(index) + " claimed by actor " +
                      std::to_string(actor) + ", already taken by actor " + std::to_string(owner));
        return;
    }
    // Set before the item is looked up, so an item that no longer exists still counts as taken,
    // with an amount of 0.
    owner = actor;
    ++scoresVersion_;
    WorldPickupItem* item = items[static_cast<std::size_t>(index)].get();
    const auto* money = dt::ComponentCast<MoneyPickup>(item);
    const std::int32_t amount = money ? money->money : 0;
    if (item) item->gameObject()->SetActive(false);
    auto entry = std::find_if(taken_.begin(), taken_.end(), [&](const auto& t) { return t.first == actor; });
    // insert returns an iterator to the new entry, which stays usable even if the list had to move
    // its storage.
    if (entry == taken_.end()) entry = taken_.insert(taken_.end(), {actor, 0});
    entry->second += amount;
    const bool mine = netClient().inRoom() && actor == netClient().localActorNumber();
    // currentReward_ follows the local player's own entry in taken_ and is the sum OnReward pays
    // out.
    if (mine) currentReward_ += amount;
    dt::Log::Info("Contest: item " + std::to_string(index) + " goes to actor " + std::to_string(actor) +
                  " (" + std::to_string(amount) +
                  (mine ? ", ours; reward " + std::to_string(currentReward_) : "") + ")");
}

// Returns 0 both for a free item and for an index outside the list.
std::int32_t MoneyPickupOnline::ItemOwner(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < owners_.size()
               ? owners_[static_cast<std::size_t>(index)]
               : 0;
}

// Built from the players now in the room, in the order of players() and not by money. A player who
// left drops out, although taken_ keeps that sum until the reset.
std::vector<MoneyPickupOnline::Score> MoneyPickupOnline::Scores() const {
    std::vector<Score> scores;
    for (const dt::NetPlayer* p : netClient().players()) {
        Score s;
        s.actor = p->actorNumber;
        // The published nickname, else the one the player joined with.
        s.nickname = p->properties.count("nickname") != 0 ? PlayerHolder::With(p, netClient()).Nickname()
                                                          : ChatSanitizer::SanitizeNickname(p->nickname);
        s.local = p->isLocal;
        const auto t =
            std::find_if(taken_.begin(), taken_.end(), [&](const auto& e) { return e.first == s.actor; });
        // A player without an entry has claimed nothing yet and keeps the default amount.
        if (t != taken_.end()) s.money = t->second;
        scores.push_back(std::move(s));
    }
    return scores;
}

void MoneyPickupOnline::OnReward() {
    if (MissionUI* panel = ui.get())
        if (dt::Text* text = panel->finalReward.get()) text->SetText(std::to_string(currentReward_));
    PlayerMoney* account = money.get();
    // The assigned account comes first; the search through the scene is the fallback.
    if (!account) account = dt::GameObject::FindFirst<PlayerMoney>();
    if (account) account->AddMoney(currentReward_);
    dt::Log::Info("Contest: the time is up; paid " + std::to_string(currentReward_));
}

// Clears ownership and sums together with showing the items again; an item shown while its owner
// entry was still set could be driven into but never won.
void MoneyPickupOnline::OnMissionReset() {
    currentReward_ = 0;
    owners_.assign(items.size(), 0);
    taken_.clear();
    ++scoresVersion_;
    for (const auto& item : items)
        if (WorldPickupItem* i = item.get()) i->gameObject()->SetActive(true);
}

// Undoes the start in order: timer and countdown stop first, so no late start is sent. The race
// car is then removed while the connection still stands, because Destroy goes through the network
// client.
void MoneyPickupOnline::OnMissionEnd(bool success) {
    StopMissionTimer();
    StopRoutine(countdown_);
    if (!success) {
        SetLastFinishedDate(0);
        DisableMission();
    }
    DestroyNetworkPlayer();
    if (netClient().connected()) Disconnect();
    SetPlayerControls(true);
}

// Remembers the player's own car, makes the race car at the spawn point and moves the player over.
// Without a catalogue car it returns before the own car is touched, and racePlayerCar stays as it
// was.
void MoneyPickupOnline::CreateNetworkPlayer() {
    originalPlayerCar = CarManager::Car(PlayerCar::Car());
    playerCar = originalPlayerCar.enterExit.get();
    // A place outside the list falls back to the first point: place 5 with four points gives 0.
    const int index = playerSpawnPosition >= 0 && playerSpawnPosition < static_cast<int>(spawn.size())
                          ? playerSpawnPosition
                          : 0;
    dt::GameObject* point = spawn.empty() ? nullptr : spawn[static_cast<std::size_t>(index)].get();
    const dt::Vec3 position = point ? point->transform()->position() : dt::Vec3(0.0f);
    const dt::Quat rotation = point ? point->transform()->rotation() : dt::IdentityQuat();
    CarSettings* catalogue = CarSettings::Instance();
    CarState* state = catalogue ? catalogue->FindCarById(GameState::DefaultCar()) : nullptr;
    // The saved choice may not be in the catalogue; the catalogue's own default is then used.
    if (!state && catalogue) state = catalogue->ResolveDefaultCar();
    if (!state) {
        dt::Log::Error("MoneyPickupOnline " + missionID + ": no catalogue car to drive online");
        return;
    }
    dt::GameObject* car = state->InstantiateGameModel(position, rotation, nullptr, true);
    if (!car) return;
    racePlayerCar = CarManager::Car(car);
    Log("Network car made at spawn point " + std::to_string(index));
    // From here on the items react to this car and to no other.
    for (const auto& item : items)
        if (auto* mine = dt::ComponentCast<MoneyPickupOnlineItem>(item.get())) mine->taker = car;

    EnterExitCar* previous = originalPlayerCar.enterExit.get();
    // The event for leaving is sent before the old car is switched off, and the one for entering
    // follows for the new seat, so listeners see the change in that order.
    if (previous && previous->isPlayerIn) GlobalEvents::OnPlayerInCarStateChanged(false, previous);
    if (dt::GameObject* old = originalPlayerCar.gameObject()) old->SetActive(false);
    if (EnterExitCar* seat = racePlayerCar.enterExit.get())
        GlobalEvents::OnPlayerInCarStateChanged(true, seat);
    if (auto* tuning = car->GetComponent<TuningController>()) {
        // Initialize comes before Load, so the saved tuning is applied to a controller that is set
        // up.
        tuning->Initialize();
        tuning->Load();
    }
    if (dt::VehicleController* controller = racePlayerCar.controller.get())
        GameSettings::ApplyToCar(GameSettings::Instance(), *controller);
}

// Reverses CreateNetworkPlayer. With no race car it returns at once, and the empty racePlayerCar
// set at the end makes a second call do nothing.
void MoneyPickupOnline::DestroyNetworkPlayer() {
    dt::GameObject* car = racePlayerCar.gameObject();
    if (!car) return;
    // Cleared first, so the items no longer react to a car that is about to go.
    for (const auto& item : items)
        if (auto* mine = dt::ComponentCast<MoneyPickupOnlineItem>(item.get())) mine->taker = nullptr;
    dt::GameObject* previous = originalPlayerCar.gameObject();
    if (previous) {
        // The own car takes over the place where the race car stopped, which has to be read before
        // that car is destroyed.
        previous->transform()->SetPositionAndRotation(car->transform()->position(),
                                                      car->transform()->rotation());
        previous->SetActive(true);
    }
    if (EnterExitCar* seat = racePlayerCar.enterExit.get())
        GlobalEvents::OnPlayerInCarStateChanged(false, seat);
    // If the network client does not destroy the car, it is removed locally, so it is not left in
    // the scene.
    if (!netClient().Destroy(car)) dt::GameObject::Destroy(car);
    if (EnterExitCar* seat = originalPlayerCar.enterExit.get())
        GlobalEvents::OnPlayerInCarStateChanged(true, seat);
    racePlayerCar = CarManager::Car();
}

}  // namespace drivetown
