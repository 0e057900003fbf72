#pragma once
// Drowning: the water volumes of the harbour and the countdown until the
// player drowns.
//
// DrowningController is the scene component; its DrowningTrigger children are
// the volumes below the water (UnderWater) and at the surface (Surface). The
// player drowns after drowningTime seconds of game time spent under water and
// not at the surface, either walking or sitting in the current car. Drowned is
// final for the scene: the drowned panel shows, all sound fades out within
// about a second and GlobalEvents::OnPlayerDrowned() is raised once.
//
// Only colliders that belong to the player count: the walking player's (on
// playerLayer), and on carLayer only those of the current car (PlayerCar) while
// the player sits in it. Every volume counts the colliders inside it, so a collider that
// leaves one volume does not end the state while another collider, or another
// volume, still holds the player. Runs: the timer and the fade each frame; the
// volumes report from the physics layer's trigger calls.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/physics/Collider.h"
#include "ui/GUIGroup.h"

namespace drivetown {

class DrowningController : public dt::Component {
public:
    dt::LayerMask playerLayer = 0;  // the walking player's colliders
    dt::LayerMask carLayer = 0;     // car colliders
    dt::Ref<GUIGroup> drownedUI;    // the drowned panel
    float drowningTime = 5.0f;      // seconds under water until drowning

    bool IsPlayerAboveWater() const { return aboveWater_; }
    bool IsPlayerUnderWater() const { return underWater_; }
    bool IsPlayerDrowned() const { return drowned_; }
    float DrowningTimer() const { return timer_; }
    bool IsPlayerDrowning() const { return underWater_ && !aboveWater_; }
    float DrowningProgress() const { return drowningTime > 0.0f ? timer_ / drowningTime : 1.0f; }

    // Told on every state update: (is drowning, the controller).
    static dt::Notification<bool, DrowningController*>& onPlayerDrowningStateChanged();

    // Called by the volumes: `inside` on entering, false on leaving.
    void OnPlayerUnderWater(bool inside, dt::Collider& collider);
    void OnPlayerAboveWater(bool inside, dt::Collider& collider);

    // Whether a collider on this layer is one the volumes report.
    bool Watches(int layer) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    void Track(std::vector<dt::Ref<dt::Collider>>& inside, bool entering, dt::Collider& collider);
    bool AnyCounts(std::vector<dt::Ref<dt::Collider>>& inside) const;
    bool Counts(const dt::Collider& collider) const;
    void UpdateState();
    void Drown();

    // One entry per (volume, collider) overlap: a collider inside two volumes is listed twice.
    std::vector<dt::Ref<dt::Collider>> underWaterColliders_;
    std::vector<dt::Ref<dt::Collider>> aboveWaterColliders_;
    dt::RoutineHandle pendingDrowning_;
    bool aboveWater_ = false;
    bool underWater_ = false;
    bool drowned_ = false;
    float timer_ = 0.0f;
};

}  // namespace drivetown
