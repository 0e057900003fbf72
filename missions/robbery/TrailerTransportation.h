#pragma once
// TrailerTransportation: couple a parked trailer and deliver it in time. While
// the job runs the trailer's coupling button shows and the destination
// (endTrigger, the FINISH trigger's object) is there exactly while the
// trailer is coupled; the marker points at the button or at the destination
// accordingly. At the end the trailer is uncoupled under the mission; it is
// parked back at its start whenever the job is offered or locked (kinematic
// while offered, hidden while locked).
#include <cstdint>
#include <string>

#include "interaction/touch/InteractiveThumb.h"
#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/trailer/Trailer.h"

namespace drivetown {

class TrailerTransportation : public TimedMission {
public:
    dt::Ref<Trailer> trailer;
    std::int32_t reward = 1000;
    dt::Ref<dt::GameObject> endTrigger;
    std::string trailerTargetTextId;
    std::string destinationTargetTextId;
    std::string rewardFormatId;
    // Saved or found on creation.
    dt::Vec3 originTrailerPos{0.0f};
    dt::Quat originTrailerRot{1.0f, 0.0f, 0.0f, 0.0f};
    dt::Ref<InteractiveThumb> thumb;
    dt::Ref<dt::Rigidbody> trailerBody;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger) override;
    void OnMissionStart() override;
    void OnMissionEnd(bool success) override;
    void OnReward() override;
    void OnMissionReset() override;
    void OnMissionDisable() override;

private:
    void OnConnectionChanged(bool connected);
    void ParkAtStart();

    dt::Ref<Trailer> followed_;
    dt::Notification<Trailer*, bool>::ListenerId listener_ = 0;
};

}  // namespace drivetown
