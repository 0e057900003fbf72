#pragma once
// Police posts on the city roads.
//
// PolicePost: the approach zone (the trigger volume on its own object) and
// the post's state for the car that drives through it. Inside it, a
// PolicePostTrigger is the control zone: a car in there faster than
// `limitSpeed` is stopped (slowed to a standstill, the controls held), the
// policeman takes his arrest pose, the police car's horn loops and the stop
// panel offers to pay the fine and drive on or to surrender (the scene is
// reloaded). A driver caught once drives on freely until the car leaves the
// approach zone and comes back. Hitting a policeman brings up the same panel
// with the post's higher fine.
//
// Presence counts colliders: a car with several colliders is in a zone while
// any one of them is, so one collider leaving does not release it. One car is
// held at a time (the first to enter); while the player has a current car,
// only that car counts.
//
// The fine charged is the fine the panel shows: an arrest keeps its fine until
// it is paid, and a second arrest while one is pending (another hit, a hit
// while stopped) is ignored.
#include <string>
#include <vector>

#include "core/behaviours/ColliderTrigger.h"
#include "economy/PlayerMoney.h"
#include "interaction/devices/Horn.h"
#include "missions/police/PoliceUI.h"
#include "platform/animation/Animator.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/weapons/Hittable.h"

namespace drivetown {

class PolicePost;

// The post's policeman: the animator's integer "stage" says his pose. A strike
// of the walking player's weapon on his body hits him.
class Policeman : public dt::Component, public Hittable {
public:
    int defaultStage = 0;
    int caughtStage = 1;
    dt::Ref<dt::Animator> animator;  // among the children; optional

    static constexpr std::string_view kStageParameter = "stage";

    void OnCaughtCriminal();
    void OnReleased();
    // A weapon used by `hitter` struck him: his own post arrests.
    void Hit(Weapon* weapon, dt::GameObject* hitter) override;

    // His post, among the parents; null without one.
    PolicePost* post() const;

    void OnCreate() override;

private:
    void SetStage(int stage);

    dt::Ref<dt::Component> post_;  // a PolicePost
};

class PolicePost : public ColliderTrigger {
public:
    static constexpr const char* SPEED_LIMIT_REACHED = "speed_limit_reached";
    static constexpr const char* POLICEMAN_HIT = "hit_police";

    float limitSpeed = 90.0f;  // km/h, as the vehicle controller counts speed
    int speedLimitTicket = 100;
    int hitPolicemanTicket = 500;
    std::uint32_t mask = 0;  // layers of the colliders that count
    std::vector<dt::Template> cars;
    dt::Ref<dt::Transform> carSpawn;
    std::vector<dt::Template> policemans;
    dt::Ref<dt::Transform> policemanSpawn;

    // Found on creation.
    dt::Ref<PoliceUI> ui;
    dt::Ref<PlayerMoney> money;
    dt::Ref<Policeman> policeman;
    dt::Ref<Horn> policeHorn;

    bool CarInPost() const;
    dt::VehicleController* Car() const { return car_.get(); }
    bool IsCarStopped() const { return stopped_; }
    bool IsCriminalCaptired() const { return captured_; }
    // The fine of the arrest waiting to be paid; 0 while none is.
    int PendingFine() const { return pendingFine_; }

    void StopCar();
    void ResetCar();
    // Charges the pending fine; released once it is paid, unchanged otherwise.
    void PayAndGo();
    // Surrender: the scene is reloaded.
    void MoveCarToThePoliceStation();
    void OnPolicemanHit();

    // The control zone's report: a collider of `car` came in (+1) or left (-1).
    void OnControlZone(dt::VehicleController* car, int change);
    // The car whose colliders count, or null when `other` is not one.
    dt::VehicleController* CountedCar(const dt::Collider& other) const;

    void OnCreate() override;
    void OnTriggerEnter(dt::Collider& other) override;
    void OnTriggerExit(dt::Collider& other) override;
    void OnFixedStep() override;

private:
    void Release();

    dt::Ref<dt::VehicleController> car_;
    int approachColliders_ = 0;
    dt::Ref<dt::VehicleController> controlCar_;
    int controlColliders_ = 0;
    bool stopped_ = false;
    bool captured_ = false;
    bool heldControl_ = false;  // the car took input before it was stopped
    int pendingFine_ = 0;
};

// The control zone, on a child of the post's object.
class PolicePostTrigger : public ColliderTrigger {
public:
    dt::Ref<PolicePost> post;  // among the parents, found on creation

    void OnCreate() override;
    void OnTriggerEnter(dt::Collider& other) override;
    void OnTriggerExit(dt::Collider& other) override;
};

}  // namespace drivetown
