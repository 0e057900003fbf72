/*
 * Handles a man who can be given charity or struck for the money in his hat. The panel takes the
 * price and starts the job, whose success comes back to the man as a greeting. A strike goes from
 * the man to the mission, which offers the hat and opens the panel. The man's dead_ flag and the
 * mission's hatPaid_ flag keep these paths from repeating, and a reset clears both.
 */
#include "missions/passengers/HomelessGuyMission.h"

#include <algorithm>

#include "core/state/GameState.h"
#include "economy/PlayerMoney.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

namespace {
const std::uint32_t kStage = dt::Animator::Hash("stage");
}

// ---- the man

void Homeless::OnCreate() {
    // An animator that is already assigned is kept; the search only fills an empty reference.
    if (!animator) animator = gameObject()->GetComponentInChildren<dt::Animator>(true);
    mission_ = gameObject()->GetComponentInParent<HomelessGuyMission>(true);
}

HomelessGuyMission* Homeless::mission() const {
    return dt::ComponentCast<HomelessGuyMission>(mission_.get());
}

// The stage is stored even without an animator, so stage() still answers correctly.
void Homeless::SetStage(int stage) {
    stage_ = stage;
    if (dt::Animator* a = animator.get()) a->SetInteger(kStage, stage);
}

// The mission is told before dead_ is set, because OnGuyHit uses IsDead to recognise the first
// strike. Stopping the routines also cancels a pending BackToIdle.
void Homeless::Hit(Weapon*, dt::GameObject*) {
    if (HomelessGuyMission* m = mission()) m->OnGuyHit();
    SetStage(-1);
    dead_ = true;
    StopAllRoutines();
}

void Homeless::Reset() {
    StopAllRoutines();
    dead_ = false;
    SetStage(0);
}

// Stopping the earlier routine restarts the wait: greetings at 0 and 3 seconds bring him back to
// idle at 8, not at 5.
void Homeless::SayHello() {
    if (dead_) return;
    SetStage(kGreetingStage);
    StopAllRoutines();
    StartRoutine(BackToIdle());
}

dt::Routine Homeless::BackToIdle() {
    co_await dt::WaitSeconds(kGreetingSeconds);
    if (!dead_) SetStage(0);
}

// ---- the job

void HomelessGuyMission::OnCreate() {
    // Before the framework's first reset, which resets the man and the hat.
    if (!homeless) homeless = gameObject()->GetComponentInChildren<Homeless>(true);
    // Without an assigned button the hat's first child is used. If there is none, ShowHatButton
    // has nothing to switch and does nothing.
    if (!hatInteractive && hat && hat->transform()->childCount() > 0)
        hatInteractive = hat->transform()->GetChild(0)->gameObject();
    Mission::OnCreate();
    ShowHatButton(false);
    if (Homeless* man = homeless.get()) man->Reset();
}

void HomelessGuyMission::ShowHatButton(bool shown) {
    if (dt::GameObject* button = hatInteractive.get()) button->SetActive(shown);
}

// The panel shows the price of giving, not the money in the hat. If no localized format is found,
// "{0}" is used, so a charity of 100 reads 100.
void HomelessGuyMission::OnPlayerInMissionTrigger(MissionTriggerType type, bool inTrigger) {
    if (MissionUI* panel = ui.get())
        if (dt::Text* text = panel->reward.get()) {
            std::string format = "{0}";
            if (const auto* texts = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>())
                if (std::optional<std::string> f = texts->GetValue(rewardFormatId)) format = *f;
            text->SetText(dt::FormatText(format, charity));
        }
    Mission::OnPlayerInMissionTrigger(type, inTrigger);
}

void HomelessGuyMission::OnMissionEnd(bool success) {
    if (success) {
        if (Homeless* man = homeless.get()) man->SayHello();
        // The clamp holds the bonus at its ceiling: 195 plus 10 is stored as 200.
        GameState::SetCharityBonus(std::clamp(GameState::CharityBonus() + kCharityStep, 0.0f, kCharityMax));
    } else {
        GameState::SetCharityBonus(0.0f);
    }
}

void HomelessGuyMission::OnGuyHit() {
    Homeless* man = homeless.get();
    // Read first, since Hit marks him dead only after this call returns. Later strikes can still
    // bring back the unpaid hat's button and target, but they do not reattach the panel.
    const bool wasAlive = man && !man->IsDead();
    if (Available() && !hatPaid_) {
        ShowHatButton(true);
        ApplyTarget(hat.get(), hatTargetTextId, true, false);
    }
    if (wasAlive)
        if (MissionUI* panel = ui.get()) panel->AttachMission(this);
}

void HomelessGuyMission::OnHatInteracted() {
    if (hatPaid_) return;  // the hat is empty until the job is reset
    // Set before the money is added, so another press finds the hat already paid.
    hatPaid_ = true;
    if (PlayerMoney* account = money.get()) account->AddMoney(reward);
    ShowHatButton(false);
    ClearTargets();
}

// Makes the hat payable again and brings the man back to life.
void HomelessGuyMission::OnMissionReset() {
    ShowHatButton(false);
    hatPaid_ = false;
    if (Homeless* man = homeless.get()) man->Reset();
}

// ---- the panel

void HomelessGuyUI::OnCreate() {
    MissionUI::OnCreate();
    if (!money) money = dt::GameObject::FindFirst<PlayerMoney>(true);
}

// An attached mission of another type ends the call here, without starting anything.
void HomelessGuyUI::OnStartMission() {
    auto* mission = dt::ComponentCast<HomelessGuyMission>(AttachedMission());
    if (!mission) return;
    // The price is taken only from a job that will start, and so only once.
    if (mission->Started() || !mission->Available()) return;
    PlayerMoney* account = money.get();
    if (!account) {
        dt::Log::Warning("HomelessGuyUI: no money in the scene to give");
        return;
    }
    // GetMoney is the last check, so no earlier refusal costs the player anything. When it fails,
    // the job does not start.
    if (!account->GetMoney(mission->charity)) return;
    MissionUI::OnStartMission();
}

}  // namespace drivetown
