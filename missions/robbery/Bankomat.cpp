/*
 * Works out what a cash machine pays, shows it on the mission panel and adds it to the player's
 * money. The random part is drawn at creation and kept, so later calls to Reward differ only if
 * the bonus or the base changes.
 */
#include "missions/robbery/Bankomat.h"

#include <algorithm>
#include <cmath>

#include "core/state/GameState.h"
#include "missions/robbery/RobberyText.h"
#include "platform/engine/Random.h"

namespace drivetown {

void Bankomat::OnCreate() {
    Mission::OnCreate();
    generatedRewardSpread = dt::Random::Shared().Int(-rewardSpread, rewardSpread);
}

std::int32_t Bankomat::Reward() const {
    const float bonus = GameState::CharityBonus();
    const float amount =
        (bonus / 100.0f + 1.0f) * static_cast<float>(baseReward) + static_cast<float>(generatedRewardSpread);
    // For base 100, bonus 20 and spread -5 the amount is 1.2 * 100 - 5 = 115.
    if (!(amount > 0.0f)) return 0;  // also a bonus that is not a number
    constexpr float kLimit = 2.0e9f;
    // The cap keeps the float within int32 range, as casting a larger one is undefined.
    return static_cast<std::int32_t>(std::min(amount, kLimit));
}

void Bankomat::OnPlayerInMissionTrigger(MissionTriggerType triggerType, bool inTrigger) {
    Mission::OnPlayerInMissionTrigger(triggerType, inTrigger);
    if (MissionUI* panel = ui.get()) robbery::ShowReward(panel->reward.get(), Reward(), rewardFormatId);
}

void Bankomat::OnReward() {
    const std::int32_t amount = Reward();
    if (PlayerMoney* account = money.get()) account->AddMoney(amount);
    if (MissionUI* panel = ui.get()) robbery::ShowReward(panel->finalReward.get(), amount, rewardFormatId);
}

}  // namespace drivetown
