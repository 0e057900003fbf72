/*
 * Links one networked car's progress to the ranking, with a different path for each side. On the
 * owner's client, OnEnable starts Progress, which measures the distance and hands changes to
 * Publish. On other clients, GetTotalPassedDistance reads the owner's published property and falls
 * back on the last usable value.
 */
#include "races/online/NetworkRaceCar.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace drivetown {

void NetworkRaceCar::OnEnable() {
    RaceCar::OnEnable();
    view_ = gameObject()->GetComponent<dt::NetworkView>();
    dt::NetworkView* v = view_.get();
    dt::NetClient* client = v ? v->client() : nullptr;
    if (!client || !client->connected()) return;
    player = PlayerHolder::With(v->owner(), *client);
    if (IsOwn()) {
        StopRoutine(progress_);
        // Forgetting the last value makes the first one after enabling go out even if it has not
        // changed.
        lastSent_.reset();
        progress_ = StartRoutine(Progress());
    }
}

void NetworkRaceCar::OnDisable() {
    StopAllRoutines();
    RaceCar::OnDisable();
}

bool NetworkRaceCar::IsOwn() const {
    const dt::NetworkView* v = view_.get();
    return v && v->isMine();
}

void NetworkRaceCar::OnFrame() {
    const dt::NetworkView* v = view_.get();
    const dt::NetClient* client = v ? v->client() : nullptr;
    // Progress is measured just on the owner's car; other copies take their distance from the
    // network.
    if (client && client->connected() && v->isMine()) RaceCar::OnFrame();
}

// After a received 120.5, a missing value or a -3 still returns 120.5, so bad data cannot move the
// car in the ranking.
float NetworkRaceCar::GetTotalPassedDistance() const {
    if (IsOwn()) return RaceCar::GetTotalPassedDistance();
    const dt::NetValue* value = player.TryGetProperty(PlayerHolder::PASSED_DISTANCE_PROPERTY);
    if (!value) return lastGood_;
    const float* distance = value->Get<float>();
    if (distance && std::isfinite(*distance) && *distance >= 0.0f) {
        lastGood_ = *distance;
    } else if (!badLogged_) {
        badLogged_ = true;
        dt::Log::Warning("Online race: ignoring the unusable distance " + value->Describe() + " of " +
                         player.Nickname() + "; keeping " + std::to_string(lastGood_));
    }
    return lastGood_;
}

void NetworkRaceCar::Publish(float distance) {
    dt::NetworkView* v = view_.get();
    if (dt::NetClient* client = v ? v->client() : nullptr) {
        // Updates the local holder as well as the room's copy of the property.
        player.SetPassedDistance(distance);
        client->SetLocalPlayerProperties(
            {{std::string(PlayerHolder::PASSED_DISTANCE_PROPERTY), dt::NetValue(distance)}});
        ++publishedUpdates;
    }
}

dt::Routine NetworkRaceCar::Progress() {
    for (;;) {
        const dt::NetworkView* v = view_.get();
        const dt::NetClient* client = v ? v->client() : nullptr;
        // Ends the loop for good when the connection or ownership is lost; OnEnable starts a new
        // one.
        if (!client || !client->connected() || !v->isMine()) co_return;
        const float total = RaceCar::GetTotalPassedDistance();
        if (std::isfinite(total)) {
            // A car 4 behind the start, at -4, is sent as 0, and repeated zeros are then skipped
            // as unchanged.
            const float distance = std::max(total, 0.0f);
            if (!lastSent_ || *lastSent_ != distance) {
                lastSent_ = distance;
                Publish(distance);
            }
        }
        co_await dt::WaitSeconds(DISTANCE_UPDATE_TIME);
    }
}

}  // namespace drivetown
