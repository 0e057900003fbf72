/*
 * Offers the daily bonus stages in order and records when one is taken. The controller's routine
 * runs Check, which compares the clock with the stored time and unlocks a stage; the stage's Earn
 * pays and raises onEarned, and the controller's handler then stores the time and the next stage.
 * The stored stage index and available_ together determine what UpdateUI shows, so both must be
 * set before it is called. Listener ids are kept by stage index, so the two lists have to stay in
 * step.
 */
#include "economy/TimedBonus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/prefs/ExtendedPrefs.h"
#include "core/prefs/HashedKey.h"
#include "core/state/GameTimer.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

// --- TimedBonusController

TimedBonusController::~TimedBonusController() = default;

const std::string& TimedBonusController::LastBonusTimeKey() {
    static const std::string key = HashedKey(PREFS_TAG);
    return key;
}

const std::string& TimedBonusController::StageKey() {
    static const std::string key = HashedKey(std::string(PREFS_TAG) + "_stage");
    return key;
}

std::string TimedBonusController::FormatRemaining(std::int64_t remaining) {
    if (remaining <= 0) return {};
    const double seconds = static_cast<double>(remaining) / static_cast<double>(GameTimer::kTicksPerSecond);
    // 111090000000 ticks are 11109 seconds: 3 full hours leave 309 seconds, which are 5 minutes
    // and 9 seconds, shown as "3:05:09". Hours are not wrapped at 24, so a longer wait shows its
    // full length.
    const auto hours = static_cast<long long>(std::floor(seconds / 3600.0));
    const int minutes = static_cast<int>(std::floor(std::fmod(seconds, 3600.0) / 60.0));
    const int secs = static_cast<int>(std::floor(std::fmod(seconds, 60.0)));
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", hours, minutes, secs);
    return text;
}

int TimedBonusController::StoredStage() {
    return dt::Prefs::GetInt(StageKey(), 0);
}

std::int64_t TimedBonusController::LastBonusTime() {
    // A separate flag marks the cache as filled, because 0 is itself a valid time and means never
    // taken.
    if (lastBonusTimeLoaded) return lastBonusTime;
    lastBonusTime = ExtendedPrefs::GetLong(LastBonusTimeKey(), 0);
    if (lastBonusTime < 0) {
        dt::Log::Warning("The stored time of the last daily bonus " + std::to_string(lastBonusTime) +
                         " is not a valid date; counting it as never taken");
        lastBonusTime = 0;
    }
    lastBonusTimeLoaded = true;
    return lastBonusTime;
}

void TimedBonusController::UnlockStage(int stage) {
    const int count = static_cast<int>(stages.size());
    if (count == 0) {
        dt::Log::Warning("The daily bonus has no stages to unlock");
        return;
    }
    if (stage < 0) {
        dt::Log::Warning("The daily bonus stage " + std::to_string(stage) +
                         " is not a stage; offering the first");
        stage = 0;
    }
    stage = std::min(stage, count - 1);
    // The clamped index is written back because UpdateUI reads the store to find the offered
    // stage. With 7 stages, a stored 9 becomes 6 and the last stage is offered.
    dt::Prefs::SetInt(StageKey(), stage);
    dt::Log::Info("Unlock stage " + std::to_string(stage));
    if (mainUI && !mainUI->IsShown()) mainUI->Show();
    available_ = true;
    onBonusAvailable.Invoke(true);
    UpdateUI();
    const auto index = static_cast<std::size_t>(stage);
    if (TimedBonusStage* target = stages[index].get()) {
        // Registered once, however often the stage is unlocked.
        if (listeners_[index] != 0) target->onEarned.RemoveListener(listeners_[index]);
        // The handler keeps the index rather than the stage, since the index is what the next
        // stored stage is computed from.
        listeners_[index] = target->onEarned.AddListener([this, index] { OnStageEarned(index); });
    }
}

void TimedBonusController::UpdateUI() {
    const int stored = StoredStage();
    for (std::size_t i = 0; i < stages.size(); ++i) {
        TimedBonusStage* stage = stages[i].get();
        if (!stage) continue;
        const int index = static_cast<int>(i);
        stage->SetDay(index + 1);
        // With a stored index of 2, days 1 and 2 show as earned, day 3 is available while a bonus
        // is on offer, and later days are neither.
        stage->SetAvailable(index == stored && available_, index < stored);
    }
}

void TimedBonusController::OnBonusEarned(TimedBonusStage*) {
    onBonusEarned.Invoke();
    if (mainUI) mainUI->Hide(1.0f);
}

void TimedBonusController::OnStageEarned(std::size_t index) {
    // The cache and the store are set together, so the next Check counts a full day from this
    // moment without reading the store again.
    lastBonusTime = GameTimer::Now();
    lastBonusTimeLoaded = true;
    ExtendedPrefs::SetLong(LastBonusTimeKey(), lastBonusTime);
    // The modulo restarts the series: with 7 stages, index 6 leads to 0, after which no stage
    // shows as earned.
    dt::Prefs::SetInt(StageKey(), static_cast<int>((index + 1) % stages.size()));
    available_ = false;
    onBonusAvailable.Invoke(false);
    UpdateUI();
}

void TimedBonusController::OnEnable() {
    // An offer does not survive enabling again; the first Check makes it anew when the time since
    // the last bonus still allows it.
    available_ = false;
    onBonusAvailable.Invoke(false);
    // Has to run before the stages are cleared, since it finds the owner of each listener id by
    // its index in that list.
    StopListening();
    stages.clear();
    for (TimedBonusStage* stage : gameObject()->GetComponentsInChildren<TimedBonusStage>(true))
        stages.emplace_back(stage);
    listeners_.assign(stages.size(), 0);
    UpdateUI();
    if (!stages.empty()) timer_ = StartRoutine(Timer());
}

void TimedBonusController::OnDisable() {
    StopListening();
}

void TimedBonusController::StopListening() {
    for (std::size_t i = 0; i < listeners_.size() && i < stages.size(); ++i)
        if (listeners_[i] != 0)
            if (TimedBonusStage* stage = stages[i].get()) stage->onEarned.RemoveListener(listeners_[i]);
    std::fill(listeners_.begin(), listeners_.end(), 0);
}

dt::Routine TimedBonusController::Timer() {
    co_await dt::NextFrame();
    for (;;) {
        Check();
        co_await dt::WaitSeconds(CHECK_INTERVAL);
    }
}

void TimedBonusController::Check() {
    // Both times are at least 0, so the difference fits; the lower bound keeps
    // BONUS_PERIOD - elapsed in range for a stored time far in the future.
    const std::int64_t elapsed =
        std::max(GameTimer::Now() - LastBonusTime(), BONUS_PERIOD - std::numeric_limits<std::int64_t>::max());
    // After 30 hours the stored stage is offered, after 50 hours the first. A stored time of 0
    // makes the whole clock value count as elapsed, which also leads to the first stage. The
    // available_ test keeps an open offer from being unlocked again every second, and so an offer
    // already made does not fall back to the first stage while it stays open.
    if (elapsed > BONUS_PERIOD && !available_) UnlockStage(elapsed < 2 * BONUS_PERIOD ? StoredStage() : 0);
    const std::int64_t remaining = std::max<std::int64_t>(BONUS_PERIOD - elapsed, 0);
    if (timeText) {
        std::string shown = FormatRemaining(remaining);
        if (timeText->text() != shown) timeText->SetText(std::move(shown));
    }
    if (takeBonusText && takeBonusText->enabled() != (remaining == 0))
        takeBonusText->SetEnabled(remaining == 0);
}

// --- TimedBonusStage

void TimedBonusStage::Earn() {
    if (!available_ || earned_) {
        dt::Log::Warning("Day " + std::to_string(day) +
                         " of the daily bonus is not available; nothing is paid");
        return;
    }
    // Cleared before paying, so a call from inside the payment pays nothing more.
    available_ = false;
    OnEarn();
    if (controller) controller->OnBonusEarned(this);
    // Raised last: the controller's handler stores the next stage and calls UpdateUI, which sets
    // this stage's flags again, so the payment must be finished by then.
    onEarned.Invoke();
}

void TimedBonusStage::OnCreate() {
    if (!controller) controller = gameObject()->GetComponentInParent<TimedBonusController>(true);
    if (dayText) dayText->color = TargetColor();
}

void TimedBonusStage::SetDay(int value) {
    day = value;
    if (!dayText) return;
    std::string shown = std::to_string(value);
    if (dayText->text() != shown) dayText->SetText(std::move(shown));
}

void TimedBonusStage::SetAvailable(bool available, bool isEarned) {
    available_ = available;
    earned_ = isEarned;
    // The object is switched only when its state differs, as UpdateUI calls this for each stage on
    // every refresh.
    if (earn && earn->activeSelf() != (available && !isEarned)) earn->SetActive(available && !isEarned);
    if (earned && earned->activeSelf() != isEarned) earned->SetActive(isEarned);
}

void TimedBonusStage::OnFrame() {
    FadeColor(dayText.get());
}

dt::Vec4 TimedBonusStage::TargetColor() const {
    if (available_) return availableTextColor;
    if (earned_) return earnedTextColor;
    return defaultTextColor;
}

void TimedBonusStage::FadeColor(dt::Text* text) const {
    if (!text) return;
    const dt::Vec4 target = TargetColor();
    if (text->color == target) return;
    // At 60 frames a second, each frame covers about a sixth of the remaining distance. A frame of
    // 0.1 seconds or longer reaches the target at once, and the clamp keeps it from overshooting.
    const float t = std::clamp(10.0f * dt::Time::deltaTime(), 0.0f, 1.0f);
    text->color += (target - text->color) * t;
}

}  // namespace drivetown
