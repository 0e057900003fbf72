#pragma once
// MultiplayerRace: the online race. All players of a room drive the same
// circuit of checkpoints for `laps` laps, each in a networked car made at a
// grid slot of its own; every client ranks every car (NetworkRaceCar) by the
// distance its owner publishes, and pays the local player by place.
//
// Flow: StartMission -> STARTED (connect) -> CONNECTED (room of as many
// players as spawn points) -> the master sees the room full, closes it and,
// two seconds later, sends "StartCountDown" -> COUNTDOWN (everyone makes its
// networked car; 3, 2, 1, GO) -> the master sends "OnRaceStart" -> PLAYING
// (handbrakes off, ranking five times a second) -> the player reaches the
// last checkpoint on the last lap -> "OnRacerFinished" to everyone via the
// server -> FINISHED (paid for the place) when it comes back.
//
// Ranking: a finished car ranks above an unfinished one; two finished cars by
// the order their finishes reached the server; two unfinished ones by
// distance. The reward halves with every place behind first.
//
// Mended, compared with a plain reading of the race:
//   - a car's finish is told to everyone ("OnRacerFinished", from the
//     finisher, stamped with its actor by the server) and RaceCar::Finished is
//     set on every client, in the order the server relayed the finishes; the
//     player is paid only when its own finish comes back, so every client
//     agrees on the final order and on each player's place;
//   - the cars are held by weak references: a player who leaves the room
//     takes its car with it, and the car drops out of the ranking (and the
//     player's place moves up) instead of staying there dangling;
//   - laps are counted at the last checkpoint, the finish line with the grid
//     behind it, as the single-player race does.
//
// Limits: main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "core/behaviours/Points.h"
#include "online/modes/OnlineMission.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/vehicle/VehicleAI.h"
#include "races/RaceCar.h"
#include "races/RaceStandings.h"
#include "races/RaceWaypoint.h"
#include "vehicle/player/PlayerBehaviour.h"

namespace drivetown {

class NetworkCarController;

class MultiplayerRace : public OnlineMission, public RaceStandings {
public:
    static constexpr float LEADERBOARD_UPDATE_TIME = 0.2f;
    static constexpr float TIMER_UI_INTERVAL = 0.1f;
    static constexpr float START_DELAY = 2.0f;

    using OnlineMission::OnlineMission;

    std::int32_t reward = 500;
    std::int32_t laps = 3;
    int navigationAreaMask = -1;
    std::uint32_t obstacle = 0;
    dt::Ref<dt::WaypointsContainer> waypoints;
    std::vector<dt::Ref<RaceWaypoint>> raceWaypoints;
    // All race cars, and the same cars in ranking order.
    std::vector<dt::Ref<RaceCar>> cars;
    int currentWaypoint = 0;
    // The lap the player drives, from 1, and the laps completed.
    int playerLaps = 1;
    int completedLaps = 0;
    float timer = 0.0f;
    float bestTime = -1.0f;
    float nextTimerUiUpdateTime = 0.0f;
    dt::Ref<PlayerBehaviour> player;
    // Actors in the order their finishes came from the server.
    std::vector<std::int32_t> finishOrder;
    // This race's pay since it started: how often and how much.
    int rewardsPaid = 0;
    std::int32_t paidReward = 0;

    RaceCar* PlayerCar() const { return playerCar_.get(); }
    const std::vector<dt::Ref<RaceCar>>& leaderboard() const { return leaderboard_; }
    // The local car's 0-based place; -1 when it is not ranked.
    int PlayerPlace() const;
    std::int32_t CurrentReward() const;
    int EndLapWaypoint() const { return static_cast<int>(raceWaypoints.size()) - 1; }
    std::string BestTimeKey() const { return missionID + "_best_time"; }
    float BestTime() const;
    void SetBestTime(float seconds);
    // The names of the ranked cars, first place first, comma-separated.
    std::string OrderText() const;

    // What the race panel reads.
    const std::vector<dt::Ref<RaceCar>>& Standings() const override { return leaderboard_; }
    RaceCar* StandingsPlayerCar() const override { return PlayerCar(); }
    int CurrentLap() const override;
    int LapCount() const override { return laps; }
    void ExitRace() override;
    bool LeavesScene() const override { return true; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    void OnFixedStep() override;
    void OnMissionStart() override;
    void OnMissionEnd(bool success) override;
    void OnReward() override;
    void OnMissionReset() override {}
    void OnMissionDisable() override {}
    using OnlineMission::OnMatchmakerEvent;
    void OnMatchmakerEvent(MatchmakerEventType e, const MatchmakerEventArg& arg) override;
    void OnMasterSwitched(const dt::NetPlayer& newMaster) override;
    void StartCountDown() override;
    void OnRaceStart() override;
    void DestroyOppponents() override;

    virtual void OnUpdateLeaderboard();
    virtual bool IsCarHigherInLeaderboard(const RaceCar& car1, const RaceCar& car2) const;
    virtual void OnWaypointReached();
    virtual void UpdateWaypoints();
    // A networked car was set up on this client (`player` made it).
    void OnCarSpawned(NetworkCarController* car, const dt::NetPlayer* player);
    // Puts a set-up race car on the grid and in the ranking (the player's
    // own when it says so).
    void AddRaceCar(RaceCar* car);
    // The server relayed the finish of `actor` (`local`: the player's own).
    void OnRacerFinished(std::int32_t actor, bool local);

private:
    dt::Routine StartAfterDelay();
    dt::Routine RankingLoop();
    void FollowCheckpoint(RaceWaypoint* checkpoint);
    // Drops the cars whose players have gone; logs each.
    void DropGoneCars();
    void SetHandbrake(float value);
    void ShowLap();

    dt::Ref<RaceCar> playerCar_;
    std::vector<dt::Ref<RaceCar>> leaderboard_;
    std::vector<std::string> rankedNames_;  // the names of leaderboard_, for the drop-out line
    dt::RoutineHandle startDelay_, ranking_;
    dt::Ref<RaceWaypoint> followed_;
    dt::Notification<>::ListenerId followedListener_ = 0;
    dt::Notification<NetworkCarController*, const dt::NetPlayer*>::ListenerId spawnListener_ = 0;
    bool finishSent_ = false;
};

}  // namespace drivetown
