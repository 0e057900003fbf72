#pragma once
// DeliveryMission: the plainest timed job. Offered at its START trigger, it
// points the player at its FINISH trigger (`destination`, a navigation marker
// titled `targetTitle`) and pays `reward` once the car stops there in time.
// On entering the START trigger the panel's reward text shows the reward,
// formatted by the localized `rewardFormatId` ("{0}" without one).
#include <cstdint>
#include <string>

#include "missions/Mission.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class DeliveryMission : public TimedMission {
public:
    std::int32_t reward = 500;
    dt::Ref<dt::GameObject> destination;
    std::string targetTitle;
    std::string rewardFormatId;

    // The reward as the panel shows it.
    std::string RewardText() const;

    void OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger) override;
    void OnMissionStart() override;
    void OnReward() override;
    void OnMissionReset() override {}
    void OnMissionDisable() override {}
};

}  // namespace drivetown
