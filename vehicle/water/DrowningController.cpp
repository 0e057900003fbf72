/*
 * Turns enter and leave reports from the water volumes into a drowning state. Each report edits
 * one of two collider lists, then recomputes both flags from the lists, restarts the countdown and
 * tells the listeners. The countdown runs twice side by side: a delayed routine decides when Drown
 * is called, while timer_ is summed per frame for whoever displays the progress.
 */
#include "vehicle/water/DrowningController.h"

#include <algorithm>

#include "core/behaviours/RoutineUtility.h"
#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "platform/audio/AudioListener.h"
#include "platform/engine/Time.h"

namespace drivetown {

dt::Notification<bool, DrowningController*>& DrowningController::onPlayerDrowningStateChanged() {
    static dt::Notification<bool, DrowningController*> notification;
    return notification;
}

bool DrowningController::Watches(int layer) const {
    const dt::LayerMask bit = dt::LayerBit(layer);
    return (playerLayer & bit) != 0 || (carLayer & bit) != 0;
}

// drowned_ is cleared here and not in OnDisable, so a disabled controller still answers that the
// player drowned until it is enabled again.
void DrowningController::OnEnable() {
    if (GUIGroup* panel = drownedUI.get()) panel->gameObject()->SetActive(false);
    aboveWater_ = underWater_ = drowned_ = false;
}

void DrowningController::OnDisable() {
    StopRoutine(pendingDrowning_);
    timer_ = 0.0f;
    aboveWater_ = underWater_ = false;
    underWaterColliders_.clear();
    aboveWaterColliders_.clear();
    // The fade in OnFrame lowers the listener's volume, which is not this component's own state,
    // so it has to be put back to full here.
    dt::AudioListener::SetVolume(1.0f);
}

void DrowningController::OnPlayerUnderWater(bool inside, dt::Collider& collider) {
    Track(underWaterColliders_, inside, collider);
    UpdateState();
}

void DrowningController::OnPlayerAboveWater(bool inside, dt::Collider& collider) {
    Track(aboveWaterColliders_, inside, collider);
    UpdateState();
}

void DrowningController::Track(std::vector<dt::Ref<dt::Collider>>& inside, bool entering,
                               dt::Collider& collider) {
    if (entering) {
        inside.push_back(&collider);
        return;
    }
    // Removes a single entry, so a collider listed twice stays listed once after leaving one of
    // its two volumes. A leave with no matching entry, as after OnDisable emptied the lists,
    // changes nothing.
    const auto it = std::find(inside.begin(), inside.end(), &collider);
    if (it != inside.end()) inside.erase(it);
}

bool DrowningController::Counts(const dt::Collider& collider) const {
    if ((carLayer & dt::LayerBit(collider.layer())) == 0) return true;
    // A car counts only while the player sits in it as the current car.
    if (!PlayerCar::InCar()) return false;
    const dt::GameObject* car = PlayerCar::Car();
    return car && collider.transform()->IsChildOf(car->transform());
}

// Entries whose reference has become empty are dropped first, because Counts is handed the
// dereferenced collider.
bool DrowningController::AnyCounts(std::vector<dt::Ref<dt::Collider>>& inside) const {
    std::erase_if(inside, [](const dt::Ref<dt::Collider>& collider) { return !collider; });
    return std::any_of(inside.begin(), inside.end(),
                       [this](const dt::Ref<dt::Collider>& collider) { return Counts(*collider); });
}

void DrowningController::UpdateState() {
    underWater_ = AnyCounts(underWaterColliders_);
    aboveWater_ = AnyCounts(aboveWaterColliders_);
    timer_ = 0.0f;
    // Stopping the old routine first keeps at most one drowning pending. With drowningTime 5, a
    // report 3 s into the countdown that leaves the player drowning moves the end to 8 s after the
    // start.
    StopRoutine(pendingDrowning_);
    if (IsPlayerDrowning() && !drowned_ && isActiveAndEnabled())
        pendingDrowning_ = RoutineUtility::Do(
            this, [this] { Drown(); }, drowningTime);
    onPlayerDrowningStateChanged().Invoke(IsPlayerDrowning(), this);
}

void DrowningController::Drown() {
    drowned_ = true;
    if (GUIGroup* panel = drownedUI.get()) panel->Show();
    GlobalEvents::OnPlayerDrowned();
}

void DrowningController::OnFrame() {
    const float dt = dt::Time::deltaTime();
    if (drowned_) {
        const float volume = dt::AudioListener::Volume();
        // The volume falls by the frame's seconds, so from 1.0 it takes about one second; the
        // clamp turns 0.01 less a 0.016 s frame into 0 instead of a negative volume.
        if (volume > 0.0f) dt::AudioListener::SetVolume(std::max(0.0f, volume - dt));
    } else if (IsPlayerDrowning()) {
        timer_ += dt;
    }
}

}  // namespace drivetown
