#include "core/events/GlobalEvents.h"

namespace drivetown {

void GlobalEvents::ResetForTests() {
    onPlayerInCarStateChanged.Clear();
    onCarHorn.Clear();
    onCarMusic.Clear();
    onQualityLevelChanged.Clear();
    onInteractiveUIVisible.Clear();
    onRestartPressed.Clear();
    onIntentToSwitchScene.Clear();
    onMissionStart.Clear();
    onMissionEnd.Clear();
    onCivilianDead.Clear();
    onTrafficCarDestroyed.Clear();
    onWatchedRefuelReward.Clear();
    onRefuelCarInGasStation.Clear();
    onPlayerArrested.Clear();
    onPlayerDrowned.Clear();
    onCarBought.Clear();
    onWatchedSppedUpDeliveryReward.Clear();
    onWorldItemPickedUp.Clear();
    onChatMessageSent.Clear();
}

}  // namespace drivetown
