/*
 * Switches between the approach and stop panels for one attached post, and passes the buttons on
 * to that post. Posts drive it: they attach on entry, report arrests, hide the stop panel on
 * release and detach when the car leaves. OnFrame only refreshes the speed display. playerInCar_,
 * kept up to date by a global event, decides whether the approach panel may show.
 */
#include "missions/police/PoliceUI.h"

#include <cstdio>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "localization/LocalizationManager.h"
#include "missions/police/PolicePost.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/vehicle/VehicleController.h"
#include "ui/GUIGroup.h"

namespace drivetown {

namespace {

using InCarListener = GlobalEvents::GlobalDelegate<bool, EnterExitCar*>;

// Hiding deactivates the group's object, which is the state IsShown reads; a missing group is
// skipped.
void SetShown(const dt::Ref<GUIGroup>& group, bool shown) {
    if (GUIGroup* g = group.get()) {
        if (shown)
            g->Show();
        else
            g->gameObject()->SetActive(false);
    }
}

bool IsShown(const dt::Ref<GUIGroup>& group) {
    return group && group->gameObject()->activeSelf();
}

// Rounds to a whole number without decimals: 89.6 gives "90".
std::string Whole(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.0f", static_cast<double>(value));
    return text;
}

}  // namespace

PolicePost* PoliceUI::post() const {
    return dt::ComponentCast<PolicePost>(post_.get());
}

void PoliceUI::OnCreate() {
    SetShown(ui, false);
    SetShown(stopUI, false);
    if (!localization) localization = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>(true);
    // The event reports changes only, so the starting state has to be read here.
    playerInCar_ = PlayerCar::InCar();
}

void PoliceUI::OnEnable() {
    GlobalEvents::onPlayerInCarStateChanged.Subscribe(
        InCarListener::Bind<&PoliceUI::OnPlayerInCarStateChanged>(this));
}

void PoliceUI::OnDisable() {
    GlobalEvents::onPlayerInCarStateChanged.Unsubscribe(
        InCarListener::Bind<&PoliceUI::OnPlayerInCarStateChanged>(this));
}

void PoliceUI::AttachPost(PolicePost* p) {
    if (!p) return;
    if (log) dt::Log::Info("Attach post : " + p->gameObject()->name());
    post_ = p;
    // Shown only to a driver: a car rolling in without the player keeps it hidden.
    SetShown(ui, playerInCar_);
    if (dt::Text* t = priceText.get()) t->SetText(std::to_string(p->speedLimitTicket));
    if (dt::Text* t = speedText.get()) t->SetText(Whole(p->limitSpeed));
    if (dt::Text* t = speedLimitText.get()) t->SetEnabled(false);
    // Zero makes the refresh due on the next frame, instead of up to 0.1 s later.
    nextUiUpdateTime_ = 0.0;
}

void PoliceUI::DetachPost() {
    if (log) dt::Log::Info("Detach post : " + (post() ? post()->gameObject()->name() : std::string("none")));
    post_ = nullptr;
    SetShown(ui, false);
    SetShown(stopUI, false);
}

void PoliceUI::OnPlayerInCarStateChanged(bool inCar, EnterExitCar*) {
    playerInCar_ = inCar;
    // While the stop panel is up, the change is only remembered; HideStopPanel uses it later to
    // decide on the approach panel.
    if (!post() || IsShown(stopUI)) return;
    if (inCar != IsShown(ui)) SetShown(ui, inCar);
}

void PoliceUI::OnFrame() {
    const double now = dt::Time::unscaledTime();
    if (now < nextUiUpdateTime_) return;
    nextUiUpdateTime_ = now + UI_UPDATE_INTERVAL;
    const PolicePost* p = post();
    if (!p || !p->Car() || p->IsCarStopped() || !playerInCar_) return;
    const float speed = p->Car()->speed();
    const float limit = p->limitSpeed;
    if (dt::Image* indicator = image.get())
        indicator->color = speedColorGradient.Evaluate(limit > 0.0f ? speed / limit : 1.0f);
    if (dt::Text* warning = speedLimitText.get()) {
        const bool tooFast = speed > limit;
        if (warning->enabled() != tooFast) warning->SetEnabled(tooFast);
    }
}

void PoliceUI::ShowStop(int fine, const std::string& reasonId) {
    if (dt::Text* t = priceText.get()) t->SetText(std::to_string(fine));
    SetShown(ui, false);
    SetShown(stopUI, true);
    if (dt::Text* t = reasonText.get()) t->SetText(Localized(reasonId));
}

void PoliceUI::OnCarStopped(PolicePost& from) {
    if (post() != &from) AttachPost(&from);
    // AttachPost writes the speeding ticket and may show the approach panel, so ShowStop must come
    // after it to put in the pending fine and swap the panels.
    ShowStop(from.PendingFine(), speedLimitReasonTextId);
}

void PoliceUI::OnPolicemanHit(PolicePost& from) {
    // The post he belongs to takes the panel over, so its buttons reach that post.
    if (post() != &from) AttachPost(&from);
    ShowStop(from.PendingFine(), hitPolicemanReasonTextId);
}

void PoliceUI::HideStopPanel() {
    SetShown(stopUI, false);
    // Back to the approach panel while the car is still in the post.
    const PolicePost* p = post();
    // During a release the post still has its car at this point, so the approach panel can
    // reappear here; the DetachPost that follows hides it again.
    if (p && p->Car() && playerInCar_) SetShown(ui, true);
}

void PoliceUI::OnPayButtonPressed() {
    if (PolicePost* p = post()) p->PayAndGo();
}

void PoliceUI::OnSurrenderButtonPressed() {
    if (PolicePost* p = post()) p->MoveCarToThePoliceStation();
}

std::string PoliceUI::Localized(const std::string& id) const {
    if (const Lexicor::TextLocalizationManager* texts = localization.get())
        if (std::optional<std::string> value = texts->GetValue(id)) return *value;
    // An id without a translation, or a scene without a localization manager, shows the id itself.
    return id;
}

}  // namespace drivetown
