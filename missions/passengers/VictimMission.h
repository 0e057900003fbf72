#pragma once
// VictimMission: bandits hold a victim. Killing a bandit sends the victim to
// the player's car and along to the airport (a rescue, victimReward); killing
// the victim lets the player load the body into the trunk and take it to the
// huckster (a dirty job, mafiaReward). The airport and huckster FINISH
// triggers end the job.
//
// Mended: only a successful finish pays; a failure (given up, timed out,
// ended at a failing trigger) pays nothing, whatever stage it reached.
#include <string>
#include <vector>

#include "interaction/devices/Trunk.h"
#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "missions/passengers/MissionHuman.h"

namespace drivetown {

class EnterExitCar;

class VictimMission : public Mission {
public:
    enum class MissionState : std::int32_t { UNDEFINED = 0, HELP_VICTIM = 1, HELP_MAFIA = 2 };
    static constexpr int kAngryStage = 3;

    dt::Ref<MissionHuman> victim;
    std::vector<dt::Ref<MissionHuman>> bandits;
    dt::Ref<dt::GameObject> deadVictim;  // the body laid in the trunk
    dt::Ref<dt::GameObject> hucksterEndTrigger;
    dt::Ref<dt::GameObject> airportEndTrigger;
    std::string titleTextId, messageTrunkClosedId, messageTrunkFullId, objectTargetTextId,
        destinationTargetTextId;
    int mafiaReward = 500;
    int victimReward = 1000;
    dt::Ref<dt::Transform> playerTransform;  // what the bandits face
    dt::Ref<dt::GameObject> victimThumb;     // the dead victim's button; her first inactive child without one
    dt::Ref<TrunkItem> victimInTrunk;
    MissionState stage = MissionState::UNDEFINED;

    int Reward() const;
    // The player touched the dead victim: into the trunk, if it is open and has room.
    void OnVictimCaptured();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnMissionStart() override;
    void OnMissionEnd(bool success) override;
    void OnReward() override;
    void OnMissionReset() override;
    void OnMissionDisable() override;
    void OnPlayerInCarStateChanged(bool inCar, EnterExitCar* car);

private:
    bool Running() const { return Started() && !Finished(); }
    void UpdateHumans();
    void UpdateTriggers();
    void OnBanditDead(MissionHuman* bandit);
    void OnVictimDead(MissionHuman* victim);
    void OnVictimArrived(MissionHuman* victim);
    void FollowPlayer(bool follow);
    dt::Routine AngryBandits();

    std::vector<dt::Notification<MissionHuman*>::ListenerId> deathListeners_;
    dt::Notification<MissionHuman*>::ListenerId arrival_ = 0;
    bool followingPlayer_ = false;
    dt::RoutineHandle angry_;
};

}  // namespace drivetown
