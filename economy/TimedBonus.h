#pragma once
// The daily bonus: a panel (TimedBonusController) whose stages
// (TimedBonusStage, one per day of the series) are offered one a day while the
// player comes back.
//
// Stored, each under the hashed key of its name:
//   "daily_bonus"        64-bit (ExtendedPrefs::SetLong): GameTimer::Now() of
//                        the last bonus taken, in 100-ns ticks; 0 = never
//   "daily_bonus_stage"  integer: index of the stage offered next
//
// While the panel is enabled a routine checks, one frame after enabling and
// then every second of game time: once more than BONUS_PERIOD (one day) has
// passed since the last bonus, the next stage is unlocked. A player back
// within two days continues the series; later, or never having taken a bonus,
// starts again at the first stage. After the last stage the series begins
// again at the first. The time text counts down to the next bonus
// ("{hours}:{mm}:{ss}").
//
// Taking a stage (TimedBonusStage::Earn, bound to its take button) pays it
// (OnEarn), hides the panel a second later, and stores now as the last bonus
// time and the next stage.
//
// Limits:
//   - Earn pays only a stage that is available and not yet earned; any other
//     call is logged and pays nothing (a second press pays once).
//   - The clock is trusted as GameTimer's: set back before the last bonus,
//     it holds the next bonus back until a full day after the stored time
//     (the countdown then shows more than 24 hours). A stored time before
//     year 1 can only come from a damaged store and counts as never taken.
//   - A stored stage beyond the last is offered as the last; a negative one
//     as the first.
//   - Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Text.h"
#include "ui/GUIGroup.h"

namespace drivetown {

class TimedBonusStage;

class TimedBonusController : public dt::Component {
public:
    static constexpr std::int64_t BONUS_PERIOD = 864'000'000'000;  // one day in 100-ns ticks
    static constexpr std::string_view PREFS_TAG = "daily_bonus";
    static constexpr float CHECK_INTERVAL = 1.0f;  // s of game time between checks

    dt::Ref<GUIGroup> mainUI;         // the bonus panel, shown when a stage unlocks
    dt::Ref<dt::Text> timeText;       // time left until the next bonus
    dt::Ref<dt::Text> takeBonusText;  // enabled exactly when a bonus can be taken
    dt::Notification<bool> onBonusAvailable;
    dt::Notification<> onBonusEarned;
    std::int64_t lastBonusTime = 0;  // cache of the stored time
    bool lastBonusTimeLoaded = false;
    // The stages among this object's children (inactive ones too), collected
    // when enabled, in child order.
    std::vector<dt::Ref<TimedBonusStage>> stages;

    ~TimedBonusController() override;

    // The stored keys: hashed "daily_bonus" and "daily_bonus_stage".
    static const std::string& LastBonusTimeKey();
    static const std::string& StageKey();
    // The countdown text of `remaining` ticks: "3:05:09"; empty when none remain.
    static std::string FormatRemaining(std::int64_t remaining);

    bool IsDailyBonusAvailable() const { return available_; }
    // The stored stage index.
    static int StoredStage();
    // The stored last bonus time, read once and cached.
    std::int64_t LastBonusTime();

    // Offers `stage` (clamped to the stages there are): stores it, shows the
    // panel, makes the bonus available and listens to that stage's onEarned.
    void UnlockStage(int stage);
    // Shows every stage's day and whether it is available or earned.
    void UpdateUI();
    // A stage was taken: onBonusEarned, and the panel hides a second later.
    void OnBonusEarned(TimedBonusStage* stage);

    void OnEnable() override;
    void OnDisable() override;

private:
    dt::Routine Timer();
    // One check of the timer routine.
    void Check();
    // The handler of a stage's onEarned: stores the time and the next stage.
    void OnStageEarned(std::size_t index);
    void StopListening();

    bool available_ = false;
    // Per stage, its onEarned listener (0: none).
    std::vector<dt::Notification<>::ListenerId> listeners_;
    dt::RoutineHandle timer_;
};

class TimedBonusStage : public dt::Component {
public:
    dt::Notification<> onEarned;
    dt::Ref<dt::GameObject> earn;    // the take button: active when available and not earned
    dt::Ref<dt::GameObject> earned;  // active when earned
    dt::Ref<dt::Text> dayText;
    dt::Vec4 defaultTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    dt::Vec4 availableTextColor{0.0f, 1.0f, 0.0f, 1.0f};
    dt::Vec4 earnedTextColor{0.5f, 0.5f, 0.5f, 1.0f};
    int day = 0;                               // 1-based, set by the controller
    dt::Ref<TimedBonusController> controller;  // found among the parents on creation

    bool Earned() const { return earned_; }
    bool Available() const { return available_; }

    // Takes the bonus when it is available and not earned yet.
    void Earn();

    // Pays the stage's bonus.
    virtual void OnEarn() = 0;
    void OnCreate() override;
    virtual void SetDay(int value);
    virtual void SetAvailable(bool available, bool earned);
    void OnFrame() override;

protected:
    // The colour the texts move toward: available, else earned, else default.
    dt::Vec4 TargetColor() const;
    // Moves `text`'s colour toward the target by clamp01(10 x frame time).
    void FadeColor(dt::Text* text) const;

private:
    bool available_ = false;
    bool earned_ = false;
};

}  // namespace drivetown
