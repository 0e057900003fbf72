/*
 * Switches a mission's panels and passes button presses on to the attached mission. AttachMission
 * moves the listeners from the old mission to the new one; from then on stage and timer
 * notifications drive the preloader and timer groups. The main, finish and fail groups change only
 * when UpdateMissionUI is called, which reads the mission's flags afresh.
 */
#include "missions/MissionUI.h"

#include <cmath>
#include <cstdint>

#include "missions/Mission.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

namespace {

// Drops the fraction, so 59.9 gives 59. The negated test also turns NaN into 0, and the cap keeps
// the cast within the integer's range even for infinity.
std::int64_t WholeSeconds(float seconds) {
    if (!(seconds > 0.0f)) return 0;
    return static_cast<std::int64_t>(std::min(seconds, 1e12f));
}

}  // namespace

Mission* MissionUI::AttachedMission() const {
    return dt::ComponentCast<Mission>(attached_.get());
}

void MissionUI::SetVisible(const dt::Ref<GUIGroup>& group, bool visible) {
    if (GUIGroup* g = group.get()) g->SetVisible(visible);
}

// 125.7 seconds read 2:05. Hours are not split off: 3700 seconds read 61:40.
std::string MissionUI::TimerText(float seconds) {
    const std::int64_t whole = WholeSeconds(seconds);
    return dt::FormatText("{0}:{1:00}", whole / 60, whole % 60);
}

std::string MissionUI::LockTimerText(float seconds) {
    const std::int64_t whole = WholeSeconds(seconds);
    // The unrounded value picks the form: exactly 3600 reads 60:00, while 3600.5 reads 1:00:00.
    if (seconds > 3600.0f)
        return dt::FormatText("{0}:{1:00}:{2:00}", whole / 3600, whole / 60 % 60, whole % 60);
    return dt::FormatText("{0}:{1:00}", whole / 60, whole % 60);
}

void MissionUI::OnCreate() {
    for (const dt::Ref<GUIGroup>* group : {&mainUI, &finishUI, &failUI, &enterDialog, &exitDialog})
        if (GUIGroup* g = group->get()) g->gameObject()->SetActive(false);
}

// The mission may outlive the panel, so its listeners are removed here.
void MissionUI::OnDestroy() {
    AttachMission(nullptr);
}

void MissionUI::UpdateMissionUI() {
    Mission* mission = AttachedMission();
    if (!mission) return;
    const bool started = mission->Started(), finished = mission->Finished();
    SetVisible(mainUI, started && !finished);
    SetVisible(finishUI, finished && mission->Success());
    SetVisible(failUI, finished && !mission->Success());
    // The two dialogs are only closed here, never opened.
    if (started) SetVisible(enterDialog, false);
    if (finished) SetVisible(exitDialog, false);
}

void MissionUI::OnStartMission() {
    // Comes before the start, because hiding afterwards would also hide a timer group shown during
    // StartMission.
    SetVisible(timerUI, false);
    if (Mission* mission = AttachedMission(); mission && !mission->Started()) mission->StartMission();
}

void MissionUI::OnFinishMission() {
    if (Mission* mission = AttachedMission(); mission && mission->Started() && !mission->Finished())
        mission->FinishMission(true);
}

void MissionUI::OnExitMission() {
    if (Mission* mission = AttachedMission(); mission && mission->Started() && !mission->Finished())
        mission->FinishMission(false);
}

void MissionUI::OnUpdateTimer(float current, float max) {
    dt::Text* text = timer.get();
    if (!text) return;
    text->SetText(TimerText(current));
    // 75 of 300 seconds samples the gradient at 0.25; a max of zero or less samples it at 0
    // instead of dividing.
    text->color = timerGradient.Evaluate(max > 0.0f ? current / max : 0.0f);
}

void MissionUI::OnUpdateLockTimer(float seconds) {
    if (dt::Text* text = lockTimerText.get()) text->SetText(LockTimerText(seconds));
}

void MissionUI::AttachMission(Mission* mission) {
    // Must run before attached_ changes, since it finds the mission to unsubscribe from through
    // that field. Attaching the same mission again therefore leaves one set of listeners, not two.
    OnAttachedMissionChanged(mission);
    attached_ = mission;
}

void MissionUI::OnAttachedMissionChanged(Mission* next) {
    if (Mission* previous = AttachedMission()) {
        previous->onMissionStageChanged.RemoveListener(stageListener_);
        if (auto* timed = dynamic_cast<TimedMission*>(previous))
            timed->onTimerActiveStateChanged.RemoveListener(timerListener_);
    }
    // Ids belong to the mission that issued them, so none is carried over; timerListener_ stays 0
    // for a mission that is not timed.
    stageListener_ = timerListener_ = 0;
    if (!next) return;
    const dt::Ref<MissionUI> self(this);
    stageListener_ = next->onMissionStageChanged.AddListener([self](Mission::Stage stage, Mission* m) {
        if (MissionUI* panel = self.get())
            panel->AttachedMission_onMissionStageChanged(static_cast<int>(stage), m);
    });
    if (auto* timed = dynamic_cast<TimedMission*>(next))
        timerListener_ = timed->onTimerActiveStateChanged.AddListener([self](bool active) {
            if (MissionUI* panel = self.get()) panel->OnMissionTimedActiveStateChanged(active);
        });
}

void MissionUI::OnMissionTimedActiveStateChanged(bool active) {
    SetVisible(timerUI, active);
}

void MissionUI::AttachedMission_onMissionStageChanged(int stage, Mission*) {
    const auto s = static_cast<Mission::Stage>(stage);
    // Every other stage hides the preloader, including a return to DISABLED.
    SetVisible(preloaderUI, s == Mission::Stage::STARTED || s == Mission::Stage::CONNECTED);
}

}  // namespace drivetown
