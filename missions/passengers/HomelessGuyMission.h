#pragma once
// HomelessGuyMission: a homeless man with his hat. Giving charity (the start
// button of his panel, HomelessGuyUI, paying `charity`) starts the job; its
// success has him greet and raises the charity bonus by 10 (at most 200), a
// failure drops the bonus to 0. Beating him instead shows the hat's button,
// which takes the `reward` in the hat.
//
// Mended: the charity is taken only once the job can start (offered, not
// running), and only once; the hat pays once per reset of the job, however
// often its button is pressed.
#include <string>

#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "missions/MissionUI.h"
#include "platform/animation/Animator.h"
#include "platform/engine/Routine.h"
#include "vehicle/weapons/Hittable.h"

namespace drivetown {

class HomelessGuyMission;

// The man; a strike of the walking player's weapon on his body hits him.
class Homeless : public dt::Component, public Hittable {
public:
    static constexpr int kGreetingStage = 5;
    static constexpr float kGreetingSeconds = 5.0f;
    dt::Ref<dt::Animator> animator;  // among the children; optional
    bool IsDead() const { return dead_; }
    int stage() const { return stage_; }
    // His mission, among the parents; null without one.
    HomelessGuyMission* mission() const;

    void Hit(Weapon* weapon, dt::GameObject* hitter) override;
    void Reset();
    void SayHello();

    void OnCreate() override;

private:
    void SetStage(int stage);
    dt::Routine BackToIdle();

    dt::Ref<dt::Component> mission_;  // a HomelessGuyMission
    bool dead_ = false;
    int stage_ = 0;
};

class HomelessGuyMission : public Mission {
public:
    static constexpr float kCharityStep = 10.0f;
    static constexpr float kCharityMax = 200.0f;
    dt::Ref<dt::GameObject> hat;
    std::string hatTargetTextId;
    int reward = 500;                        // the money in the hat
    int charity = 100;                       // the price of giving
    dt::Ref<dt::GameObject> hatInteractive;  // the hat's button; the hat's first child without one
    dt::Ref<Homeless> homeless;
    std::string rewardFormatId;  // "{0}" of the charity on the panel

    bool HatPaid() const { return hatPaid_; }
    void OnHatInteracted();
    void OnGuyHit();

    void OnCreate() override;
    void OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger) override;
    void OnMissionStart() override {}
    void OnMissionEnd(bool success) override;
    void OnReward() override {}
    void OnMissionReset() override;
    void OnMissionDisable() override {}

private:
    void ShowHatButton(bool shown);
    bool hatPaid_ = false;
};

// The homeless man's panel: its start button gives the charity.
class HomelessGuyUI : public MissionUI {
public:
    dt::Ref<PlayerMoney> money;  // the scene's, found on creation when not given

    void OnCreate() override;
    void OnStartMission() override;
};

}  // namespace drivetown
