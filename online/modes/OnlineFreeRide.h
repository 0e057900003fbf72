#pragma once
// OnlineFreeRide: the online mode without a goal. Once the player has given a
// nickname it connects, joins (or creates) the free-ride room and, as soon as
// it is in, drives a networked car among the others: no countdown and no
// closing of the room. A disconnection while playing fails the mission.
//
// NetworkTrigger marks a spawn point: a 6 x 2 x 6 box trigger centred 1 m
// above the point that tells whether a car of its mask stands there.
//
// Limits: main thread only.
#include <cstdint>
#include <vector>

#include "core/behaviours/ColliderTrigger.h"
#include "online/modes/OnlineMission.h"
#include "platform/physics/Collider.h"

namespace drivetown {

class NetworkTrigger : public ColliderTrigger {
public:
    std::uint32_t mask = 0;
    bool Free = true;
    std::vector<dt::Ref<dt::Collider>> collisions;

    // True when no collider on `mask` overlaps the trigger's box (without a
    // box, half extents 3 x 1 x 3 at the object).
    bool ForceCheck() const;

    void OnTriggerEnter(dt::Collider& other) override;
    void OnTriggerStay(dt::Collider& other) override;
    void OnTriggerExit(dt::Collider& other) override;

private:
    bool InMask(const dt::Collider& other) const;
};

class OnlineFreeRide : public OnlineMission {
public:
    using OnlineMission::OnlineMission;

    std::uint32_t spawnTriggerMask = 0;
    std::vector<dt::Ref<NetworkTrigger>> triggers;

    void OnCreate() override;
    using OnlineMission::OnMatchmakerEvent;
    void OnMatchmakerEvent(MatchmakerEventType e, const MatchmakerEventArg& arg) override;
    void OnRaceStart() override;
    void OnMissionEnd(bool success) override;
    void OnReward() override {}
    void OnMissionReset() override {}
    void OnMissionDisable() override {}
    // The first spawn point whose trigger is free, else point 0.
    dt::GameObject* GetPlayerSpawnPosition() override;
};

}  // namespace drivetown
