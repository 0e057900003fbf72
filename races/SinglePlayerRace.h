#pragma once
// SinglePlayerRace: the race against AI racers. Started, it parks and hides
// the player's own car, gives the player a fresh copy of their default car,
// and fills the other grid slots with AI opponents in random catalogue cars
// wearing random tuning; the player's slot is drawn at random. It times every
// lap and keeps the best lap of the race under "<missionID>_best_time"
// (seconds; 0 while none), shown on the race panel with the running lap.
// Leaving removes the opponents and puts the player's own car back where the
// race copy stopped.
//
// The best-lap ghost: each lap is recorded (LapGhost.h); a lap that becomes
// the best lap is saved as "<missionID>.ghost" in `ghostFolder` (the player's
// data folder's "ghosts" when empty), and every race of that circuit shows
// it as a translucent car that starts with the player on every lap.
//
// Who drives: `opponentDriver` adds the driving component to an opponent's
// car (the city's races give the AI driver); without one an opponent, like
// the player's car, gets a RaceDriver, which only follows its progress.
#include <functional>

#include "platform/engine/Random.h"
#include "races/BaseRace.h"
#include "races/LapGhost.h"
#include "races/RaceDriver.h"
#include "vehicle/player/EnterExitCar.h"

namespace drivetown {

class SinglePlayerRace : public BaseRace {
public:
    static constexpr float TIMER_UI_INTERVAL = 0.1f;

    using BaseRace::BaseRace;

    dt::Ref<EnterExitCar> gamePlayerCar;
    int playerLaps = -1;
    float timer = 0.0f;
    float bestTime = 0.0f;
    double nextTimerUiUpdateTime = 0.0;
    std::function<dt::VehicleAIController*(dt::GameObject& car)> opponentDriver;
    std::string ghostFolder;

    std::filesystem::path GhostFile() const;
    // The ghost car on the circuit, or none.
    GhostCar* ghost() const { return ghost_.get(); }

    std::string BestTimeKey() const { return missionID + "_best_time"; }
    float BestTime() const;
    void SetBestTime(float seconds);

    void OnFrame() override;
    void OnRaceEnter() override;
    void OnRaceStart() override;
    void OnRaceFinish() override;
    void OnWaypointReached() override;
    void CreateOpponents() override;
    void DestroyOpponenes() override;

protected:
    // A lap of `seconds` was completed (the best lap stored when it is one).
    virtual void OnLapCompleted(float seconds);

private:
    // Sets a car up for the race at grid slot `slot`.
    RaceCar* Enter(dt::GameObject& car, const dt::Transform& slot, bool isPlayer);

    // Shows `lap` as the ghost, making the ghost car when there is none.
    void ShowGhost(GhostLap lap);
    GhostPose PlayerPose() const;

    dt::Ref<dt::GameObject> raceCopy_;
    dt::Ref<GhostCar> ghost_;
    GhostRecorder recorder_;
};

}  // namespace drivetown
