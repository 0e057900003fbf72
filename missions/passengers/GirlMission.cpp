/*
 * Runs a passenger ride from a honk to a drop-off. A reset picks a passenger and two spots and
 * hooks her arrival; entering the start zone turns on the horn listener, and an accepted honk
 * starts the mission and her walk. Her arrival callback seats her and points the player to the end
 * zone, and the end of the mission puts her down there. The member girl ties these steps together:
 * it is set by InitializeGirl, and the steps that move her do nothing when it is null.
 */
#include "missions/passengers/GirlMission.h"

#include <cmath>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "localization/LocalizationManager.h"
#include "missions/MissionUI.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Text.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/fuel/Gasoline.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/parts/CarPart.h"

namespace drivetown {

namespace {

using HornListener = GlobalEvents::GlobalDelegate<dt::VehicleController*>;

// Toggles each renderer off and on after its zone may have moved. A renderer ends up enabled even
// if it was disabled before.
void Refresh(const dt::Ref<dt::GameObject>& object) {
    if (!object) return;
    for (dt::MeshRenderer* r : object->GetComponentsInChildren<dt::MeshRenderer>(true)) {
        r->SetEnabled(false);
        r->SetEnabled(true);
    }
}

// Copies the world pose only when both ends are set; otherwise the target stays where it is.
void TakePose(const dt::Ref<dt::Transform>& target, const dt::Ref<dt::Transform>& from) {
    if (target && from) target->SetPositionAndRotation(from->position(), from->rotation());
}

void TakePose(const dt::Ref<dt::GameObject>& target, const dt::Ref<dt::Transform>& from) {
    if (target && from) target->transform()->SetPositionAndRotation(from->position(), from->rotation());
}

}  // namespace

// The list is filled before the base call because InitializeGirl reads it during the first reset.
// An empty list at that point would leave the zones at their placed poses.
void GirlMission::OnCreate() {
    // Before the framework's first reset, which places the passenger.
    for (GirlPosition* p : gameObject()->GetComponentsInChildren<GirlPosition>(true))
        positions.emplace_back(p);
    Mission::OnCreate();
}

// The horn event holds a binding to this object, so it is dropped before the mission goes
// inactive.
void GirlMission::OnDisable() {
    ListenToHorn(false);
    Mission::OnDisable();
}

// hornListened_ mirrors the subscription, so repeated calls with the same value neither subscribe
// twice nor unsubscribe something that was not subscribed.
void GirlMission::ListenToHorn(bool listen) {
    if (listen == hornListened_) return;
    hornListened_ = listen;
    if (listen)
        GlobalEvents::onCarHorn.Subscribe(HornListener::Bind<&GirlMission::OnCarHorn>(this));
    else
        GlobalEvents::onCarHorn.Unsubscribe(HornListener::Bind<&GirlMission::OnCarHorn>(this));
}

// Falls back to the text id itself when there is no localization manager or it has no entry for
// the id.
std::string GirlMission::RewardText() const {
    if (const auto* texts = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>())
        if (std::optional<std::string> text = texts->GetValue(rewardTextId)) return *text;
    return rewardTextId;
}

// The reward text is written after the base handler, so it replaces anything that handler put
// there. Only the start zone controls the horn: entering it subscribes, leaving it unsubscribes.
void GirlMission::OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger) {
    Mission::OnPlayerInMissionTrigger(type, inTrigger);
    if (MissionUI* panel = ui.get())
        if (dt::Text* text = panel->reward.get()) text->SetText(RewardText());
    if (type == MissionTriggerType::START) ListenToHorn(inTrigger);
}

// While the player has no controller, the filter does not apply and a horn from any car goes on to
// OnHorn.
void GirlMission::OnCarHorn(dt::VehicleController* car) {
    // Only the player's own horn: a traffic car honking at the spot is not a call.
    if (PlayerCar::Controller() && car != PlayerCar::Controller()) return;
    OnHorn();
}

// Listening ends before the start, so further honks during the ride do not come back here.
void GirlMission::OnHorn() {
    if (Started() || !Available()) return;  // locked: keep listening for a honk once it is offered
    ListenToHorn(false);
    StartMission();
}

// The walk is stopped first, since a running walk would go on moving her after she is attached.
// Zeroing the local pose then puts her exactly on the target, and she follows it from then on,
// which is how she rides in the car.
void GirlMission::MoveTo(dt::Transform* target) {
    MissionHuman* human = girl.get();
    if (!human || !target) return;
    human->StopWalking();
    human->transform()->SetParent(target, false);
    human->transform()->SetLocalPosition(dt::Vec3(0.0f));
    human->transform()->SetLocalRotation(dt::IdentityQuat());
}

void GirlMission::SetGirlColliders(bool enabled) {
    if (MissionHuman* human = girl.get())
        for (dt::Collider* c : human->gameObject()->GetComponentsInChildren<dt::Collider>(true))
            c->SetEnabled(enabled);
}

// Picks a passenger, chooses the two spots, works out the trip's worth and places her, in that
// order, because each later step uses the poses set before it.
void GirlMission::InitializeGirl(bool first) {
    // The pool is rebuilt only when its size differs from the template list. A template without a
    // MissionHuman still adds a null entry, which keeps the sizes equal and prevents new copies at
    // each reset.
    if (pool_.size() != girlTemplates.size()) {
        pool_.clear();
        for (const dt::Template& t : girlTemplates) {
            dt::GameObject* copy = dt::GameObject::Instantiate(t, transform());
            MissionHuman* human = copy ? copy->GetComponentInChildren<MissionHuman>(true) : nullptr;
            if (!human)
                dt::Log::Warning("GirlMission " + missionID + ": template " + t.name +
                                 " has no MissionHuman");
            pool_.emplace_back(human);
        }
    }
    std::vector<MissionHuman*> usable;
    for (const dt::Ref<MissionHuman>& h : pool_)
        if (h) usable.push_back(h.get());
    if (usable.empty()) {
        dt::Log::Warning("GirlMission " + missionID + ": no passenger to place");
        return;
    }
    // The upper bound of Int is exclusive here: with 3 usable passengers the index is 0, 1 or 2.
    MissionHuman* human =
        usable[static_cast<std::size_t>(dt::Random::Shared().Int(0, static_cast<int>(usable.size())))];
    human->gameObject()->SetActive(true);
    // Reset clears the pose and stage left from an earlier ride. It also returns her to her
    // origin, so it has to come before MoveTo places her at the start.
    human->Reset();
    girl = human;

    const int count = static_cast<int>(positions.size());
    // With two spots or fewer the start and end keep their current poses. Otherwise b is redrawn
    // until it differs from a; on a first run with 4 spots, a is 0 and b becomes 1, 2 or 3.
    if (count > 2) {
        const int a = first ? 0 : dt::Random::Shared().Int(0, count);
        int b = a;
        while (b == a) b = dt::Random::Shared().Int(0, count);
        const GirlPosition* from = positions[static_cast<std::size_t>(a)].get();
        const GirlPosition* to = positions[static_cast<std::size_t>(b)].get();
        if (from && to) {
            TakePose(girlStart, from->girl);
            TakePose(startTrigger, from->trigger);
            TakePose(girlEnd, to->girl);
            TakePose(endTrigger, to->trigger);
        }
    }
    Refresh(startTrigger);
    Refresh(endTrigger);
    // Measured after the zones have moved, as a straight line with the fraction cut off: 1234
    // metres at 100 per kilometre gives 123.4, stored as 123.
    if (startTrigger && endTrigger)
        reward_ = static_cast<int>(
            glm::length(endTrigger->transform()->position() - startTrigger->transform()->position()) /
            1000.0f * static_cast<float>(costPerKM));
    MoveTo(girlStart.get());
    arrival_ = human->onReachDestination.AddListener([this](MissionHuman* h) { OnGirlArrived(h); });
}

// The arrival listener comes off before girl is cleared, as arrival_ belongs to that passenger and
// InitializeGirl overwrites it with the next one's id.
void GirlMission::OnMissionReset() {
    if (MissionHuman* human = girl.get()) {
        human->onReachDestination.RemoveListener(arrival_);
        human->StopWalking();
        human->gameObject()->SetActive(false);
    }
    girl = nullptr;
    if (dt::GameObject* t = startTrigger.get()) t->SetActive(true);
    // A job that has no finish date yet starts from the first spot in the list; later rides start
    // from a random one.
    InitializeGirl(LastFinishedDate() == 0);
    SetGirlColliders(true);
}

void GirlMission::OnMissionStart() {
    MissionHuman* human = girl.get();
    dt::GameObject* car = PlayerCar::Car();
    if (!human || !car) {
        dt::Log::Warning("GirlMission " + missionID + ": no passenger or no car to walk to");
        return;
    }
    // The car's own position is the fallback goal. With a front-right door she aims half a metre
    // along the door's right axis instead, beside the car rather than inside it.
    dt::Vec3 to = car->transform()->position();
    if (const CarBehaviour* parts = car->GetComponentInChildren<CarBehaviour>(true))
        if (const CarPart* door = parts->Get(CarPartType::DOOR_FR))
            to = door->transform()->position() + door->transform()->right() * 0.5f;
    // Keeps her world pose while taking her off the start spot, so the walk begins where she
    // stands.
    human->transform()->SetParent(transform(), true);
    SetGirlColliders(false);
    human->MoveTo(to);
}

// Called from MissionHuman::Arrive, where the walk is already ending and the agent is off, so
// attaching her to the car does not compete with navigation.
void GirlMission::OnGirlArrived(MissionHuman* human) {
    if (!Started() || human != girl.get()) return;  // back at her end spot
    dt::GameObject* car = PlayerCar::Car();
    if (!car) return;
    if (GirlSitPlace* seat = car->GetComponentInChildren<GirlSitPlace>(true)) {
        MoveTo(seat->transform());
    } else {
        MoveTo(car->transform());
        // Has to follow MoveTo, which zeroes the local position.
        human->transform()->SetLocalPosition(kFallbackSeat);
    }
    human->SetStage(MissionHuman::kSeatedStage);
    ApplyTarget(endTrigger.get(), destinationTargetTextId, true, false);
}

// She is put at the end spot after a failure as well as a success. Standing her up and enabling
// her colliders undoes what the ride changed.
void GirlMission::OnMissionEnd(bool) {
    MoveTo(girlEnd.get());
    if (MissionHuman* human = girl.get()) human->SetStage(0);
    ApplyTarget(nullptr, "", false, false);
    SetGirlColliders(true);
}

void GirlMission::OnReward() {
    dt::GameObject* car = PlayerCar::Car();
    Gasoline* tank = car ? car->GetComponentInChildren<Gasoline>(true) : nullptr;
    if (tank)
        tank->Refuel(1.0f);
    else
        dt::Log::Warning("GirlMission " + missionID + ": the car has no tank to fill");
}

// Hides the start zone until OnMissionReset activates it again.
void GirlMission::OnMissionDisable() {
    if (dt::GameObject* t = startTrigger.get()) t->SetActive(false);
}

}  // namespace drivetown
