#pragma once
// Bankomat: an ATM that pays on the spot. Configured as an INSTANT mission it
// pays its Reward in the step it is started: baseReward raised by the
// player's charity bonus (percent) plus a spread drawn once per scene from
// [-rewardSpread, rewardSpread). The panel shows the reward on entering and
// leaving the start trigger.
//
// Mended: the reward never goes below zero (a small base with a negative
// spread, or a damaged stored bonus below -100 %, would take money away).
#include <cstdint>
#include <string>

#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"

namespace drivetown {

class Bankomat : public Mission {
public:
    std::int32_t baseReward = 100;
    std::int32_t rewardSpread = 10;
    std::int32_t generatedRewardSpread = 0;
    // Localization id of the reward's format ("{0}" without one).
    std::string rewardFormatId;

    std::int32_t Reward() const;

    void OnCreate() override;
    void OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger) override;
    void OnMissionStart() override {}
    void OnMissionEnd(bool) override {}
    void OnReward() override;
    void OnMissionReset() override {}
    void OnMissionDisable() override {}
};

}  // namespace drivetown
