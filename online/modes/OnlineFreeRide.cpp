/*
 * Runs free ride on top of the shared online mission. Creation turns each spawn point into a
 * trigger box; joining the room then starts the race at once and creates the networked car, and
 * ending the mission removes it again. The triggers track occupancy through physics callbacks, but
 * choosing a spawn point asks physics directly.
 */
#include "online/modes/OnlineFreeRide.h"

#include <algorithm>
#include <array>

#include "core/player/PlayerCar.h"
#include "platform/physics/Physics.h"
#include "vehicle/fuel/Gasoline.h"

namespace drivetown {

// --- NetworkTrigger

bool NetworkTrigger::InMask(const dt::Collider& other) const {
    // The range check comes before the shift because shifting a 32-bit value by 32 or more, or by
    // a negative amount, is undefined. Layer 8 tests bit 256 of the mask.
    const int layer = other.gameObject()->layer();
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

bool NetworkTrigger::ForceCheck() const {
    dt::Vec3 center = transform()->position();
    dt::Vec3 half(3.0f, 1.0f, 3.0f);
    if (const auto* box = gameObject()->GetComponent<dt::BoxCollider>()) {
        center += box->center();
        half = box->size() * 0.5f;
    }
    // One slot is enough: only whether anything overlaps matters, not how many colliders do.
    std::array<dt::Collider*, 1> found{};
    return dt::Physics::OverlapBox(center, half, transform()->rotation(), found, dt::LayerMask(mask)) == 0;
}

void NetworkTrigger::OnTriggerEnter(dt::Collider& other) {
    ColliderTrigger::OnTriggerEnter(other);
    if (!InMask(other)) return;
    if (std::none_of(collisions.begin(), collisions.end(), [&](const auto& c) { return c.get() == &other; }))
        collisions.emplace_back(&other);
    Free = false;
}

void NetworkTrigger::OnTriggerStay(dt::Collider& other) {
    ColliderTrigger::OnTriggerStay(other);
    if (InMask(other)) Free = false;
}

void NetworkTrigger::OnTriggerExit(dt::Collider& other) {
    ColliderTrigger::OnTriggerExit(other);
    // References that have gone null are dropped along with the leaving collider; otherwise a car
    // destroyed inside the box would keep the list filled and Free false.
    std::erase_if(collisions, [&](const auto& c) { return !c || c.get() == &other; });
    Free = collisions.empty();
}

// --- OnlineFreeRide

void OnlineFreeRide::OnCreate() {
    OnlineMission::OnCreate();
    triggers.clear();
    for (const auto& point : spawn) {
        dt::GameObject* p = point.get();
        if (!p) continue;
        auto* box = p->GetOrAddComponent<dt::BoxCollider>();
        box->SetSize(dt::Vec3(6.0f, 2.0f, 6.0f));
        box->SetCenter(dt::Vec3(0.0f, 1.0f, 0.0f));
        auto* trigger = p->GetOrAddComponent<NetworkTrigger>();
        trigger->mask = spawnTriggerMask;
        triggers.emplace_back(trigger);
    }
    if (MissionUI* panel = ui.get()) panel->AttachMission(this);
}

void OnlineFreeRide::OnMatchmakerEvent(MatchmakerEventType e, const MatchmakerEventArg& arg) {
    OnlineMission::OnMatchmakerEvent(e, arg);
    if (!Started()) return;
    if (e == MatchmakerEventType::ROOM_JOINED) {
        OnRaceStart();
    } else if (e == MatchmakerEventType::DISCONNECTED && !Finished()) {
        // Skipped once the mission is finished, so a disconnection that follows the end does not
        // finish it a second time.
        FinishMission(false);
    }
}

void OnlineFreeRide::OnRaceStart() {
    OnlineMission::OnRaceStart();
    CreateNetworkPlayer();
}

void OnlineFreeRide::OnMissionEnd(bool success) {
    OnlineMission::OnMissionEnd(success);
    DestroyNetworkPlayer();
    if (dt::GameObject* car = PlayerCar::Car())
        if (auto* tank = car->GetComponent<Gasoline>()) tank->SetEnabled(true);
}

dt::GameObject* OnlineFreeRide::GetPlayerSpawnPosition() {
    // ForceCheck queries the box at this moment, so the choice does not depend on trigger
    // callbacks having arrived. If no point is free, the first one is used although it is
    // occupied; without spawn points the result is null.
    for (std::size_t i = 0; i < triggers.size() && i < spawn.size(); ++i)
        if (const NetworkTrigger* t = triggers[i].get(); t && t->ForceCheck()) return spawn[i].get();
    return spawn.empty() ? nullptr : spawn.front().get();
}

}  // namespace drivetown
