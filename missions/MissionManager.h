#pragma once
// MissionManager: one per scene. While a main or side mission runs, the other
// main and side missions are hidden; while a main mission runs, the global
// MissionObjects are switched off (those with supportOnline stay on for an
// online mission). Instant missions hide nothing and are never hidden.
#include <vector>

#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class MissionManager : public dt::Component {
public:
    dt::Ref<Mission> activeMission;
    std::vector<dt::Ref<Mission>> missions;
    std::vector<dt::Ref<MissionObject>> objects;

    static MissionManager* Instance();

    void OnEnable() override;
    void OnDisable() override;
    void OnMissionStarted(Mission* mission);
    void OnMissionFinished(Mission* mission);
    void SetObjectsEnabled(bool enabled, bool isOnline);

private:
    void Unsubscribe();

    struct Subscription {
        dt::Ref<Mission> mission;
        dt::Notification<Mission*>::ListenerId started = 0, finished = 0;
    };
    std::vector<Subscription> subscriptions_;
};

}  // namespace drivetown
