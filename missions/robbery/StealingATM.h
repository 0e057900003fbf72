#pragma once
// StealingATM: tear an ATM out with a trailer and drive it away. The player
// couples the mission's trailer (its button shows only while the job runs),
// backs up to the machine and touches it: the machine rides on the trailer
// (at stealedAtmContainer) and the timer starts. Stopping inside the FINISH
// trigger at the destination (shown only while the trailer with the machine
// on it is coupled) pays `reward`. At every end the trailer is uncoupled and
// parked back at its start, and the machine goes back to its stand.
#include <cstdint>
#include <string>

#include "interaction/objects/InteractiveObject.h"
#include "interaction/touch/InteractiveThumb.h"
#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "vehicle/trailer/Trailer.h"

namespace drivetown {

class StealingATM : public TimedMission {
public:
    std::int32_t reward = 4000;
    dt::Ref<Trailer> trailer;
    dt::Ref<InteractiveObject> atm;
    dt::Ref<dt::Transform> stealedAtmContainer;
    dt::Ref<dt::GameObject> endTrigger;
    std::string atmTargetTextId;
    std::string trailerTargetTextId;
    std::string destinationTargetTextId;
    std::string rewardFormatId;

    // Found or saved on creation.
    dt::Ref<InteractiveThumb> trailerThumb;
    dt::Ref<InteractiveThumb> atmThumb;
    dt::Vec3 trailerPos{0.0f};
    dt::Quat trailerRot{1.0f, 0.0f, 0.0f, 0.0f};
    dt::Vec3 atmPos{0.0f};
    dt::Quat atmRot{1.0f, 0.0f, 0.0f, 0.0f};

    bool IsAtmInTrailer() const { return atmInTrailer_; }
    // Whether the trailer hangs on the current car.
    bool TrailerOnPlayersCar() const;

    void OnCreate() override;
    void OnDestroy() override;
    void OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger) override;
    void OnMissionStart() override;
    void OnMissionEnd(bool success) override;
    void OnReward() override;
    void OnMissionReset() override;
    void OnMissionDisable() override;

    // The player touched the machine.
    void OnAtmInteract();
    void UpdateObjects();

private:
    void OnTrailerConnectionChanged(bool connected);
    void FollowTrailer(bool follow);

    bool atmInTrailer_ = false;
    dt::Ref<Trailer> followed_;
    dt::Notification<Trailer*, bool>::ListenerId trailerListener_ = 0;
    dt::Notification<>::ListenerId atmListener_ = 0;
};

}  // namespace drivetown
