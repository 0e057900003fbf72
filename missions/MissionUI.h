#pragma once
// MissionUI: the panel set of a mission. Every element may be absent. The
// panel follows the mission it is attached to (the one whose trigger the
// player is in): its stage reports and, for a timed mission, its timer.
// OnStartMission, OnFinishMission and OnExitMission are the start, finish and
// give-up buttons; each acts only in the state it belongs to.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Gradient.h"
#include "platform/ui/Text.h"
#include "ui/GUIGroup.h"

namespace drivetown {

class Mission;

class MissionUI : public dt::Component {
public:
    dt::Ref<GUIGroup> enterDialog, exitDialog, enterUI, enterTimerUI;
    dt::Ref<dt::Text> lockTimerText;
    dt::Ref<GUIGroup> preloaderUI, mainUI, finishUI, failUI, timerUI;
    dt::Ref<dt::Text> timer;
    dt::Gradient timerGradient;
    dt::Ref<dt::Text> reward, finalReward;

    Mission* AttachedMission() const;

    // "{0}:{1:00}" minutes and seconds; above an hour "{0}:{1:00}:{2:00}".
    static std::string TimerText(float seconds);
    static std::string LockTimerText(float seconds);

    void OnCreate() override;
    void OnDestroy() override;
    virtual void UpdateMissionUI();
    virtual void OnStartMission();
    virtual void OnFinishMission();
    virtual void OnExitMission();
    virtual void OnUpdateTimer(float current, float max);
    virtual void OnUpdateLockTimer(float seconds);
    virtual void OnAttachedMissionChanged(Mission* newAttachedMission);
    virtual void OnMissionTimedActiveStateChanged(bool active);
    virtual void AttachedMission_onMissionStageChanged(int stage, Mission* mission);
    void AttachMission(Mission* mission);

    // Shows or hides a group that may be absent.
    static void SetVisible(const dt::Ref<GUIGroup>& group, bool visible);

private:
    // A Mission (its header includes this one).
    dt::Ref<dt::Component> attached_;
    dt::Notification<int, Mission*>::ListenerId stageListener_ = 0;
    dt::Notification<bool>::ListenerId timerListener_ = 0;
};

}  // namespace drivetown
