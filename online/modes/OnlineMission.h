#pragma once
// OnlineMission: the base of the online modes. Once started it connects,
// joins or creates a room for its mission id (GENERIC, as many players as it
// has spawn points), runs a countdown that every player sees together and
// lets each player drive a networked car made at a spawn point of its own.
//
// Flow: StartMission -> STARTED (Connect) -> CONNECTED (JoinRace; the
// looking-for-game wait starts) -> in the room; subclasses decide when to
// start: the master sends "StartCountDown" (everyone enters COUNTDOWN and
// counts 3, 2, 1, GO locally), and one second after GO the master sends
// "OnRaceStart" (everyone enters PLAYING; the wait stops). No game within
// maxWailingTime fails the mission with the "no game" popup; a lost
// connection shows the disconnected popup. Until PLAYING the networked car's
// handbrake is held.
//
// Remote calls go through the mission's own scene view (a NetworkView on the
// mission object), to everyone via the server.
//
// Mended, compared with a plain reading of the flow:
//   - the spawn index is decided before the car is made: the published
//     "spawn" when this room has it, else the same free index the matchmaker
//     will publish (the smallest no other player holds), so cars entering at
//     once never all appear at point 0;
//   - when the master leaves during the countdown, the new master finishes
//     it for everyone: its own countdown sends "OnRaceStart" when it ends, and
//     if it had already ended it sends it at once.
//
// Limits: main thread only.
#include <string>
#include <vector>

#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/net/NetworkView.h"
#include "vehicle/player/CarManager.h"

namespace drivetown {

class OnlineMission : public TimedMission {
public:
    using TimedMission::TimedMission;

    std::string disconnectedTitleId = "online_disconnected_title";
    std::string disconnectedMessageId = "online_disconnected_message";
    float maxWailingTime = 180.0f;
    std::string popupTitleNoGame = "online_no_game_title";
    std::string popupMessageNoGame = "online_no_game_message";
    // One point per player; their count is the room size.
    std::vector<dt::Ref<dt::GameObject>> spawn;
    int playerIndex = 0;
    CarManager::Car RacePlayerCar;
    CarManager::Car OriginalPlayerCar;
    // The spawn point the networked car was made at (-1 before).
    int usedSpawnIndex = -1;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFixedStep() override;

    void OnMissionStageChanged(Stage stage) override;
    void OnMissionStart() override;
    void OnMissionEnd(bool success) override;
    using MatchmakerBehaviour::OnMatchmakerEvent;
    void OnMatchmakerEvent(MatchmakerEventType e, const MatchmakerEventArg& arg) override;
    void OnMasterSwitched(const dt::NetPlayer& newMaster) override;

    virtual void StartCountDown();
    virtual void OnRaceStart();
    virtual void OnCountdownUpdate(int timer);
    virtual void CreateNetworkPlayer();
    virtual void DestroyNetworkPlayer();
    virtual void InitializeOpponents() {}
    virtual void DestroyOppponents() {}
    virtual dt::GameObject* GetPlayerSpawnPosition();
    // The spawn point for the networked car (see the mend above).
    int DecideSpawnIndex() const;

    // The mission's scene view, through which its calls go.
    dt::NetworkView* view() const { return view_.get(); }
    // Sends a call to everyone (itself included) via the server.
    void SendToAll(const char* call);
    bool LookingForGame() const { return lookingForGame_.IsRunning(); }

protected:
    virtual dt::Routine LookingForGameRoutine();
    dt::Routine CountdownRoutine();
    void StopOnlineRoutines();

private:
    void Disconnected();
    void OnRestart();
    void OnSceneSwitch(int scene);

    dt::Ref<dt::NetworkView> view_;
    dt::RoutineHandle lookingForGame_;
    dt::RoutineHandle countdown_;
    bool countdownEnded_ = false;
};

}  // namespace drivetown
