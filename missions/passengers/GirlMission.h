#pragma once
// GirlMission: the passenger job. A passenger waits at one of the spots
// (GirlPosition among the mission's children); a honk inside the start zone
// starts the job, she walks to the car's front-right door and takes the seat
// (GirlSitPlace in the car), and is left at another spot, which pays a full
// tank of fuel.
//
// Mended: a honk starts the job only while it is available (a honk at a
// locked job changes nothing and keeps listening); the panel's reward says
// what the job pays (the text of `rewardTextId`, a full tank), not the trip's
// worth in money, which the job never pays.
#include <string>
#include <vector>

#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "missions/passengers/MissionHuman.h"
#include "platform/engine/GameObject.h"

namespace dt {
class VehicleController;
}

namespace drivetown {

// Where a passenger may stand and where the start zone then goes.
class GirlPosition : public dt::Component {
public:
    dt::Ref<dt::Transform> girl;
    dt::Ref<dt::Transform> trigger;
};

// The passenger's seat inside a car model.
class GirlSitPlace : public dt::Component {};

class GirlMission : public Mission {
public:
    int costPerKM = 100;
    std::vector<dt::Template> girlTemplates;
    dt::Ref<dt::Transform> girlStart;
    dt::Ref<dt::Transform> girlEnd;
    dt::Ref<dt::GameObject> startTrigger;
    dt::Ref<dt::GameObject> endTrigger;
    std::string destinationTargetTextId;
    std::string rewardTextId;  // what the panel says the job pays
    dt::Ref<MissionHuman> girl;
    std::vector<dt::Ref<GirlPosition>> positions;
    // Seat of a car without a GirlSitPlace, in the car's axes.
    static constexpr dt::Vec3 kFallbackSeat{0.45f, 0.35f, 0.1f};

    // The trip's worth: costPerKM for each kilometre between the two zones.
    int Reward() const { return reward_; }

    void OnHorn();
    // Puts the passenger under `target` at its origin.
    void MoveTo(dt::Transform* target);

    void OnCreate() override;
    void OnDisable() override;
    void OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger) override;
    void OnMissionStart() override;
    void OnMissionEnd(bool success) override;
    void OnReward() override;
    void OnMissionReset() override;
    void OnMissionDisable() override;

private:
    void InitializeGirl(bool first);
    void OnCarHorn(dt::VehicleController* car);
    void OnGirlArrived(MissionHuman* human);
    void ListenToHorn(bool listen);
    void SetGirlColliders(bool enabled);
    std::string RewardText() const;

    std::vector<dt::Ref<MissionHuman>> pool_;  // one passenger per template, made on first use
    int reward_ = 0;
    bool hornListened_ = false;
    dt::Notification<MissionHuman*>::ListenerId arrival_ = 0;
};

}  // namespace drivetown
