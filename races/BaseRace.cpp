/*
 * Runs a race as a mission whose stage decides what the other methods do. Entering resets the
 * counters, the countdown routine leads to OnRaceStart, and from there a second routine keeps
 * sorting the leaderboard while checkpoint notices drive the laps. One checkpoint at a time is
 * listened to; reaching it moves currentWaypoint on or finishes the mission. Because
 * UpdateWaypoints and OnFixedStep read CurrentStage, a stage change has to come before the calls
 * that depend on it.
 */
#include "races/BaseRace.h"

#include <algorithm>
#include <string>

#include "core/player/PlayerCar.h"
#include "economy/PlayerMoney.h"
#include "localization/LocalizationManager.h"
#include "missions/OnlineMissionUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextFormat.h"
#include "vehicle/fuel/Gasoline.h"

namespace drivetown {

int BaseRace::PlayerPlace() const {
    const RaceCar* own = playerCar_.get();
    // Without this return, a leaderboard entry whose reference is null would compare equal to the
    // missing player car and be given a place.
    if (!own) return -1;
    for (std::size_t i = 0; i < leaderboard_.size(); ++i)
        if (leaderboard_[i].get() == own) return static_cast<int>(i);
    return -1;
}

std::int32_t BaseRace::RewardForPlace(std::int32_t amount, int place) {
    if (place < 0) return 0;
    // 500 for place 3 goes 250, 125, 62; the loop stops early once the amount is 0.
    for (int i = 0; i < place && amount != 0; ++i) amount /= 2;
    return amount;
}

int BaseRace::CurrentLap() const {
    if (CurrentStage != Stage::PLAYING && CurrentStage != Stage::FINISHED) return 0;
    // After the finish completedLaps equals laps, so the cap keeps a 3-lap race showing lap 3 and
    // not 4.
    return std::min(completedLaps + 1, std::max(laps, 1));
}

std::int32_t BaseRace::CurrentReward() const {
    const int place = PlayerPlace();
    return place < 0 ? 0 : RewardForPlace(reward, place);
}

void BaseRace::OnEnable() {
    Mission::OnEnable();
    waypoints = gameObject()->GetComponentInChildren<dt::WaypointsContainer>(true);
    spawn = gameObject()->GetComponentInChildren<SpawnPoints>(true);
    raceWaypoints.clear();
    for (RaceWaypoint* checkpoint : gameObject()->GetComponentsInChildren<RaceWaypoint>(true))
        raceWaypoints.emplace_back(checkpoint);
    OnMissionStageChanged(Stage::DISABLED);
    player = dt::GameObject::FindFirst<PlayerBehaviour>(true);
}

void BaseRace::OnMissionStageChanged(Stage stage) {
    // A copy, in grid order to begin with: sorting the leaderboard leaves the order of cars alone.
    // It is made before the base call, so whatever that call sets off finds the rows in place.
    if (stage == Stage::COUNTDOWN) leaderboard_.assign(cars.begin(), cars.end());
    Mission::OnMissionStageChanged(stage);
    if (stage == Stage::FINISHED) UpdateWaypoints();
}

void BaseRace::OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger) {
    Mission::OnPlayerInMissionTrigger(type, inTrigger);
    if (type != MissionTriggerType::START || !inTrigger) return;
    MissionUI* panel = ui.get();
    dt::Text* text = panel ? panel->reward.get() : nullptr;
    if (!text) return;
    // The plain number is used when there is no format id, no localization manager or no text for
    // the id.
    std::string format = "{0}";
    if (!rewardFormatId.empty())
        if (const auto* texts = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>())
            if (std::optional<std::string> localized = texts->GetValue(rewardFormatId)) format = *localized;
    text->SetText(dt::FormatText(format, reward));
}

void BaseRace::OnMissionStart() {
    OnRaceEnter();
    if (PlayerBehaviour* walker = player.get()) walker->SetEnabled(false);
}

// The result is ignored: a failed race needs its routines stopped and the walking player enabled
// again just as a won one does.
void BaseRace::OnMissionEnd(bool) {
    OnRaceFinish();
    if (PlayerBehaviour* walker = player.get()) walker->SetEnabled(true);
}

void BaseRace::OnReward() {
    const std::int32_t amount = CurrentReward();
    ++rewardsPaid;
    paidReward = amount;
    if (MissionUI* panel = ui.get())
        if (dt::Text* text = panel->reward.get()) text->SetText(std::to_string(amount));
    if (PlayerMoney* account = money.get())
        account->AddMoney(amount);
    else
        dt::Log::Error("Race [" + gameObject()->name() + "]: no PlayerMoney, the reward of " +
                       std::to_string(amount) + " is not paid");
}

void BaseRace::OnRaceEnter() {
    OnMissionStageChanged(Stage::STARTED);
    currentWaypoint = 0;
    completedLaps = 0;
    rewardsPaid = 0;
    paidReward = 0;
    moneyAtEnter = money.get() ? money->Money() : -1;
    UpdateWaypoints();
}

void BaseRace::StartCountDown() {
    OnMissionStageChanged(Stage::COUNTDOWN);
    // Held from now on, before any driver's first step.
    SetHandbrakes(1.0f);
    // A second call replaces the running countdown; two of them would each reach OnRaceStart.
    StopRoutine(countdown_);
    countdown_ = StartRoutine(Countdown());
}

dt::Routine BaseRace::Countdown() {
    // 3, 2, 1 and 0 are each held for a second, so the race starts four seconds after the first
    // number.
    for (int n = COUNTDOWN_FROM; n >= 0; --n) {
        OnCountdownUpdate(n);
        co_await dt::WaitSeconds(1.0f);
    }
    OnRaceStart();
}

void BaseRace::OnCountdownUpdate(int countDown) {
    if (auto* panel = dynamic_cast<OnlineMissionUI*>(ui.get())) panel->SetCountdown(countDown);
}

void BaseRace::OnRaceStart() {
    // PLAYING comes first: until then OnFixedStep would pull the handbrakes on again and
    // UpdateWaypoints would hide the checkpoints.
    OnMissionStageChanged(Stage::PLAYING);
    SetHandbrakes(0.0f);
    UpdateWaypoints();
    SetFuelUse(false);
    StopRoutine(leaderboardLoop_);
    leaderboardLoop_ = StartRoutine(LeaderboardLoop());
}

dt::Routine BaseRace::LeaderboardLoop() {
    // The loop has no end of its own; OnRaceFinish and OnRaceExit stop it through
    // leaderboardLoop_.
    for (;;) {
        OnLeaderboardUpdate();
        co_await dt::WaitSeconds(LEADERBOARD_UPDATE_TIME);
    }
}

void BaseRace::OnLeaderboardUpdate() {
    ExchangeSort(leaderboard_, [](const dt::Ref<RaceCar>& car) {
        const RaceCar* c = car.get();
        // A missing car counts as far behind any real distance, so it sinks to the bottom of the
        // order.
        return c ? c->GetTotalPassedDistance() : -1e30f;
    });
}

void BaseRace::OnRaceFinish() {
    StopRoutine(countdown_);
    StopRoutine(leaderboardLoop_);
    UpdateWaypoints();
}

void BaseRace::OnRaceExit() {
    if (Started() && !Finished()) FinishMission(false);
    // Stopped here as well, since a race that was never started or has already finished skips
    // FinishMission above.
    StopRoutine(countdown_);
    StopRoutine(leaderboardLoop_);
    OnMissionStageChanged(Stage::DISABLED);
    DestroyOpponenes();
    SetFuelUse(true);
}

// Keeps at most one subscription: the previous checkpoint's listener is removed before a new one
// is added, and null only unsubscribes.
void BaseRace::FollowCheckpoint(RaceWaypoint* checkpoint) {
    if (RaceWaypoint* previous = followed_.get())
        previous->onWaypointReached.RemoveListener(followedListener_);
    followed_ = checkpoint;
    followedListener_ = 0;
    if (!checkpoint) return;
    // The listener holds a Ref and not a bare pointer, so it can check that the race still exists
    // when the checkpoint reports.
    const dt::Ref<BaseRace> self(this);
    followedListener_ = checkpoint->onWaypointReached.AddListener([self] {
        if (BaseRace* race = self.get()) race->OnWaypointReached();
    });
}

void BaseRace::UpdateWaypoints() {
    const int count = static_cast<int>(raceWaypoints.size());
    const bool playing = CurrentStage == Stage::PLAYING;
    for (int i = 0; i < count; ++i) {
        RaceWaypoint* checkpoint = raceWaypoints[static_cast<std::size_t>(i)].get();
        if (!checkpoint) continue;
        checkpoint->ShowFinish(false);
        checkpoint->ShowArrow(true);
        // The modulo wraps the second marker round the circuit: with 5 checkpoints and
        // currentWaypoint 4, numbers 4 and 0 are shown.
        const bool next = i == currentWaypoint || i == (currentWaypoint + 1) % count;
        checkpoint->gameObject()->SetActive(playing && next);
    }
    FollowCheckpoint(nullptr);
    if (!playing || count == 0) return;
    // With 3 laps this holds for 0 and 1 completed laps; at 2 the last checkpoint changes from
    // arrow to finish flag.
    const bool moreLaps = completedLaps + 1 < laps;
    if (RaceWaypoint* last = raceWaypoints.back().get()) {
        last->ShowArrow(moreLaps);
        last->ShowFinish(!moreLaps);
    }
    FollowCheckpoint(raceWaypoints[static_cast<std::size_t>(currentWaypoint % count)].get());
}

void BaseRace::OnWaypointReached() {
    const int count = static_cast<int>(raceWaypoints.size());
    if (count == 0 || CurrentStage != Stage::PLAYING) return;
    Log("Player reached " + std::to_string(currentWaypoint + 1) + "/" + std::to_string(count) + " point");
    // Unsubscribing before anything is counted keeps a repeated notice from the same checkpoint
    // from adding a second lap or step.
    FollowCheckpoint(nullptr);
    if (currentWaypoint == count - 1) {
        ++completedLaps;
        if (completedLaps >= laps) {
            FinishMission(true);
            return;
        }
    }
    currentWaypoint = (currentWaypoint + 1) % count;
    UpdateWaypoints();
}

void BaseRace::OnFixedStep() {
    // Repeated each fixed step, so that input set by a driver in the meantime does not leave a
    // waiting car released.
    if (CurrentStage != Stage::PLAYING) SetHandbrakes(1.0f);
}

void BaseRace::SetHandbrakes(float value) {
    for (const dt::Ref<RaceCar>& car : cars)
        if (RaceCar* c = car.get())
            if (dt::VehicleController* vehicle = c->car.get()) {
                // The current input is read and written back whole, so only the handbrake changes
                // and the driver's other controls stay.
                dt::VehicleInput input = vehicle->input();
                input.handbrake = value;
                vehicle->SetInput(input);
            }
}

void BaseRace::SetFuelUse(bool on) {
    if (dt::GameObject* car = PlayerCar::Car())
        if (auto* fuel = car->GetComponent<Gasoline>()) fuel->SetEnabled(on);
}

}  // namespace drivetown
