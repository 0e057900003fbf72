/*
 * Runs a timed trailer delivery around the trailer's connection notification. OnCreate records the
 * start pose and finds the parts the other hooks use, OnEnable subscribes to the trailer and
 * OnDisable unsubscribes. While the mission runs, a coupling change switches endTrigger and moves
 * the target marker. Reset and disable both go through ParkAtStart, which depends on the pose
 * saved at creation.
 */
#include "missions/robbery/TrailerTransportation.h"

#include "missions/robbery/RobberyText.h"
#include "platform/engine/Log.h"
#include "vehicle/trailer/TrailerConnection.h"

namespace drivetown {

void TrailerTransportation::OnCreate() {
    TimedMission::OnCreate();
    Trailer* t = trailer.get();
    if (!t) {
        dt::Log::Warning("Mission [" + gameObject()->name() + "]: no trailer to deliver");
        // Thumb and trailerBody stay empty here, which is why the later hooks check their
        // references before use.
        return;
    }
    originTrailerPos = t->transform()->position();
    originTrailerRot = t->transform()->rotation();
    thumb = t->gameObject()->GetComponentInChildren<InteractiveThumb>(true);
    trailerBody = t->gameObject()->GetComponent<dt::Rigidbody>();
}

void TrailerTransportation::OnEnable() {
    if (Trailer* t = trailer.get()) {
        // The listener captures a Ref instead of a bare this and tests it at each call, so it does
        // nothing once the Ref yields null.
        const dt::Ref<TrailerTransportation> self(this);
        listener_ = t->onConnectionStateChanged.AddListener([self](Trailer*, bool connected) {
            if (TrailerTransportation* mission = self.get()) mission->OnConnectionChanged(connected);
        });
        // Remembers the trailer actually subscribed to, so OnDisable removes the listener from
        // that one even if the public trailer field has changed since.
        followed_ = t;
    }
    TimedMission::OnEnable();
}

void TrailerTransportation::OnDisable() {
    TimedMission::OnDisable();  // the timer, then the routines
    if (Trailer* t = followed_.get()) t->onConnectionStateChanged.RemoveListener(listener_);
    followed_.Reset();
}

void TrailerTransportation::OnPlayerInMissionTrigger(MissionTriggerType triggerType, bool inTrigger) {
    TimedMission::OnPlayerInMissionTrigger(triggerType, inTrigger);
    if (triggerType == MissionTriggerType::START && inTrigger)
        if (MissionUI* panel = ui.get()) robbery::ShowReward(panel->reward.get(), reward, rewardFormatId);
}

void TrailerTransportation::OnMissionStart() {
    TimedMission::OnMissionStart();
    // Releases the hold that OnMissionReset put on the body, so the trailer can be towed.
    if (dt::Rigidbody* body = trailerBody.get()) body->SetKinematic(false);
    if (dt::GameObject* end = endTrigger.get()) end->SetActive(false);
    robbery::SetThumbActive(thumb.get(), true);
    ApplyTarget(thumb ? thumb->gameObject() : nullptr, trailerTargetTextId, true, false);
}

void TrailerTransportation::OnConnectionChanged(bool connected) {
    // Coupling or uncoupling outside a running mission must change neither the destination nor the
    // marker.
    if (!Started() || Finished()) return;
    if (dt::GameObject* end = endTrigger.get()) end->SetActive(connected);
    ClearTargets();
    if (connected)
        ApplyTarget(endTrigger.get(), destinationTargetTextId, true, false);
    else
        ApplyTarget(thumb ? thumb->gameObject() : nullptr, trailerTargetTextId, true, false);
}

void TrailerTransportation::OnMissionEnd(bool success) {
    TimedMission::OnMissionEnd(success);
    if (Trailer* t = trailer.get()) t->ParkUnder(transform());  // it is parked back at its start next
}

void TrailerTransportation::OnReward() {
    if (MissionUI* panel = ui.get()) robbery::ShowReward(panel->finalReward.get(), reward, rewardFormatId);
    if (PlayerMoney* account = money.get()) account->AddMoney(reward);
}

void TrailerTransportation::OnMissionReset() {
    robbery::SetThumbActive(thumb.get(), false);
    if (Trailer* t = trailer.get()) t->gameObject()->SetActive(true);
    ParkAtStart();
    // Kept kinematic until OnMissionStart, so physics forces do not push the waiting trailer off
    // its start pose.
    if (dt::Rigidbody* body = trailerBody.get()) body->SetKinematic(true);
}

void TrailerTransportation::OnMissionDisable() {
    if (Trailer* t = trailer.get()) t->gameObject()->SetActive(false);
    ParkAtStart();
}

void TrailerTransportation::ParkAtStart() {
    Trailer* t = trailer.get();
    if (!t) return;
    // Uncoupled first: a trailer still on a hitch would be dragged away with the car.
    t->ParkUnder(transform());
    t->transform()->SetPositionAndRotation(originTrailerPos, originTrailerRot);
}

}  // namespace drivetown
