/*
 * Adds a marker and a payment to the timed mission. The base class drives the order: the start
 * calls OnMissionStart(), and a successful finish calls OnReward().
 */
#include "missions/DeliveryMission.h"

#include "missions/MissionUI.h"
#include "platform/engine/Log.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

std::string DeliveryMission::RewardText() const {
    std::string format = "{0}";
    // "{0}" stays in use when the id is empty, no text manager exists or it has no such text.
    if (!rewardFormatId.empty())
        if (const auto* texts = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>())
            if (std::optional<std::string> localized = texts->GetValue(rewardFormatId)) format = *localized;
    return dt::FormatText(format, reward);
}

void DeliveryMission::OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger) {
    Mission::OnPlayerInMissionTrigger(type, inTrigger);
    if (type != MissionTriggerType::START || !inTrigger) return;
    if (MissionUI* panel = ui.get())
        if (dt::Text* text = panel->reward.get()) text->SetText(RewardText());
}

void DeliveryMission::OnMissionStart() {
    TimedMission::OnMissionStart();
    // The title is a localization id, and the marker replaces the newest one instead of joining
    // it.
    ApplyTarget(destination.get(), targetTitle, true, false);
}

void DeliveryMission::OnReward() {
    PlayerMoney* account = money.get();
    // Without an account the payment is skipped with an error, but FinishMission() still carries
    // on.
    if (!account) {
        dt::Log::Error("Mission [" + gameObject()->name() + "]: no PlayerMoney, the reward of " +
                       std::to_string(reward) + " is not paid");
        return;
    }
    account->AddMoney(reward);
}

}  // namespace drivetown
