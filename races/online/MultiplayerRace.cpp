/*
 * Runs one client's side of an online circuit race, from waiting for a full room to paying the
 * local player. Mission hooks, room events and network calls drive it, and the handlers that move
 * the race on check the stage first, so late or repeated calls do nothing. Cars enter through
 * OnCarSpawned, RankingLoop sorts them while racing, and checkpoint hits count laps until a finish
 * is sent. That finish counts once it returns through OnRacerFinished, which ranks the cars before
 * ending the mission. The lists leaderboard_ and rankedNames_ share one index and must change
 * together.
 */
#include "races/online/MultiplayerRace.h"

#include <algorithm>

#include "core/player/PlayerCar.h"
#include "economy/PlayerMoney.h"
#include "online/car/NetworkCarController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Text.h"
#include "races/RaceDriver.h"
#include "races/RaceUI.h"
#include "races/online/NetworkRaceCar.h"
#include "races/online/NetworkRacer.h"
#include "vehicle/fuel/Gasoline.h"

namespace drivetown {
namespace {

// Does nothing when there is no player car or the car has no Gasoline component.
void SetFuelUse(bool on) {
    if (dt::GameObject* car = PlayerCar::Car())
        if (auto* fuel = car->GetComponent<Gasoline>()) fuel->SetEnabled(on);
}

// Null when the car has no racer or the racer is of another type, so callers must check the
// result.
const NetworkRacer* RacerOf(const RaceCar& car) {
    return dynamic_cast<const NetworkRacer*>(car.racer.get());
}

}  // namespace

// --- what the race tells

int MultiplayerRace::PlayerPlace() const {
    const RaceCar* own = playerCar_.get();
    if (!own) return -1;
    for (std::size_t i = 0; i < leaderboard_.size(); ++i)
        if (leaderboard_[i].get() == own) return static_cast<int>(i);
    return -1;
}

// With a reward of 500, places 0 to 3 give 500, 250, 125 and 62; a player who is not ranked gets
// 0.
std::int32_t MultiplayerRace::CurrentReward() const {
    const int place = PlayerPlace();
    std::int32_t amount = place < 0 ? 0 : reward;
    // Halved by division: far enough down it reaches 0 and stays there.
    for (int i = 0; i < place && amount != 0; ++i) amount /= 2;
    return amount;
}

int MultiplayerRace::CurrentLap() const {
    if (!playerCar_.get()) return 0;
    // After the last lap completedLaps + 1 would run past the race, for example 4 of 3, so it is
    // capped at laps. The inner max keeps the result at 1 or more when laps is 0.
    return std::min(completedLaps + 1, std::max(laps, 1));
}

float MultiplayerRace::BestTime() const {
    // The default of -1 means no time is stored yet; OnWaypointReached takes a best time of 0 or
    // less as none.
    return dt::Prefs::GetFloat(BestTimeKey(), -1.0f);
}

void MultiplayerRace::SetBestTime(float seconds) {
    dt::Prefs::SetFloat(BestTimeKey(), seconds);
}

std::string MultiplayerRace::OrderText() const {
    std::string text;
    for (const dt::Ref<RaceCar>& car : leaderboard_) {
        const RaceCar* c = car.get();
        // DropGoneCars calls this while later entries may still point to cars that are gone, so
        // those are skipped.
        if (!c) continue;
        if (!text.empty()) text += ", ";
        text += c->racer ? c->racer->GetName() : std::string("?");
    }
    return text;
}

// --- set-up

void MultiplayerRace::OnCreate() {
    OnlineMission::OnCreate();
    if (dt::NetworkView* v = view()) {
        // The server stamps the sender: a player can only ever finish for itself.
        v->AddRpc<>("OnRacerFinished", this, [this](const dt::NetMessageInfo& info) {
            // Without a sender there is no telling whose finish this is, so the call is dropped.
            if (!info.sender) return;
            OnRacerFinished(info.senderActor, info.sender->isLocal);
        });
    }
}

void MultiplayerRace::OnEnable() {
    OnlineMission::OnEnable();
    waypoints = gameObject()->GetComponentInChildren<dt::WaypointsContainer>(true);
    // Rebuilt on each enable, so enabling again does not append the checkpoints twice. The list
    // order is the driving order, and the last entry is the finish line.
    raceWaypoints.clear();
    for (RaceWaypoint* checkpoint : gameObject()->GetComponentsInChildren<RaceWaypoint>(true))
        raceWaypoints.emplace_back(checkpoint);
    player = dt::GameObject::FindFirst<PlayerBehaviour>(true);
}

void MultiplayerRace::OnDisable() {
    if (spawnListener_) NetworkCarController::onCarSpawned().RemoveListener(spawnListener_);
    spawnListener_ = 0;
    FollowCheckpoint(nullptr);
    OnlineMission::OnDisable();
}

// Resets what an earlier race may have left behind before the displays are refreshed: ShowLap and
// UpdateWaypoints read the counters set here. Walking and fuel use are switched off for the race;
// OnMissionEnd restores the first and ExitRace the second.
void MultiplayerRace::OnMissionStart() {
    OnMissionStageChanged(Stage::STARTED);
    playerLaps = 1;
    completedLaps = 0;
    currentWaypoint = 0;
    timer = 0.0f;
    bestTime = BestTime();
    rewardsPaid = 0;
    paidReward = 0;
    finishSent_ = false;
    finishOrder.clear();
    cars.clear();
    leaderboard_.clear();
    rankedNames_.clear();
    playerCar_ = nullptr;
    ShowLap();
    UpdateWaypoints();
    if (PlayerBehaviour* walker = player.get()) walker->SetEnabled(false);
    SetFuelUse(false);
    // An id of 0 means not subscribed. The check keeps a restart from adding a second listener,
    // which would report each car twice.
    if (!spawnListener_) {
        // The listener holds a Ref instead of `this`, so a spawn reported after the race object is
        // gone finds null and does nothing.
        const dt::Ref<MultiplayerRace> self(this);
        spawnListener_ = NetworkCarController::onCarSpawned().AddListener(
            [self](NetworkCarController* car, const dt::NetPlayer* p) {
                if (MultiplayerRace* race = self.get()) race->OnCarSpawned(car, p);
            });
    }
}

// --- the room and the start

void MultiplayerRace::OnMatchmakerEvent(MatchmakerEventType e, const MatchmakerEventArg& arg) {
    OnlineMission::OnMatchmakerEvent(e, arg);
    if (!Started()) return;
    switch (e) {
        case MatchmakerEventType::PLAYER_CONNECTED: {
            const dt::NetRoom* room = netClient().room();
            // Only the master starts the race, and only with every seat taken; the other clients
            // wait for its StartCountDown call.
            if (!room || !netClient().isMasterClient() || room->playerCount() != room->maxPlayers) break;
            // A running delay or a later stage means the start is already under way, so a repeated
            // event must not launch a second one.
            if (startDelay_.IsRunning() || CurrentStage != Stage::CONNECTED) break;
            netClient().CloseRoom();
            startDelay_ = StartRoutine(StartAfterDelay());
            break;
        }
        case MatchmakerEventType::PLAYER_DISCONNECTED: {
            const auto* const* left = std::get_if<const dt::NetPlayer*>(&arg);
            if (!left || !*left) break;
            // The car stays listed here and its racer is only marked as disconnected; DropGoneCars
            // removes the entry once the car object itself is gone.
            for (const dt::Ref<RaceCar>& car : cars)
                if (RaceCar* c = car.get(); c && c->racer)
                    if (const NetworkRacer* racer = RacerOf(*c);
                        racer && racer->actorNumber == (*left)->actorNumber)
                        c->racer->SetConnected(false);
            break;
        }
        case MatchmakerEventType::DISCONNECTED:
            // Losing the connection before the finish ends the race as a failure; after it, the
            // result stands.
            if (!Finished()) FinishMission(false);
            break;
        default:
            break;
    }
}

dt::Routine MultiplayerRace::StartAfterDelay() {
    co_await dt::WaitSeconds(START_DELAY);
    Log("The room is full; starting the countdown");
    SendToAll("StartCountDown");
}

// The start delay runs on the master alone, so it is lost if that player leaves during it. The new
// master therefore replays the PLAYER_CONNECTED check, which closes the room and starts a fresh
// delay if the room is still full.
void MultiplayerRace::OnMasterSwitched(const dt::NetPlayer& newMaster) {
    OnlineMission::OnMasterSwitched(newMaster);
    if (Started() && CurrentStage == Stage::CONNECTED && newMaster.isLocal)
        OnMatchmakerEvent(MatchmakerEventType::PLAYER_CONNECTED, &netClient().localPlayer());
}

void MultiplayerRace::StartCountDown() {
    // One countdown and one car per race, whatever arrives twice.
    if (!Started() || CurrentStage != Stage::CONNECTED) return;
    OnlineMission::StartCountDown();
    CreateNetworkPlayer();
}

void MultiplayerRace::OnCarSpawned(NetworkCarController* spawned, const dt::NetPlayer* owner) {
    if (!Started() || !spawned || !owner) return;
    dt::GameObject* object = spawned->gameObject();
    // A car that already carries a RaceCar has been set up, so a repeated spawn report cannot
    // enter it twice.
    if (object->GetComponent<RaceCar>()) return;
    const bool local = owner->isLocal;
    if (local) {
        auto* tracker = object->AddComponent<RaceDriver>();
        // The driver component is there to track the waypoint path, not to steer: the player keeps
        // control of the car.
        tracker->ControlCar = false;
        tracker->waypointsContainer = waypoints;
        tracker->currentWaypoint = 0;
        tracker->obstacleLayers = obstacle;
        tracker->smoothedSteer = true;
    }
    auto* car = object->AddComponent<NetworkRaceCar>();
    car->isPlayerCar = local;
    // Must be set before AddRaceCar, which reads the racer's name for rankedNames_.
    car->racer = std::make_shared<NetworkRacer>(owner, netClient());
    AddRaceCar(car);
}

// Appends to all three lists at the same time, which keeps the names aligned with leaderboard_.
// The new car goes last until the next ranking pass sorts it.
void MultiplayerRace::AddRaceCar(RaceCar* car) {
    if (!car) return;
    cars.emplace_back(car);
    leaderboard_.emplace_back(car);
    rankedNames_.push_back(car->racer ? car->racer->GetName() : std::string("?"));
    if (car->isPlayerCar) playerCar_ = car;
    Log("Race car of " + rankedNames_.back() + " joined the grid");
}

void MultiplayerRace::OnRaceStart() {
    // A second start while playing would reset the timer in the middle of a lap.
    if (!Started() || CurrentStage == Stage::PLAYING) return;
    OnlineMission::OnRaceStart();
    StopRoutine(startDelay_);
    timer = 0.0f;
    SetHandbrake(0.0f);
    // Comes after the base call because checkpoints are followed, and arrows shown, only in the
    // PLAYING stage.
    UpdateWaypoints();
    // Stopping the old handle first keeps two ranking loops from running side by side.
    StopRoutine(ranking_);
    ranking_ = StartRoutine(RankingLoop());
}

// --- while racing

dt::Routine MultiplayerRace::RankingLoop() {
    for (;;) {
        OnUpdateLeaderboard();
        co_await dt::WaitSeconds(LEADERBOARD_UPDATE_TIME);
    }
}

// A strict order: two cars that tie are not higher than each other, so the sort leaves them
// unswapped.
bool MultiplayerRace::IsCarHigherInLeaderboard(const RaceCar& car1, const RaceCar& car2) const {
    if (car1.Finished != car2.Finished) return car1.Finished;
    if (car1.Finished) {
        // The position in finishOrder decides: with {7, 3}, actor 7 gets 0 and beats actor 3 with
        // 1. An actor that is not listed gets the list's size and so ranks behind the listed ones.
        const auto index = [this](const RaceCar& car) {
            const NetworkRacer* racer = RacerOf(car);
            const auto at = racer ? std::find(finishOrder.begin(), finishOrder.end(), racer->actorNumber)
                                  : finishOrder.end();
            return at - finishOrder.begin();
        };
        return index(car1) < index(car2);
    }
    return car1.GetTotalPassedDistance() > car2.GetTotalPassedDistance();
}

// An exchange sort that puts the highest car first. Distances 10, 30, 20 become 30, 10, 20 in the
// pass for i = 1 and 30, 20, 10 in the pass for i = 2. Gone cars are dropped first because the
// comparison dereferences each entry unchecked.
void MultiplayerRace::OnUpdateLeaderboard() {
    DropGoneCars();
    std::vector<dt::Ref<RaceCar>>& order = leaderboard_;
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = 0; j < order.size(); ++j)
            if (i != j && IsCarHigherInLeaderboard(*order[i].get(), *order[j].get())) {
                std::swap(order[i], order[j]);
                // The names move with their cars, since a dropped car can no longer be asked for
                // its name.
                std::swap(rankedNames_[i], rankedNames_[j]);
            }
}

void MultiplayerRace::DropGoneCars() {
    std::erase_if(cars, [](const dt::Ref<RaceCar>& car) { return !car.get(); });
    for (std::size_t i = 0; i < leaderboard_.size();) {
        if (leaderboard_[i].get()) {
            ++i;
            continue;
        }
        // Copied before the erase, as the log line below still needs it. The index does not
        // advance after an erase, because the next entry has moved into this slot.
        const std::string name = rankedNames_[i];
        leaderboard_.erase(leaderboard_.begin() + static_cast<std::ptrdiff_t>(i));
        rankedNames_.erase(rankedNames_.begin() + static_cast<std::ptrdiff_t>(i));
        dt::Log::Info("Online race: " + name + " left the race; order: " + OrderText());
    }
}

void MultiplayerRace::OnFrame() {
    // A player who left takes its car: it leaves the ranking at once.
    if (leaderboard_.size() != cars.size() ||
        std::any_of(leaderboard_.begin(), leaderboard_.end(), [](const auto& car) { return !car.get(); }))
        DropGoneCars();
    if (CurrentStage != Stage::PLAYING) return;
    timer += dt::Time::deltaTime();
    // The panel is refreshed at most every TIMER_UI_INTERVAL. The interval runs on unscaled time,
    // while the race timer adds up deltaTime.
    if (dt::Time::unscaledTime() < nextTimerUiUpdateTime) return;
    nextTimerUiUpdateTime = static_cast<float>(dt::Time::unscaledTime()) + TIMER_UI_INTERVAL;
    if (MissionUI* panel = ui.get()) panel->OnUpdateTimer(timer, bestTime);
}

void MultiplayerRace::OnFixedStep() {
    OnlineMission::OnFixedStep();
    // A finished car waits at the line until the player leaves.
    if (CurrentStage == Stage::FINISHED) SetHandbrake(1.0f);
}

void MultiplayerRace::SetHandbrake(float value) {
    if (dt::VehicleController* car = RacePlayerCar.controller.get()) {
        // Copies the current input and changes just the handbrake, so steering and the other
        // inputs keep their values.
        dt::VehicleInput input = car->input();
        input.handbrake = value;
        car->SetInput(input);
    }
}

// Keeps at most one checkpoint subscribed: the previous listener is removed before a new one is
// added. Passing null just stops following.
void MultiplayerRace::FollowCheckpoint(RaceWaypoint* checkpoint) {
    if (RaceWaypoint* previous = followed_.get())
        previous->onWaypointReached.RemoveListener(followedListener_);
    followed_ = checkpoint;
    followedListener_ = 0;
    if (!checkpoint) return;
    const dt::Ref<MultiplayerRace> self(this);
    followedListener_ = checkpoint->onWaypointReached.AddListener([self] {
        if (MultiplayerRace* race = self.get()) race->OnWaypointReached();
    });
}

void MultiplayerRace::UpdateWaypoints() {
    const int count = static_cast<int>(raceWaypoints.size());
    // Once the finish is sent the player counts as no longer playing, so arrows and finish sign go
    // off and no checkpoint is followed.
    const bool playing = CurrentStage == Stage::PLAYING && !finishSent_;
    // With laps = 3 this turns true at completedLaps = 2, while the third lap is being driven.
    const bool finalLap = completedLaps + 1 >= laps;
    for (int i = 0; i < count; ++i) {
        RaceWaypoint* checkpoint = raceWaypoints[static_cast<std::size_t>(i)].get();
        if (!checkpoint) continue;
        const bool finish = i == count - 1 && finalLap && playing;
        checkpoint->ShowFinish(finish);
        checkpoint->ShowArrow(!finish && playing);
        checkpoint->gameObject()->SetActive(Started() && i == currentWaypoint);
    }
    FollowCheckpoint(nullptr);
    if (playing && count > 0)
        FollowCheckpoint(raceWaypoints[static_cast<std::size_t>(currentWaypoint % count)].get());
}

// Advances one checkpoint, and one lap at the last. With 5 checkpoints, index 3 moves on to 4;
// reaching 4 completes a lap and wraps to 0, unless it was the final lap.
void MultiplayerRace::OnWaypointReached() {
    const int count = static_cast<int>(raceWaypoints.size());
    if (count == 0 || CurrentStage != Stage::PLAYING || finishSent_) return;
    Log("Player reached " + std::to_string(currentWaypoint + 1) + "/" + std::to_string(count) + " point");
    // Unsubscribed before anything else, so the same checkpoint cannot count again before
    // UpdateWaypoints picks the next one.
    FollowCheckpoint(nullptr);
    if (currentWaypoint == count - 1) {
        ++completedLaps;
        // The timer restarts at the line, so this compares single lap times, not the whole race.
        if (bestTime <= 0.0f || timer < bestTime) {
            bestTime = timer;
            SetBestTime(timer);
        }
        timer = 0.0f;
        if (completedLaps >= laps) {
            // Finished once the server has put this finish among the others.
            finishSent_ = true;
            UpdateWaypoints();
            SetHandbrake(1.0f);
            SendToAll("OnRacerFinished");
            return;
        }
        playerLaps = completedLaps + 1;
    }
    currentWaypoint = (currentWaypoint + 1) % count;
    UpdateWaypoints();
    ShowLap();
}

void MultiplayerRace::OnRacerFinished(std::int32_t actor, bool local) {
    // A repeated finish must not give the actor a second position in the order.
    if (std::find(finishOrder.begin(), finishOrder.end(), actor) != finishOrder.end()) return;
    if (local && !finishSent_) {
        dt::Log::Warning("Online race: a finish of the local player that it never sent; ignored");
        return;
    }
    bool known = false;
    for (const dt::Ref<RaceCar>& car : cars)
        if (RaceCar* c = car.get())
            if (const NetworkRacer* racer = RacerOf(*c); racer && racer->actorNumber == actor) {
                c->Finished = true;
                known = true;
            }
    // A finish from an actor without a car here takes no position.
    if (!known) return;
    finishOrder.push_back(actor);
    // Ranks right away instead of waiting for the loop, so the place is up to date when the
    // mission ends and the reward is worked out from it.
    OnUpdateLeaderboard();
    dt::Log::Info("Online race: actor " + std::to_string(actor) + " finished " +
                  std::to_string(finishOrder.size()) + "; order: " + OrderText());
    if (local && Started() && !Finished()) FinishMission(true);
}

void MultiplayerRace::ShowLap() {
    if (auto* panel = dt::ComponentCast<RaceUI>(ui.get())) panel->OnUpdateLap(playerLaps, laps);
}

// --- the end

void MultiplayerRace::OnReward() {
    const std::int32_t amount = CurrentReward();
    ++rewardsPaid;
    paidReward = amount;
    if (MissionUI* panel = ui.get()) {
        if (dt::Text* text = panel->reward.get()) text->SetText(std::to_string(amount));
        if (dt::Text* text = panel->finalReward.get()) text->SetText(std::to_string(amount));
    }
    // PlayerPlace counts from 0, so 1 is added for display; a player who is not ranked shows as
    // place 0 with an amount of 0.
    if (auto* panel = dt::ComponentCast<RaceUI>(ui.get()))
        if (dt::Text* text = panel->placeText.get()) text->SetText(std::to_string(PlayerPlace() + 1));
    dt::Log::Info("Online race: paid " + std::to_string(amount) + " for place " +
                  std::to_string(PlayerPlace() + 1));
    if (PlayerMoney* account = money.get())
        account->AddMoney(amount);
    else
        dt::Log::Error("Online race [" + gameObject()->name() + "]: no PlayerMoney, the reward of " +
                       std::to_string(amount) + " is not paid");
}

// Stops the timers and routines first, so no countdown or ranking pass runs on into a race that
// has ended.
void MultiplayerRace::OnMissionEnd(bool success) {
    StopMissionTimer();
    StopOnlineRoutines();
    StopRoutine(startDelay_);
    StopRoutine(ranking_);
    if (!success) {
        SetLastFinishedDate(0);
        DisableMission();
    }
    // Cars that spawn after the end must not join the ranking; OnMissionStart subscribes again
    // because the id is back to 0.
    if (spawnListener_) NetworkCarController::onCarSpawned().RemoveListener(spawnListener_);
    spawnListener_ = 0;
    UpdateWaypoints();
    if (PlayerBehaviour* walker = player.get()) walker->SetEnabled(true);
}

// Empties the lists before destroying the player's own car, so DropGoneCars finds no entry to log
// as a player leaving.
void MultiplayerRace::DestroyOppponents() {
    cars.clear();
    leaderboard_.clear();
    rankedNames_.clear();
    playerCar_ = nullptr;
    DestroyNetworkPlayer();
}

void MultiplayerRace::ExitRace() {
    DestroyOppponents();
    SetFuelUse(true);
    if (netClient().connected()) Disconnect();
}

}  // namespace drivetown
