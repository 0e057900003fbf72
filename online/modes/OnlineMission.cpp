/*
 * Turns stage changes and matchmaker events into the steps of an online race. Calls arriving
 * through the network view only change the stage; the stage handler then connects or starts the
 * countdown, and the matchmaker handler joins a room and begins the timed wait for a game. The two
 * routines are held by handles so that a race start or a failed end can stop them. The car code
 * swaps the player's own car for a room car and back, so DestroyNetworkPlayer relies on the two
 * car records CreateNetworkPlayer filled in.
 */
#include "online/modes/OnlineMission.h"

#include <algorithm>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "core/state/GameState.h"
#include "missions/OnlineMissionUI.h"
#include "online/RoomType.h"
#include "platform/engine/Log.h"
#include "platform/physics/Rigidbody.h"
#include "tuning/controller/TuningController.h"
#include "ui/UIPopup.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/catalogue/CarSettings.h"

namespace drivetown {
namespace {

using RestartListener = GlobalEvents::GlobalDelegate<>;
using SwitchListener = GlobalEvents::GlobalDelegate<int>;

constexpr float kPopupSeconds = 8.0f;
constexpr float kPopupFade = 0.2f;

}  // namespace

void OnlineMission::OnCreate() {
    TimedMission::OnCreate();
    isOnlineMission = true;
    view_ = gameObject()->GetComponent<dt::NetworkView>();
    if (dt::NetworkView* v = view_.get()) {
        // The names registered here must match the strings given to SendToAll, since a call is
        // matched to its handler by name.
        v->AddRpc<>("StartCountDown", this, [this](const dt::NetMessageInfo& info) {
            // Only the room's master starts the countdown.
            if (!info.sender || info.senderActor != netClient().room()->masterActor) return;
            StartCountDown();
        });
        v->AddRpc<>("OnRaceStart", this, [this](const dt::NetMessageInfo& info) {
            if (!info.sender || info.senderActor != netClient().room()->masterActor) return;
            OnRaceStart();
        });
    } else {
        // Without a view SendToAll returns quietly, so a countdown would end here without moving
        // the mission to PLAYING.
        dt::Log::Warning("OnlineMission " + missionID +
                         ": no network view on the mission; no calls reach it");
    }
}

void OnlineMission::OnEnable() {
    TimedMission::OnEnable();
    GlobalEvents::onRestartPressed.Subscribe(RestartListener::Bind<&OnlineMission::OnRestart>(this));
    GlobalEvents::onIntentToSwitchScene.Subscribe(SwitchListener::Bind<&OnlineMission::OnSceneSwitch>(this));
}

// Each Unsubscribe binds the same method and object as its Subscribe in OnEnable; the pairs must
// be changed together, or a disabled mission could still be called.
void OnlineMission::OnDisable() {
    GlobalEvents::onRestartPressed.Unsubscribe(RestartListener::Bind<&OnlineMission::OnRestart>(this));
    GlobalEvents::onIntentToSwitchScene.Unsubscribe(
        SwitchListener::Bind<&OnlineMission::OnSceneSwitch>(this));
    TimedMission::OnDisable();
}

// Leaves the network only while a mission is running; before the start, after the finish or when
// already offline a restart does nothing here.
void OnlineMission::OnRestart() {
    if (Started() && !Finished() && netClient().connected()) Disconnect();
}

void OnlineMission::OnSceneSwitch(int) {
    OnRestart();
}

// Sets the handbrake again on every fixed step, because other code may write the car's input
// between steps. The rest of the input is read back and kept, so steering and gas pass through
// unchanged.
void OnlineMission::OnFixedStep() {
    if (!Started() || CurrentStage == Stage::PLAYING) return;
    if (dt::VehicleController* car = RacePlayerCar.controller.get()) {
        dt::VehicleInput input = car->input();
        input.handbrake = 1.0f;
        car->SetInput(input);
    }
}

void OnlineMission::OnMissionStageChanged(Stage stage) {
    TimedMission::OnMissionStageChanged(stage);
    Log(std::string("Stage changed ") + Mission::StageName(stage));
    if (stage == Stage::COUNTDOWN) {
        // A repeated COUNTDOWN replaces the running count rather than adding a second one. The
        // flag is cleared before the new routine starts, so OnMasterSwitched can't mistake an
        // earlier countdown's end for this one's.
        StopRoutine(countdown_);
        countdownEnded_ = false;
        countdown_ = StartRoutine(CountdownRoutine());
    } else if (stage == Stage::STARTED) {
        Connect("1.0");
    }
}

void OnlineMission::OnMissionStart() {
    if (startTimerAtStart) StartMissionTimer();
    OnMissionStageChanged(Stage::STARTED);
}

void OnlineMission::OnMatchmakerEvent(MatchmakerEventType e, const MatchmakerEventArg& arg) {
    // Events that arrive while the mission isn't started are dropped, so they neither join a room
    // nor show a popup.
    if (!Started()) return;
    Log("Network event " + std::string(ToString(e)));
    switch (e) {
        case MatchmakerEventType::CONNECTION_LOST:
            UIPopup::ShowPopup(disconnectedTitleId, disconnectedMessageId, true, kPopupSeconds, kPopupFade);
            break;
        case MatchmakerEventType::CONNECTED:
            OnMissionStageChanged(Stage::CONNECTED);
            // The room size must fit in one byte: no spawn points still gives 1, and 300 gives
            // 255. Without the clamp 256 would wrap to 0.
            JoinRace(RoomType::GENERIC, missionID,
                     static_cast<std::uint8_t>(std::clamp<std::size_t>(spawn.size(), 1, 255)));
            // A second CONNECTED restarts the wait from zero instead of leaving two timers, either
            // of which could fail the mission.
            StopRoutine(lookingForGame_);
            lookingForGame_ = StartRoutine(LookingForGameRoutine());
            break;
        case MatchmakerEventType::ROOM_JOINED: {
            const auto players = netClient().players();
            const auto local = std::find_if(players.begin(), players.end(),
                                            [](const dt::NetPlayer* p) { return p->isLocal; });
            // The local player's place in the client's player list, or 0 if it isn't listed. This
            // is separate from the index DecideSpawnIndex gives for the networked car.
            playerIndex = local == players.end() ? 0 : static_cast<int>(local - players.begin());
            // Raises the event for the local player too, through the virtual method, so an
            // override handles its own arrival in the same way as anyone else's.
            OnMatchmakerEvent(MatchmakerEventType::PLAYER_CONNECTED, &netClient().localPlayer());
            break;
        }
        default:
            break;
    }
    (void)arg;
}

void OnlineMission::OnMasterSwitched(const dt::NetPlayer& newMaster) {
    TimedMission::OnMasterSwitched(newMaster);
    // The old master would have ended the countdown for everyone; the new one does.
    if (Started() && CurrentStage == Stage::COUNTDOWN && newMaster.isLocal && countdownEnded_) {
        Log("The master left after the countdown; starting the game for everyone");
        SendToAll("OnRaceStart");
    }
}

// Does nothing without a view or outside a room. The sender's own stage also changes only when the
// call comes back from the server, so callers must not expect it to have changed on return.
void OnlineMission::SendToAll(const char* call) {
    dt::NetworkView* v = view_.get();
    if (!v || !netClient().inRoom()) return;
    v->Rpc(call, dt::net::RpcTarget::AllViaServer);
}

void OnlineMission::StartCountDown() {
    OnMissionStageChanged(Stage::COUNTDOWN);
}

// Both routines must stop here: a looking-for-game wait left running would fail the mission in the
// middle of the race.
void OnlineMission::OnRaceStart() {
    OnMissionStageChanged(Stage::PLAYING);
    StopMissionTimer();
    StopOnlineRoutines();
}

void OnlineMission::StopOnlineRoutines() {
    StopRoutine(lookingForGame_);
    StopRoutine(countdown_);
}

// A panel that is missing or of another type simply shows no count; the countdown itself goes on.
void OnlineMission::OnCountdownUpdate(int timer) {
    if (auto* panel = dt::ComponentCast<OnlineMissionUI>(ui.get())) panel->SetCountdown(timer);
}

// Shows 3, 2, 1 and 0, waiting a second after each, so it ends about four seconds after it began.
dt::Routine OnlineMission::CountdownRoutine() {
    int timer = 3;
    while (timer >= 0) {
        OnCountdownUpdate(timer);
        co_await dt::WaitSeconds(1.0f);
        --timer;
    }
    // Set on every client, master or not, so one promoted later knows its own count is over. Who
    // is master is asked only now, so a client promoted during the count still sends the start.
    countdownEnded_ = true;
    if (netClient().isMasterClient()) SendToAll("OnRaceStart");
}

dt::Routine OnlineMission::LookingForGameRoutine() {
    co_await dt::WaitSeconds(maxWailingTime);
    Log("No game found in time");
    FinishMission(false);
    UIPopup::ShowPopup(popupTitleNoGame, popupMessageNoGame, true, kPopupSeconds, kPopupFade);
}

// A failed end also stops the routines, resets the finish date and disables the mission; a
// successful one skips these. Both disconnect if still connected.
void OnlineMission::OnMissionEnd(bool success) {
    StopMissionTimer();
    if (!success) {
        StopOnlineRoutines();
        SetLastFinishedDate(0);
        DisableMission();
    }
    if (netClient().connected()) Disconnect();
}

dt::GameObject* OnlineMission::GetPlayerSpawnPosition() {
    // Must come before the clamp, whose upper bound would be -1 for an empty list. With 4 points a
    // playerIndex of 6 gives the last one, 3.
    if (spawn.empty()) return nullptr;
    const std::size_t index =
        static_cast<std::size_t>(std::clamp<int>(playerIndex, 0, static_cast<int>(spawn.size()) - 1));
    return spawn[index].get();
}

// An index outside the list falls back to 0, not to the nearest point: with 4 points, 4 gives 0.
// With no points the result is also 0, so the caller must check for an empty list.
int OnlineMission::DecideSpawnIndex() const {
    const int index = netClient().inRoom() ? SettledSpawnIndex() : 0;
    return index >= 0 && index < static_cast<int>(spawn.size()) ? index : 0;
}

void OnlineMission::CreateNetworkPlayer() {
    // Recorded before the room car is announced as the player's, so that DestroyNetworkPlayer can
    // bring this car back.
    OriginalPlayerCar = CarManager::Car(PlayerCar::Car());
    const int index = DecideSpawnIndex();
    dt::GameObject* point = spawn.empty() ? nullptr : spawn[static_cast<std::size_t>(index)].get();
    const dt::Vec3 position = point ? point->transform()->position() : dt::Vec3(0.0f);
    const dt::Quat rotation = point ? point->transform()->rotation() : dt::IdentityQuat();
    CarSettings* catalogue = CarSettings::Instance();
    // Tries the default car's id first, then the catalogue's own fallback. If neither gives a car,
    // the method ends with the player's own car still active.
    CarState* state = catalogue ? catalogue->FindCarById(GameState::DefaultCar()) : nullptr;
    if (!state && catalogue) state = catalogue->ResolveDefaultCar();
    if (!state) {
        dt::Log::Error("OnlineMission " + missionID + ": no catalogue car to drive online");
        return;
    }
    dt::GameObject* car = state->InstantiateGameModel(position, rotation, nullptr, true);
    if (!car) return;
    usedSpawnIndex = index;
    RacePlayerCar = CarManager::Car(car);
    Log("Network car made at spawn point " + std::to_string(index));

    EnterExitCar* previous = OriginalPlayerCar.enterExit.get();
    // The leaving event goes out while the old car is still active and before the entering event,
    // so listeners never see the player in two cars.
    if (previous && previous->isPlayerIn) GlobalEvents::OnPlayerInCarStateChanged(false, previous);
    if (dt::GameObject* old = OriginalPlayerCar.gameObject()) old->SetActive(false);
    if (EnterExitCar* seat = RacePlayerCar.enterExit.get())
        GlobalEvents::OnPlayerInCarStateChanged(true, seat);

    if (auto* tuning = car->GetComponent<TuningController>()) {
        tuning->Initialize();
        tuning->Load();
    }
    if (dt::VehicleController* controller = RacePlayerCar.controller.get()) {
        controller->StartEngine();
        const bool night = applyDayTime && dayTime == DayTime::NIGHT;
        controller->lowBeam = night;
        controller->highBeam = night;
        dt::VehicleInput input = controller->input();
        input.gas = 0.0f;
        controller->SetInput(input);
        GameSettings::ApplyToCar(GameSettings::Instance(), *controller);
    }
    if (auto* body = car->GetComponent<dt::Rigidbody>()) body->SetVelocity(dt::Vec3(0.0f));
}

void OnlineMission::DestroyNetworkPlayer() {
    // With no room car there is nothing to undo; since the record is cleared at the end, a second
    // call returns here.
    dt::GameObject* car = RacePlayerCar.gameObject();
    if (!car) return;
    if (EnterExitCar* seat = RacePlayerCar.enterExit.get())
        GlobalEvents::OnPlayerInCarStateChanged(false, seat);
    dt::GameObject* previous = OriginalPlayerCar.gameObject();
    if (previous) {
        // The old car takes over the room car's place and heading, which must be read before that
        // car is destroyed.
        previous->transform()->SetPositionAndRotation(car->transform()->position(),
                                                      car->transform()->rotation());
        previous->SetActive(true);
    }
    if (EnterExitCar* seat = OriginalPlayerCar.enterExit.get())
        GlobalEvents::OnPlayerInCarStateChanged(true, seat);
    // Falls back to a plain local destroy when the network client doesn't take the object, for
    // instance a car it doesn't manage.
    if (!netClient().Destroy(car)) dt::GameObject::Destroy(car);
    RacePlayerCar = CarManager::Car();
}

}  // namespace drivetown
