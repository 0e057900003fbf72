/*
 * Runs a job whose outcome depends on who dies first. A bandit's death sets HELP_VICTIM: the
 * victim walks to the car, takes a seat and is driven to the airport trigger. The victim's death
 * sets HELP_MAFIA: the body goes into the trunk and on to the huckster trigger. The member stage
 * carries this choice; after it changes, UpdateHumans and UpdateTriggers must run, since they
 * derive targets, markers and end zones from it. Reward reads it too, and a reset returns it to
 * UNDEFINED.
 */
#include "missions/passengers/VictimMission.h"

#include <cmath>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "economy/PlayerMoney.h"
#include "map/CameraTarget.h"
#include "missions/MissionUI.h"
#include "missions/passengers/GirlMission.h"
#include "platform/engine/Log.h"
#include "platform/ui/Text.h"
#include "ui/UIPopup.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/parts/CarPart.h"

namespace drivetown {

namespace {

using InCarListener = GlobalEvents::GlobalDelegate<bool, EnterExitCar*>;

// An unset reference is skipped, so optional scene objects need no check by the caller.
void SetActive(const dt::Ref<dt::GameObject>& object, bool active) {
    if (dt::GameObject* o = object.get()) o->SetActive(active);
}

// The marker object of a character (its CameraTarget among its children).
void ShowMarker(MissionHuman* human, bool shown) {
    if (!human) return;
    if (CameraTarget* target = human->gameObject()->GetComponentInChildren<CameraTarget>(true))
        target->gameObject()->SetActive(shown);
}

// The car while the player is in it, otherwise the walking player, or null when there is neither.
dt::Transform* PlayerNow() {
    if (PlayerCar::InCar()) return PlayerCar::Car()->transform();
    dt::GameObject* walker = PlayerCar::Player();
    return walker ? walker->transform() : nullptr;
}

}  // namespace

// The pay follows the side taken; a mission that ends undecided is worth 0.
int VictimMission::Reward() const {
    switch (stage) {
        case MissionState::HELP_VICTIM:
            return victimReward;
        case MissionState::HELP_MAFIA:
            return mafiaReward;
        case MissionState::UNDEFINED:
            break;
    }
    return 0;
}

// An unassigned thumb becomes the victim's first inactive child. This comes before the base call,
// so the thumb is known to the first reset, which hides it.
void VictimMission::OnCreate() {
    if (!victimThumb)
        if (MissionHuman* v = victim.get())
            for (int i = 0; i < v->transform()->childCount(); ++i)
                if (dt::GameObject* child = v->transform()->GetChild(i)->gameObject(); !child->activeSelf()) {
                    victimThumb = child;
                    break;
                }
    Mission::OnCreate();
}

// The ids are stored with the victim's first and then the bandits' in list order. OnDisable relies
// on that order.
void VictimMission::OnEnable() {
    deathListeners_.clear();
    if (MissionHuman* v = victim.get())
        deathListeners_.push_back(v->onDead.AddListener([this](MissionHuman* h) { OnVictimDead(h); }));
    for (const dt::Ref<MissionHuman>& b : bandits)
        if (MissionHuman* bandit = b.get())
            deathListeners_.push_back(
                bandit->onDead.AddListener([this](MissionHuman* h) { OnBanditDead(h); }));
    Mission::OnEnable();
}

// Walks the characters in the same order as OnEnable: with a victim, id 0 is his and ids 1, 2 and
// so on are the bandits'. The set of characters must therefore stay the same between the two
// calls.
void VictimMission::OnDisable() {
    std::size_t i = 0;
    if (MissionHuman* v = victim.get()) v->onDead.RemoveListener(deathListeners_[i++]);
    for (const dt::Ref<MissionHuman>& b : bandits)
        if (MissionHuman* bandit = b.get(); bandit && i < deathListeners_.size())
            bandit->onDead.RemoveListener(deathListeners_[i++]);
    deathListeners_.clear();
    FollowPlayer(false);
    Mission::OnDisable();
}

// Works out hit permissions and markers afresh from stage and the running state, so it can be
// called at any time. While undecided, both sides can be hit and are marked. After a bandit's
// death the victim is protected but the other bandits are not; after the victim's death nobody can
// be hit.
void VictimMission::UpdateHumans() {
    const bool running = Running();
    if (MissionHuman* v = victim.get()) {
        v->hittable = running && stage == MissionState::UNDEFINED;
        ShowMarker(v, running && stage == MissionState::UNDEFINED);
        SetActive(victimThumb, running && v->IsDead());
    }
    for (const dt::Ref<MissionHuman>& b : bandits)
        if (MissionHuman* bandit = b.get()) {
            bandit->hittable = running && stage != MissionState::HELP_MAFIA;
            ShowMarker(bandit, running && stage == MissionState::UNDEFINED);
        }
}

// At most one end zone is active, and none while the side is undecided.
void VictimMission::UpdateTriggers() {
    SetActive(airportEndTrigger, stage == MissionState::HELP_VICTIM);
    SetActive(hucksterEndTrigger, stage == MissionState::HELP_MAFIA);
}

// The flag keeps a single subscription, so OnMissionEnd and OnDisable may both turn following off.
void VictimMission::FollowPlayer(bool follow) {
    if (follow == followingPlayer_) return;
    followingPlayer_ = follow;
    if (follow)
        GlobalEvents::onPlayerInCarStateChanged.Subscribe(
            InCarListener::Bind<&VictimMission::OnPlayerInCarStateChanged>(this));
    else
        GlobalEvents::onPlayerInCarStateChanged.Unsubscribe(
            InCarListener::Bind<&VictimMission::OnPlayerInCarStateChanged>(this));
}

// The event's arguments are not needed; the player's current transform is looked up again.
void VictimMission::OnPlayerInCarStateChanged(bool, EnterExitCar*) {
    playerTransform = PlayerNow();
}

void VictimMission::OnMissionStart() {
    // Set before the two updates, which read it.
    stage = MissionState::UNDEFINED;
    UpdateHumans();
    UpdateTriggers();
    // Added at each start and removed in OnMissionEnd, so a repeated mission does not handle one
    // arrival twice.
    if (MissionHuman* v = victim.get())
        arrival_ = v->onReachDestination.AddListener([this](MissionHuman* h) { OnVictimArrived(h); });
    playerTransform = PlayerNow();
    FollowPlayer(true);
}

// Only the first bandit's death decides the side. Later ones return at the check and do not send
// the victim walking again.
void VictimMission::OnBanditDead(MissionHuman*) {
    if (!Running() || stage != MissionState::UNDEFINED) return;  // a rescue under way, or the victim is dead
    stage = MissionState::HELP_VICTIM;
    StopRoutine(angry_);
    angry_ = StartRoutine(AngryBandits());
    if (MissionHuman* v = victim.get())
        if (dt::GameObject* car = PlayerCar::Car()) {
            // The goal is half a metre along the front-right door's right axis, or the car's
            // position when no such door is found.
            dt::Vec3 to = car->transform()->position();
            if (const CarBehaviour* parts = car->GetComponentInChildren<CarBehaviour>(true))
                if (const CarPart* door = parts->Get(CarPartType::DOOR_FR))
                    to = door->transform()->position() + door->transform()->right() * 0.5f;
            v->MoveTo(to);
        }
    UpdateTriggers();
    UpdateHumans();
}

dt::Routine VictimMission::AngryBandits() {
    for (const dt::Ref<MissionHuman>& b : bandits)
        if (MissionHuman* bandit = b.get(); bandit && !bandit->IsDead()) bandit->SetStage(kAngryStage);
    // Ten times a second the living bandits turn towards the player. playerTransform is read again
    // on each pass, so they follow a change between car and foot, and a bandit killed meanwhile is
    // left out.
    while (Running()) {
        if (const dt::Transform* target = playerTransform.get())
            for (const dt::Ref<MissionHuman>& b : bandits)
                if (MissionHuman* bandit = b.get(); bandit && !bandit->IsDead()) {
                    dt::Vec3 to = target->position() - bandit->transform()->position();
                    // Without the height difference the bandits turn but do not tilt. The length
                    // test below avoids normalizing a zero vector when the player stands on the
                    // same spot.
                    to.y = 0.0f;
                    if (glm::length(to) > 0.01f)
                        bandit->transform()->SetRotation(dt::LookRotation(glm::normalize(to)));
                }
        co_await dt::WaitSeconds(0.1f);
    }
    // Once the mission stops running, the survivors return to idle.
    for (const dt::Ref<MissionHuman>& b : bandits)
        if (MissionHuman* bandit = b.get(); bandit && !bandit->IsDead()) bandit->SetStage(0);
}

// Arrivals outside a rescue are ignored, so the victim is seated only on the side that needs him.
void VictimMission::OnVictimArrived(MissionHuman* v) {
    if (!Running() || stage != MissionState::HELP_VICTIM) return;
    dt::GameObject* car = PlayerCar::Car();
    if (!car) return;
    v->SetStage(MissionHuman::kSeatedStage);
    dt::Transform* seat = car->transform();
    if (GirlSitPlace* place = car->GetComponentInChildren<GirlSitPlace>(true)) seat = place->transform();
    v->transform()->SetParent(seat, false);
    // A seat object gives the exact place, so the offset is zero. The fallback offset applies only
    // when the victim hangs on the car itself.
    v->transform()->SetLocalPosition(seat == car->transform() ? GirlMission::kFallbackSeat : dt::Vec3(0.0f));
    v->transform()->SetLocalRotation(dt::IdentityQuat());
    ApplyTarget(airportEndTrigger.get(), destinationTargetTextId, true, false);
}

// MissionHuman::Hit has already marked him dead, so UpdateHumans can show the thumb. The body
// becomes the next target.
void VictimMission::OnVictimDead(MissionHuman* v) {
    if (!Running()) return;
    stage = MissionState::HELP_MAFIA;
    UpdateTriggers();
    UpdateHumans();
    for (const dt::Ref<MissionHuman>& b : bandits)
        if (MissionHuman* bandit = b.get(); bandit && !bandit->IsDead()) bandit->SetStage(0);
    ApplyTarget(v->gameObject(), objectTargetTextId, true, false);
}

void VictimMission::OnVictimCaptured() {
    // victimInTrunk is part of the check, so a body already loaded is not put into a second slot.
    if (!Running() || stage != MissionState::HELP_MAFIA || victimInTrunk) return;
    dt::GameObject* car = PlayerCar::Car();
    const CarBehaviour* parts = car ? car->GetComponentInChildren<CarBehaviour>(true) : nullptr;
    // A closed trunk, like a full one below, only shows a message and changes nothing, so the
    // player can try again.
    if (!parts || !parts->IsCarPartOpened(CarPartType::TRUNK)) {
        UIPopup::ShowPopup(titleTextId, messageTrunkClosedId);
        return;
    }
    TrunkController* trunk = CarTrunk.get();
    if (!trunk || !deadVictim) return;
    TrunkItem* slot = trunk->PutNext(deadVictim.get());
    if (!slot) {
        UIPopup::ShowPopup(titleTextId, messageTrunkFullId);
        return;
    }
    // From here the separate deadVictim object stands for the body, and the character is hidden so
    // that the two are not seen together.
    victimInTrunk = slot;
    ApplyTarget(hucksterEndTrigger.get(), destinationTargetTextId, true, false);
    if (MissionHuman* v = victim.get()) v->gameObject()->SetActive(false);
    deadVictim->SetActive(true);
}

void VictimMission::OnReward() {
    // Read once, so the panel and the account get the same amount.
    const int pay = Reward();
    if (MissionUI* panel = ui.get())
        if (dt::Text* text = panel->finalReward.get()) text->SetText(std::to_string(pay));
    if (PlayerMoney* account = money.get()) account->AddMoney(pay);
}

// Undoes what the start and the loading set up. stage is left alone here, so the side taken stays
// readable until the reset.
void VictimMission::OnMissionEnd(bool) {
    // The framework pays a success; a failure pays nothing.
    if (MissionHuman* v = victim.get()) v->onReachDestination.RemoveListener(arrival_);
    FollowPlayer(false);
    SetActive(deadVictim, false);
    if (TrunkItem* slot = victimInTrunk.get()) slot->Get(transform());
    victimInTrunk = nullptr;
}

void VictimMission::OnMissionReset() {
    stage = MissionState::UNDEFINED;
    if (MissionHuman* v = victim.get()) {
        // Takes the victim out of the car before his pose is restored; still attached, he would
        // move off with it. He is also activated, as loading the body hides him.
        v->transform()->SetParent(transform(), true);
        v->gameObject()->SetActive(true);
        v->Reset();
    }
    for (const dt::Ref<MissionHuman>& b : bandits)
        if (MissionHuman* bandit = b.get()) bandit->Reset();
    SetActive(deadVictim, false);
    SetActive(victimThumb, false);
    // The updates come last, because UpdateHumans reads both stage and the victim's revived state.
    UpdateTriggers();
    UpdateHumans();
}

// Takes the victim and the body out of the scene while the bandits stay, standing idle.
// OnMissionReset brings the victim back.
void VictimMission::OnMissionDisable() {
    for (const dt::Ref<MissionHuman>& b : bandits)
        if (MissionHuman* bandit = b.get()) bandit->SetStage(0);
    if (MissionHuman* v = victim.get()) v->gameObject()->SetActive(false);
    SetActive(deadVictim, false);
    UpdateHumans();
}

}  // namespace drivetown
