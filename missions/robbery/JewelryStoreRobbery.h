#pragma once
// JewelryStoreRobbery: smash the store's entrance glass, then the display
// glasses, and carry the jewels behind them to the trunk. Breaking the main
// glass sets the alarm off and starts the timer; each broken display shows
// the touch controls of its jewels. The first jewel in the trunk shows the
// bag there; the rest go in unseen. A help popup comes 30 s after the start
// while the main glass is still whole.
//
// Mended: the timer is stopped through its own handle before the mission's
// routines are stopped, so a later start of the timer is never refused by a
// timer that looks active but no longer runs.
#include <string>
#include <vector>

#include "missions/robbery/AlarmSystem.h"
#include "missions/robbery/ObjectTransportationMission.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Transform.h"
#include "vehicle/weapons/Breakable.h"

namespace drivetown {

class JewelryStoreRobbery : public ObjectTransportationMission {
public:
    static constexpr float kHelpDelay = 30.0f;

    dt::Ref<dt::GameObject> jewelryStore;
    dt::Ref<Breakable> mainGlass;
    std::string helpMessageTextId;
    std::string smashTargetTextId;
    dt::Ref<dt::Transform> bagTransform;
    // Found on creation.
    dt::Ref<AlarmSystem> alarm;
    std::vector<dt::Ref<BreakableGlassGroup>> breakables;
    dt::Ref<dt::Transform> bagOriginRoot;

    bool BagShown() const;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnMissionStart() override;
    void OnMissionEnd(bool success) override;
    void OnMissionReset() override;
    void OnMissionDisable() override;
    void OnObjectPlacedInTrunk(TransportableObject* obj) override;

private:
    void OnMainGlassBroken(bool broken);
    void OnGlassGroupBroken(BreakableGlassGroup* glass, bool broken);
    void FollowGlassGroups(bool follow);
    void SetAllBreakablesEnabled(bool enabled);
    void HideBag();
    void SetAlarm(bool on);
    dt::Routine Help();

    dt::RoutineHandle help_;
    dt::Ref<Breakable> followedMain_;
    dt::Notification<Breakable*, bool>::ListenerId mainListener_ = 0;
    std::vector<std::pair<dt::Ref<BreakableGlassGroup>, dt::Notification<Breakable*, bool>::ListenerId>>
        groupListeners_;
};

}  // namespace drivetown
