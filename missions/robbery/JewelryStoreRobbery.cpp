/*
 * Runs a heist in two steps on top of the object-carrying mission. Breaking the main glass raises
 * the alarm, starts the timer and marks the display glasses as targets; breaking a display marks
 * its jewels and enables their touch controls. The base class then handles the touch and the
 * trunk, and calls back here to hide the jewel and show the bag. Listeners drive the steps: the
 * main glass is followed while the component is enabled, the displays from mission start to
 * mission end.
 */
#include "missions/robbery/JewelryStoreRobbery.h"

#include "missions/robbery/RobberyText.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace drivetown {

void JewelryStoreRobbery::OnCreate() {
    ObjectTransportationMission::OnCreate();
    if (dt::GameObject* store = jewelryStore.get()) alarm = store->GetComponentInChildren<AlarmSystem>(true);
    breakables.clear();
    for (BreakableGlassGroup* glass : gameObject()->GetComponentsInChildren<BreakableGlassGroup>(true))
        breakables.emplace_back(glass);
    // Needs the alarm looked up above; without one the call does nothing.
    SetAlarm(false);
    // The bag is moved under a jewel's parent during the job, so its own parent is kept for
    // OnMissionDisable.
    if (dt::Transform* bag = bagTransform.get()) bagOriginRoot = bag->parent();
    if (!mainGlass) dt::Log::Warning("Mission [" + gameObject()->name() + "]: no main glass to smash");
}

void JewelryStoreRobbery::OnEnable() {
    ObjectTransportationMission::OnEnable();
    if (Breakable* glass = mainGlass.get()) {
        // The listener holds a reference and checks it on each call, so a mission that is gone is
        // skipped.
        const dt::Ref<JewelryStoreRobbery> self(this);
        mainListener_ = glass->onBrokenStateChanged.AddListener([self](Breakable*, bool broken) {
            if (JewelryStoreRobbery* mission = self.get()) mission->OnMainGlassBroken(broken);
        });
        // Remembers the glass actually subscribed to, so that OnDisable removes the listener from
        // that one even if mainGlass has been reassigned since.
        followedMain_ = glass;
    }
}

void JewelryStoreRobbery::OnDisable() {
    // The timer through its own handle first, then every other routine.
    ObjectTransportationMission::OnDisable();
    if (Breakable* glass = followedMain_.get()) glass->onBrokenStateChanged.RemoveListener(mainListener_);
    followedMain_.Reset();
    FollowGlassGroups(false);
}

void JewelryStoreRobbery::OnMissionStart() {
    ObjectTransportationMission::OnMissionStart();
    SetAllBreakablesEnabled(true);
    // Drops a wait left from an earlier start, so that two popups can't be pending at once.
    StopRoutine(help_);
    help_ = StartRoutine(Help());
    ApplyTarget(mainGlass ? mainGlass->gameObject() : nullptr, smashTargetTextId, true, false);
    // Jewels can't be picked up through whole glass: their thumbs stay hidden until
    // OnGlassGroupBroken shows them.
    for (const dt::Ref<BreakableGlassGroup>& ref : breakables)
        if (BreakableGlassGroup* glass = ref.get())
            if (TransportableObjectsGroup* group = glass->group.get())
                for (const dt::Ref<TransportableObject>& obj : group->objects)
                    if (obj) robbery::SetThumbActive(obj->Thumb(), false);
    FollowGlassGroups(true);
}

dt::Routine JewelryStoreRobbery::Help() {
    co_await dt::WaitSeconds(kHelpDelay);
    robbery::Popup(missionID, helpMessageTextId);
}

void JewelryStoreRobbery::OnMainGlassBroken(bool broken) {
    // Only a break during a running mission counts; a change back to whole, or a break before the
    // start or after the finish, is ignored.
    if (!broken || !Started() || Finished()) return;
    // The timer is stopped through its handle before the routines go, so
    // that starting it again below is not refused.
    StopMissionTimer();
    // This also ends the Help wait, so the hint about the main glass doesn't appear once it is
    // broken.
    StopAllRoutines();
    OnMissionStageChanged(Stage::PLAYING);
    SetAlarm(true);
    StartMissionTimer();
    for (const dt::Ref<BreakableGlassGroup>& ref : breakables)
        if (BreakableGlassGroup* glass = ref.get())
            ApplyTarget(glass->gameObject(), smashTargetTextId, true, true);
}

void JewelryStoreRobbery::OnGlassGroupBroken(BreakableGlassGroup* glass, bool broken) {
    if (!broken || !glass) return;
    TransportableObjectsGroup* group = glass->group.get();
    // A display glass without a group of objects has nothing to reveal.
    if (!group) return;
    for (const dt::Ref<TransportableObject>& ref : group->objects)
        if (TransportableObject* obj = ref.get()) {
            ApplyTarget(obj->gameObject(), objectTargetTextId, true, true);
            robbery::SetThumbActive(obj->Thumb(), true);
        }
}

void JewelryStoreRobbery::OnObjectPlacedInTrunk(TransportableObject* obj) {
    // The base deactivates the object first; Thumb also searches inactive children, so the control
    // is still found afterwards.
    ObjectTransportationMission::OnObjectPlacedInTrunk(obj);
    robbery::SetThumbActive(obj->Thumb(), false);
    dt::GameObject* jewel = obj->model.get();
    if (!jewel) return;
    jewel->SetActive(false);
    dt::Transform* bag = bagTransform.get();
    // Only the first jewel gets past this check. With three jewels, the first brings the bag to
    // its place and the other two are just hidden.
    if (!bag || BagShown()) return;
    bag->gameObject()->SetActive(true);
    // The bag takes the place of the hidden jewel: same parent, with local position and rotation
    // zeroed.
    bag->SetParent(jewel->transform()->parent(), false);
    bag->SetLocalPosition(dt::Vec3(0.0f));
    bag->SetLocalRotation(dt::IdentityQuat());
}

void JewelryStoreRobbery::OnMissionEnd(bool success) {
    // The base puts the models back and activates every object again; the thumbs are hidden after
    // that, ready for the next run.
    ObjectTransportationMission::OnMissionEnd(success);
    for (const dt::Ref<BreakableGlassGroup>& ref : breakables)
        if (BreakableGlassGroup* glass = ref.get())
            if (TransportableObjectsGroup* group = glass->group.get())
                for (const dt::Ref<TransportableObject>& obj : group->objects)
                    if (obj) robbery::SetThumbActive(obj->Thumb(), false);
    FollowGlassGroups(false);
}

void JewelryStoreRobbery::OnMissionReset() {
    if (Breakable* glass = mainGlass.get()) glass->Reset();
    for (const dt::Ref<BreakableGlassGroup>& ref : breakables)
        if (BreakableGlassGroup* glass = ref.get()) glass->Reset();
    // Jewels were hidden one by one as they entered the trunk, and the base's RestoreModel doesn't
    // show them again, so it is done here.
    for (const dt::Ref<TransportableObject>& ref : objects)
        if (TransportableObject* obj = ref.get())
            if (dt::GameObject* jewel = obj->model.get()) jewel->SetActive(true);
    HideBag();
    SetAllBreakablesEnabled(false);
}

void JewelryStoreRobbery::OnMissionDisable() {
    SetAlarm(false);
    HideBag();
    // Brings the bag back from the trunk to the parent saved in OnCreate.
    if (dt::Transform* bag = bagTransform.get()) {
        bag->SetParent(bagOriginRoot.get(), false);
        bag->SetLocalPosition(dt::Vec3(0.0f));
        bag->SetLocalRotation(dt::IdentityQuat());
    }
    SetAllBreakablesEnabled(false);
}

bool JewelryStoreRobbery::BagShown() const {
    const dt::Transform* bag = bagTransform.get();
    return bag && bag->gameObject()->activeSelf();
}

void JewelryStoreRobbery::HideBag() {
    if (dt::Transform* bag = bagTransform.get()) bag->gameObject()->SetActive(false);
}

void JewelryStoreRobbery::SetAlarm(bool on) {
    if (AlarmSystem* a = alarm.get()) a->IsOn = on;
}

void JewelryStoreRobbery::SetAllBreakablesEnabled(bool enabled) {
    // Covers every Breakable below the mission, disabled or inactive ones included, not just the
    // display glasses listed in breakables.
    for (Breakable* breakable : gameObject()->GetComponentsInChildren<Breakable>(true))
        breakable->SetEnabled(enabled);
}

void JewelryStoreRobbery::FollowGlassGroups(bool follow) {
    // Old listeners go first in both cases, so calling this twice with true doesn't make one break
    // arrive twice.
    for (auto& [ref, id] : groupListeners_)
        if (BreakableGlassGroup* glass = ref.get()) glass->onBrokenStateChanged.RemoveListener(id);
    groupListeners_.clear();
    if (!follow) return;
    const dt::Ref<JewelryStoreRobbery> self(this);
    for (const dt::Ref<BreakableGlassGroup>& ref : breakables)
        if (BreakableGlassGroup* glass = ref.get()) {
            // The notification passes a plain Breakable, so each listener carries its own
            // reference to the group glass it was added to.
            const dt::Ref<BreakableGlassGroup> glassRef(glass);
            const auto id =
                glass->onBrokenStateChanged.AddListener([self, glassRef](Breakable*, bool broken) {
                    if (JewelryStoreRobbery* mission = self.get())
                        mission->OnGlassGroupBroken(glassRef.get(), broken);
                });
            groupListeners_.emplace_back(glass, id);
        }
}

}  // namespace drivetown
