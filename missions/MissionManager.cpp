/*
 * Keeps the main and side missions of a scene from running side by side by listening to their
 * start and finish notifications. Enabling gathers the missions and global objects and subscribes
 * to each mission found; a start then hides the others and a finish shows them again. The lists
 * are filled only on enable, so a mission created later is not subscribed until the next one.
 */
#include "missions/MissionManager.h"

#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

namespace {

// The enabled manager, weakly: a destroyed one reads as none.
dt::Ref<MissionManager>& TheInstance() {
    static dt::Ref<MissionManager> instance;
    return instance;
}

bool HidesOthers(const Mission& m) {
    return m.type != Mission::Type::INSTANT;
}
bool CanBeHidden(const Mission& m) {
    return m.type == Mission::Type::MAIN || m.type == Mission::Type::SIDE;
}

}  // namespace

MissionManager* MissionManager::Instance() {
    return TheInstance().get();
}

void MissionManager::OnEnable() {
    TheInstance() = this;
    // Listeners left from an earlier enable go first; otherwise one start would be handled twice.
    Unsubscribe();
    missions.clear();
    objects.clear();
    // The listeners hold a weak reference, so one called after the manager is destroyed finds none
    // and does nothing.
    const dt::Ref<MissionManager> self(this);
    for (Mission* mission : dt::GameObject::FindAll<Mission>()) {
        missions.emplace_back(mission);
        Subscription s{mission};
        s.finished = mission->onFinished.AddListener([self](Mission* m) {
            if (MissionManager* manager = self.get()) manager->OnMissionFinished(m);
        });
        s.started = mission->onStarted.AddListener([self](Mission* m) {
            if (MissionManager* manager = self.get()) manager->OnMissionStarted(m);
        });
        subscriptions_.push_back(s);
    }
    for (MissionObject* object : dt::GameObject::FindAll<MissionObject>())
        if (object->any) objects.emplace_back(object);
}

void MissionManager::OnDisable() {
    Unsubscribe();
    // Another manager may have taken the slot since, and its entry must survive this one's
    // disabling.
    if (TheInstance().get() == this) TheInstance() = nullptr;
}

void MissionManager::Unsubscribe() {
    for (const Subscription& s : subscriptions_)
        if (Mission* mission = s.mission.get()) {
            mission->onStarted.RemoveListener(s.started);
            mission->onFinished.RemoveListener(s.finished);
        }
    subscriptions_.clear();
}

void MissionManager::OnMissionStarted(Mission* mission) {
    activeMission = mission;
    if (HidesOthers(*mission))
        for (const dt::Ref<Mission>& ref : missions)
            if (Mission* other = ref.get(); other && other != mission && CanBeHidden(*other))
                other->HideMission();
    if (mission->type == Mission::Type::MAIN) SetObjectsEnabled(false, mission->isOnlineMission);
}

void MissionManager::OnMissionFinished(Mission* mission) {
    // An instant mission can end after a main one has become active; the newer entry then stays.
    if (activeMission.get() == mission) activeMission = nullptr;
    if (HidesOthers(*mission))
        for (const dt::Ref<Mission>& ref : missions)
            if (Mission* other = ref.get(); other && other != mission && CanBeHidden(*other))
                other->ShowMission();
    if (mission->type == Mission::Type::MAIN) SetObjectsEnabled(true, mission->isOnlineMission);
}

void MissionManager::SetObjectsEnabled(bool enabled, bool isOnline) {
    for (const dt::Ref<MissionObject>& ref : objects)
        if (MissionObject* object = ref.get()) {
            // The exception covers switching off only: when the mission ends, every listed object
            // that still exists is switched on.
            if (!enabled && isOnline && object->supportOnline) continue;
            object->gameObject()->SetActive(enabled);
        }
}

}  // namespace drivetown
