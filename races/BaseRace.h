#pragma once
// BaseRace: a race is a mission placed on a circuit. Started, it sets its
// cars on the grid (CreateOpponents, by the concrete race), counts 3, 2, 1,
// GO with every car held by its handbrake, then releases them and shows the
// next two checkpoints; the leaderboard orders the cars by the distance they
// have covered along the race's waypoint path, six times a second. The race
// is won when the player reaches the last checkpoint on the final lap; the
// reward halves with every place behind first.
//
// Stages: DISABLED (idle; after leaving) -> STARTED (cars placed) ->
// COUNTDOWN (leaderboard made, cars held) -> PLAYING -> FINISHED (cars held)
// -> DISABLED (left: opponents gone, the player's own car back).
//
// Laps: the last checkpoint is the finish line, which the grid stands behind.
// A lap is complete each time the player reaches it; the race ends when that
// makes `laps` laps, and the last checkpoint shows the finish flag on the
// final lap. (The driver's circuit counter of the waypoint path is left to
// the leaderboard: where the path begins need not match the finish line.)
//
// Mended, compared with the plain description of a race:
//   - leaving a race that still runs (countdown or racing) first finishes it
//     as failed, so no mission is left started and the leaderboard stops
//     before the opponents go;
//   - the reward for a place far down is halved by division, so it reaches 0
//     and never comes back (a 32-bit shift wraps its count);
//   - a car's progress runs on through each waypoint: the stretch it is in
//     is the one from the waypoint passed to the one it heads for;
//   - the checkpoints are put away once the race has finished.
//
// Limits: main thread only. A race without checkpoints, grid or waypoint
// path cannot run (logged when started).
#include <cstdint>
#include <string>
#include <vector>

#include "core/behaviours/Points.h"
#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "races/RaceCar.h"
#include "races/RaceStandings.h"
#include "races/RaceWaypoint.h"
#include "vehicle/player/PlayerBehaviour.h"

namespace drivetown {

class BaseRace : public Mission, public RaceStandings {
public:
    static constexpr float LEADERBOARD_UPDATE_TIME = 1.0f / 6.0f;
    static constexpr int COUNTDOWN_FROM = 3;
    // Seconds between the releases of two AI cars at GO, in grid order: a field let go at once
    // reaches the first corner side by side and pushes itself off the road.
    static constexpr float START_STAGGER = 0.4f;

    using Mission::Mission;

    std::int32_t reward = 500;
    // The localized format of the reward on offer ("{0}" without one).
    std::string rewardFormatId;
    std::int32_t laps = 3;
    int navigationAreaMask = -1;
    std::uint32_t obstacle = 0;
    dt::Ref<dt::WaypointsContainer> waypoints;
    dt::Ref<SpawnPoints> spawn;
    std::vector<dt::Ref<RaceCar>> cars;
    std::vector<dt::Ref<RaceWaypoint>> raceWaypoints;
    int currentWaypoint = 0;
    // Laps the player has completed in this race.
    int completedLaps = 0;
    dt::Ref<PlayerBehaviour> player;
    // This race's pay since it was entered: how often, how much, and the
    // money the player had on entering (-1: no account).
    int rewardsPaid = 0;
    std::int32_t paidReward = 0;
    std::int64_t moneyAtEnter = -1;

    RaceCar* playerCar() const { return playerCar_.get(); }
    const std::vector<dt::Ref<RaceCar>>& leaderboard() const { return leaderboard_; }
    // The player's 0-based place; -1 when not on the leaderboard.
    int PlayerPlace() const;
    std::int32_t CurrentReward() const;
    // `reward` halved `place` times (0-based), rounding down; 0 from far enough down.
    static std::int32_t RewardForPlace(std::int32_t reward, int place);

    // What the race panel reads.
    const std::vector<dt::Ref<RaceCar>>& Standings() const override { return leaderboard_; }
    RaceCar* StandingsPlayerCar() const override { return playerCar(); }
    int CurrentLap() const override;
    int LapCount() const override { return laps; }
    void ExitRace() override { OnRaceExit(); }

    void OnEnable() override;
    void OnFixedStep() override;
    void OnMissionStageChanged(Stage stage) override;
    // Entering the start volume shows the reward for first place.
    void OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger) override;
    void OnMissionStart() override;
    void OnMissionEnd(bool success) override;
    void OnReward() override;
    void OnMissionReset() override {}
    void OnMissionDisable() override {}

    virtual void OnRaceEnter();
    virtual void OnRaceStart();
    virtual void OnRaceFinish();
    // The leave control.
    virtual void OnRaceExit();
    virtual void OnWaypointReached();
    virtual void UpdateWaypoints();
    virtual void OnCountdownUpdate(int countDown);
    virtual void OnLeaderboardUpdate();
    virtual void CreateOpponents() = 0;
    virtual void DestroyOpponenes() = 0;

    void StartCountDown();

    // Orders cars by distance, greatest first, by exchanges: for each place i,
    // for each place j != i, the two swap when the car at i has gone strictly
    // further than the car at j. Equal distances never swap each other, but
    // the order they end in is the one the exchanges leave.
    template <class Car, class Distance>
    static void ExchangeSort(std::vector<Car>& order, Distance distance) {
        for (std::size_t i = 0; i < order.size(); ++i)
            for (std::size_t j = 0; j < order.size(); ++j)
                if (i != j && distance(order[i]) > distance(order[j])) std::swap(order[i], order[j]);
    }

protected:
    // Holds (1) or releases (0) every race car's handbrake.
    void SetHandbrakes(float value);
    // The current car's fuel use on or off.
    static void SetFuelUse(bool on);
    void SetPlayerCar(RaceCar* car) { playerCar_ = car; }
    void ClearLeaderboard() { leaderboard_.clear(); }

private:
    dt::Routine Countdown();
    dt::Routine LeaderboardLoop();
    void FollowCheckpoint(RaceWaypoint* checkpoint);

    dt::Ref<RaceCar> playerCar_;
    std::vector<dt::Ref<RaceCar>> leaderboard_;
    dt::RoutineHandle countdown_, leaderboardLoop_;
    dt::Ref<RaceWaypoint> followed_;
    dt::Notification<>::ListenerId followedListener_ = 0;
};

}  // namespace drivetown
