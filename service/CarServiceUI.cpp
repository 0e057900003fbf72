/*
 * Keeps the two garage menus in step with their garages: which category buttons can be used, which
 * markers an option carries and what the apply button shows. CarServiceUI compares the garage's
 * cost and repair state each frame and redraws only on a change. CarServiceMenuUI redraws through
 * UpdateServiceButton after a choice or an applied change, and polls only whether an advert is
 * ready. Both get their garage by casting the service reference and skip the work that needs it
 * when the cast gives null.
 */
#include "service/CarServiceUI.h"

#include <string>

#include "platform/engine/Time.h"

namespace drivetown {

namespace {

// Whether the current wheel of the car takes a colour.
bool WheelColorable(const TuningConfig& config, const TuningState& state) {
    // Both ends are tested before the catalogue is indexed: with 4 wheels, 0 to 3 reach it, while
    // −1 and 4 count as not colourable.
    if (state.Wheel < 0 || static_cast<std::size_t>(state.Wheel) >= config.wheelConfigs.size()) return false;
    return config.wheelConfigs[static_cast<std::size_t>(state.Wheel)].colorable;
}

void SetButtonUsable(CarServiceCategory* category, bool usable) {
    if (category && category->ui && category->ui->button) category->ui->button->interactable = usable;
}

}  // namespace

// ---- the world garage

CarService* CarServiceUI::World() const {
    return dt::ComponentCast<CarService>(service.get());
}

void CarServiceUI::OnCarRepairPressed() {
    if (CarService* world = World()) world->OnCarRepairPressed();
}

// A negative price lights neither marker, in line with ApplyChanges, which refuses it. The tier
// flag plays no part here.
void CarServiceUI::SetMarkers(ServiceButton& button, const BaseConfig& option, bool) {
    button.money.SetShown(option.price > 0);
    button.free.SetShown(option.price == 0);
}

void CarServiceUI::UpdateCategories() {
    CarService* world = World();
    const bool repairDue = world && world->CarNeedsRepair();
    for (CarServiceCategory* c :
         {chassisColor.get(), wheels.get(), wheelsColor.get(), glassTint.get(), clearance.get(), doors.get(),
          engine.get(), suspension.get(), brakes.get(), number.get()})
        SetButtonUsable(c, !repairDue);
    if (repair && repair->ui && repair->ui->button) repair->ui->button->gameObject()->SetActive(repairDue);
    const TunedCar* car = Car();
    const TuningConfig* config = Config();
    // Runs after the loop to narrow what the loop gave the wheel colour button; without a car or a
    // catalogue the loop's value stands.
    if (car && config)
        SetButtonUsable(wheelsColor.get(), !repairDue && WheelColorable(*config, car->currentState()));
}

void CarServiceUI::OnFrame() {
    CarService* world = World();
    ServiceApplyButton* apply = applyButton.get();
    if (!world || !apply) return;
    const std::int32_t cost = world->ApplyCost();
    // AfterTouch puts INT32_MIN into displayedApplyCost, so the frame after a touch gets past this
    // test even when the cost and the repair state are as before.
    if (cost == displayedApplyCost && world->CarNeedsRepair() == displayedRepairDue_) return;
    displayedRepairDue_ = world->CarNeedsRepair();
    displayedApplyCost = cost;
    // With no repair due, a cost of −1 leaves the button unusable, 0 makes it usable with the
    // price hidden, and 500 makes it usable with the price shown.
    if (dt::GameObject* price = apply->price.get()) price->SetActive(cost > 0);
    if (dt::Button* button = apply->Button()) button->interactable = cost >= 0 && !world->CarNeedsRepair();
    if (apply->text) apply->text->SetText(std::to_string(cost));
}

// ---- the main-menu garage

MenuService* CarServiceMenuUI::Garage() const {
    return dt::ComponentCast<MenuService>(service.get());
}

void CarServiceMenuUI::OnCreate() {
    ServiceMenu::OnCreate();
    if (MenuService* garage = Garage()) {
        // The listeners hold a Ref and test it when called, instead of using a bare this; their
        // ids are kept so that OnDestroy can remove them.
        const dt::Ref<CarServiceMenuUI> self(this);
        noVideoListener_ = garage->onNoVideo.AddListener([self] {
            if (CarServiceMenuUI* menu = self.get()) menu->ShowNoVideoDialog();
        });
        appliedListener_ = garage->onChangesApplied.AddListener([self] {
            if (CarServiceMenuUI* menu = self.get()) menu->OnChangedApplied();
        });
    }
}

void CarServiceMenuUI::OnDestroy() {
    if (MenuService* garage = Garage()) {
        garage->onNoVideo.RemoveListener(noVideoListener_);
        garage->onChangesApplied.RemoveListener(appliedListener_);
    }
}

// Unlocked() is not asked for a tier, so an unlocked MONEY tier keeps its money marker, while any
// other unlocked MONEY option changes to free.
void CarServiceMenuUI::SetMarkers(ServiceButton& button, const BaseConfig& option, bool tier) {
    const bool unlocked = !tier && option.Unlocked();
    button.ad.SetShown(!unlocked && option.lockType == LockType::AD);
    button.money.SetShown(!unlocked && option.lockType == LockType::MONEY);
    button.free.SetShown(unlocked || option.lockType == LockType::NONE);
}

void CarServiceMenuUI::UpdateCategories() {
    if (repair && repair->ui && repair->ui->button) repair->ui->button->gameObject()->SetActive(false);
    const TunedCar* car = Car();
    const TuningConfig* config = Config();
    if (car && config) SetButtonUsable(wheelsColor.get(), WheelColorable(*config, car->currentState()));
    SetControlsFromState();
}

bool CarServiceMenuUI::SelectedNeedsAdvert() const {
    const MenuService* garage = Garage();
    const BaseConfig* option = garage ? garage->selectedConfig : nullptr;
    return option && option->lockType == LockType::AD && !option->Unlocked();
}

void CarServiceMenuUI::UpdateServiceButton() {
    ServiceApplyButton* apply = applyButton.get();
    const MenuService* garage = Garage();
    if (!apply || !garage) return;
    const BaseConfig* option = garage->selectedConfig;
    // Stored as the value OnFrame later compares with to notice that readiness has changed.
    lastAdsAvailability = garage->AdvertReady();
    const bool needsAdvert = SelectedNeedsAdvert();
    // A locked MONEY option leaves the button usable whether or not the player can pay; the
    // payment is tested in ApplyChanges.
    if (dt::Button* button = apply->Button())
        button->interactable = option && (!needsAdvert || lastAdsAvailability);
    if (dt::GameObject* ad = apply->ad.get()) ad->SetActive(needsAdvert);
    if (dt::GameObject* price = apply->price.get())
        price->SetActive(option && option->lockType == LockType::MONEY && !option->Unlocked());
    if (option && apply->text) apply->text->SetText(std::to_string(option->price));
}

void CarServiceMenuUI::ShowNoVideoDialog() {
    if (noVideo) noVideo->Show();
}

void CarServiceMenuUI::OnFrame() {
    if (!applyButton || !SelectedNeedsAdvert()) return;
    const double now = dt::Time::unscaledTime();
    // Unscaled time keeps the check going while game time is slowed or stopped. The next one is
    // counted from this frame: a check at 10.2 s allows another from 10.7 s.
    if (now < nextAdsAvailabilityUpdate) return;
    nextAdsAvailabilityUpdate = now + ADS_AVAILABILITY_INTERVAL;
    const MenuService* garage = Garage();
    if (garage && garage->AdvertReady() != lastAdsAvailability) UpdateServiceButton();
}

// In this and the next three setters the refresh comes last, so that the button reads the
// selection as the base call leaves it.
void CarServiceMenuUI::SetFrontClearance(float value) {
    ServiceMenu::SetFrontClearance(value);
    UpdateServiceButton();
}
void CarServiceMenuUI::SetRearClearance(float value) {
    ServiceMenu::SetRearClearance(value);
    UpdateServiceButton();
}
void CarServiceMenuUI::SetGlassTint(float value) {
    ServiceMenu::SetGlassTint(value);
    UpdateServiceButton();
}
void CarServiceMenuUI::SetCarNumber(const std::string& value) {
    ServiceMenu::SetCarNumber(value);
    UpdateServiceButton();
}

}  // namespace drivetown
