/*
 * Empties the bus's listener lists in one call and registers that call with the test resets during
 * static initialisation, before any test runs.
 */
#include "core/events/GlobalEvents.h"
#include "platform/engine/TestResets.h"

namespace drivetown {

void GlobalEvents::ResetForTests() {
    // Each event needs its own line here, or its listeners would carry over into the next test.
    // Clear during a raise still lets that raise finish its walk.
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
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool globalEventsResetRegistered = dt::TestResets::Add(&GlobalEvents::ResetForTests);

}  // namespace drivetown
