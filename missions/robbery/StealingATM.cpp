/*
 * Runs a theft in which the player couples a trailer, loads a machine onto it and hauls it to a
 * destination. Two things drive it: the trailer's connection notification, followed from mission
 * start to mission end, and the machine's interact notification, followed from creation to
 * destruction. Together with the flag atmInTrailer_ they decide the current target, and
 * UpdateObjects derives the visible thumbs and the end trigger from the same state. It must
 * therefore run after each change of that state.
 */
#include "missions/robbery/StealingATM.h"

#include "core/player/PlayerCar.h"
#include "missions/robbery/RobberyText.h"
#include "platform/engine/Log.h"
#include "vehicle/trailer/TrailerConnection.h"

namespace drivetown {

void StealingATM::OnCreate() {
    TimedMission::OnCreate();
    if (Trailer* t = trailer.get()) {
        trailerThumb = t->gameObject()->GetComponentInChildren<InteractiveThumb>(true);
        // World poses are saved before any run moves the trailer or the machine; OnMissionEnd
        // returns both to them.
        trailerPos = t->transform()->position();
        trailerRot = t->transform()->rotation();
    } else {
        dt::Log::Warning("Mission [" + gameObject()->name() + "]: no trailer to carry the ATM");
    }
    if (InteractiveObject* machine = atm.get()) {
        atmThumb = machine->gameObject()->GetComponentInChildren<InteractiveThumb>(true);
        atmPos = machine->transform()->position();
        atmRot = machine->transform()->rotation();
        const dt::Ref<StealingATM> self(this);
        // This listener lives as long as the component, so touches also arrive outside a run;
        // OnAtmInteract filters them.
        atmListener_ = machine->onInteract.AddListener([self] {
            if (StealingATM* mission = self.get()) mission->OnAtmInteract();
        });
    } else {
        dt::Log::Warning("Mission [" + gameObject()->name() + "]: no ATM to steal");
    }
}

void StealingATM::OnDestroy() {
    if (InteractiveObject* machine = atm.get()) machine->onInteract.RemoveListener(atmListener_);
    FollowTrailer(false);
    TimedMission::OnDestroy();
}

bool StealingATM::TrailerOnPlayersCar() const {
    const Trailer* t = trailer.get();
    const TrailerConnection* hitch = t ? t->Connection() : nullptr;
    const dt::GameObject* car = PlayerCar::Car();
    // The hitch has to sit below the current car in the hierarchy, so a trailer coupled to some
    // other car doesn't count.
    return hitch && car && hitch->transform()->IsChildOf(car->transform());
}

void StealingATM::UpdateObjects() {
    const bool running = Started() && !Finished();
    const bool coupled = trailer && trailer->IsConnected();
    // The machine can be touched only until it is loaded and only with the trailer on the player's
    // own car, the same conditions OnAtmInteract checks.
    robbery::SetThumbActive(atmThumb.get(), running && !atmInTrailer_ && TrailerOnPlayersCar());
    robbery::SetThumbActive(trailerThumb.get(), running);
    // Uncoupling on the way hides the destination; coupling again brings it back, as the machine
    // stays loaded.
    if (dt::GameObject* end = endTrigger.get()) end->SetActive(running && coupled && atmInTrailer_);
}

void StealingATM::OnPlayerInMissionTrigger(MissionTriggerType triggerType, bool inTrigger) {
    TimedMission::OnPlayerInMissionTrigger(triggerType, inTrigger);
    // The reward text is written only on entering the start trigger; other triggers and leaving
    // don't touch it.
    if (triggerType == MissionTriggerType::START && inTrigger)
        if (MissionUI* panel = ui.get()) robbery::ShowReward(panel->reward.get(), reward, rewardFormatId);
}

void StealingATM::OnMissionStart() {
    TimedMission::OnMissionStart();
    // Cleared before UpdateObjects, which reads it.
    atmInTrailer_ = false;
    UpdateObjects();
    FollowTrailer(true);
    ApplyTarget(trailer ? trailer->gameObject() : nullptr, trailerTargetTextId, true, false);
}

void StealingATM::OnTrailerConnectionChanged(bool connected) {
    // The target follows the next thing to do: couple the trailer, then fetch the machine, then
    // drive to the end. Losing the trailer returns to the first step even with the machine loaded.
    if (!connected)
        ApplyTarget(trailer ? trailer->gameObject() : nullptr, trailerTargetTextId, true, false);
    else if (atmInTrailer_)
        ApplyTarget(endTrigger.get(), destinationTargetTextId, true, false);
    else
        ApplyTarget(atm ? atm->gameObject() : nullptr, atmTargetTextId, true, false);
    UpdateObjects();
}

void StealingATM::OnAtmInteract() {
    // Once the machine is loaded, further touches are ignored, so the timer isn't started again.
    if (!Started() || !TrailerOnPlayersCar() || atmInTrailer_) return;
    atmInTrailer_ = true;
    if (InteractiveObject* machine = atm.get())
        if (dt::Transform* spot = stealedAtmContainer.get()) {
            // Parented to the container with a zero local pose, the machine moves along with the
            // trailer.
            machine->transform()->SetParent(spot, false);
            machine->transform()->SetLocalPosition(dt::Vec3(0.0f));
            machine->transform()->SetLocalRotation(dt::IdentityQuat());
        }
    UpdateObjects();
    StartMissionTimer();
    ApplyTarget(endTrigger.get(), destinationTargetTextId, true, false);
}

void StealingATM::OnMissionEnd(bool success) {
    TimedMission::OnMissionEnd(success);
    // Unfollowed before the trailer is parked, so that a connection change during parking can't
    // set a new target for a mission that has ended.
    FollowTrailer(false);
    if (Trailer* t = trailer.get()) {
        t->ParkUnder(transform());  // parked back at its start below, not slid from where it was
        t->transform()->SetPositionAndRotation(trailerPos, trailerRot);
    }
    atmInTrailer_ = false;
    UpdateObjects();
    if (InteractiveObject* machine = atm.get()) {
        // Takes the machine off the trailer before its world pose is restored; otherwise it would
        // go on moving with the trailer.
        machine->transform()->SetParent(transform(), true);
        machine->transform()->SetPositionAndRotation(atmPos, atmRot);
    }
}

void StealingATM::OnReward() {
    if (MissionUI* panel = ui.get()) robbery::ShowReward(panel->finalReward.get(), reward, rewardFormatId);
    if (PlayerMoney* account = money.get()) account->AddMoney(reward);
}

void StealingATM::OnMissionReset() {
    // Undoes OnMissionDisable, which hides the machine.
    if (InteractiveObject* machine = atm.get()) machine->gameObject()->SetActive(true);
    UpdateObjects();
}

void StealingATM::OnMissionDisable() {
    if (InteractiveObject* machine = atm.get()) machine->gameObject()->SetActive(false);
}

void StealingATM::FollowTrailer(bool follow) {
    // Removal goes through followed_, the trailer actually subscribed to, so a repeated call
    // leaves one listener at most, and a call before any subscription removes nothing.
    if (Trailer* t = followed_.get()) t->onConnectionStateChanged.RemoveListener(trailerListener_);
    followed_.Reset();
    if (!follow) return;
    Trailer* t = trailer.get();
    if (!t) return;
    const dt::Ref<StealingATM> self(this);
    trailerListener_ = t->onConnectionStateChanged.AddListener([self](Trailer*, bool connected) {
        if (StealingATM* mission = self.get()) mission->OnTrailerConnectionChanged(connected);
    });
    followed_ = t;
}

}  // namespace drivetown
