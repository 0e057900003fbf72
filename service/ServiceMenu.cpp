/*
 * Fills the garage panels from the serviced car's catalogue and turns touches into tuning commands
 * on the service. The service must hold its car before Show is called: category buttons, control
 * ranges and values all come from that car, and without a catalogue they stay as they were. Option
 * slots are filled through FillBase, or through FillTiers where tiers open in order. A click goes
 * through Touch to the service, then into a refresh that reads the new state, while a tier raise
 * armed by the click waits on the service until the changes are applied.
 */
#include "service/ServiceMenu.h"

#include <string>

#include "platform/engine/GameObject.h"

namespace drivetown {

namespace {

// The option buttons of a category's container, inactive included.
std::vector<ServiceButton*> Slots(const CarServiceCategory* category) {
    // The order of the result decides the option index, so the slots must stand in catalogue order
    // in the scene. Inactive ones must be included, or a slot hidden for a car with few options
    // would never come back.
    if (!category || !category->ui || !category->ui->main) return {};
    return category->ui->main->gameObject()->GetComponentsInChildren<ServiceButton>(true);
}

}  // namespace

void ServiceMenu::OnCreate() {
    if (!service) service = dt::GameObject::FindFirst<ServiceBehaviour>(true);
    SetPassBehaviour(service.get());
    auto sliders = clearance && clearance->ui && clearance->ui->ui
                       ? clearance->ui->ui->gameObject()->GetComponentsInChildren<dt::Slider>(true)
                       : std::vector<dt::Slider*>{};
    // The first slider in the clearance panel becomes the front one and the second the rear, so
    // swapping them in the scene swaps the axles. With a single slider the rear link stays empty,
    // which later code allows for.
    if (!frontClearance && !sliders.empty()) frontClearance = sliders[0];
    if (!rearClearance && sliders.size() > 1) rearClearance = sliders[1];
    if (!glassTintSlider && glassTint && glassTint->ui && glassTint->ui->ui)
        glassTintSlider = glassTint->ui->ui->gameObject()->GetComponentInChildren<dt::Slider>(true);
    if (!numberField && number && number->ui && number->ui->ui)
        numberField = number->ui->ui->gameObject()->GetComponentInChildren<dt::InputField>(true);
}

const TuningConfig* ServiceMenu::Config() const {
    // Null both when there is no usable car and when the car has no catalogue. A non-null result
    // therefore proves that Car() is non-null too, which the Update methods rely on.
    const TunedCar* car = Car();
    return car ? car->config() : nullptr;
}

void ServiceMenu::Show(const TunedCar*) {
    if (baseUI) baseUI->Hide();
    if (GUIGroup* own = gameObject()->GetComponent<GUIGroup>())
        own->Show();
    else
        gameObject()->SetActive(true);
    Initialise();
    // A raise left from an earlier visit would be judged against whichever car the service holds
    // when it fires, so it must not survive into this one.
    DropTierRaise();
}

void ServiceMenu::Hide() {
    if (baseUI) baseUI->Show();
    if (GUIGroup* own = gameObject()->GetComponent<GUIGroup>())
        own->Hide();
    else
        gameObject()->SetActive(false);
    DropTierRaise();
}

void ServiceMenu::SetCategoryShown(CarServiceCategory* category, bool shown) {
    if (category && category->ui && category->ui->button)
        category->ui->button->gameObject()->SetActive(shown);
}

void ServiceMenu::Initialise() {
    const TuningConfig* config = Config();
    if (!config) return;
    SetCategoryShown(chassisColor.get(), config->chassisColor);
    SetCategoryShown(wheels.get(), config->wheels);
    SetCategoryShown(wheelsColor.get(), config->wheelColor);
    SetCategoryShown(clearance.get(), config->clearance);
    SetCategoryShown(glassTint.get(), config->glassTint);
    SetCategoryShown(number.get(), config->number);
    SetCategoryShown(engine.get(), config->engine);
    SetCategoryShown(suspension.get(), config->suspension);
    SetCategoryShown(brakes.get(), config->brakes);
    SetCategoryShown(doors.get(), config->doors);
    // Ranges go in before SetControlsFromState writes the values, so a value meets this car's
    // limits and not those of the previous car. Both axles share one range.
    if (frontClearance) {
        frontClearance->SetMinValue(config->clearanceConfig.min);
        frontClearance->SetMaxValue(config->clearanceConfig.max);
    }
    if (rearClearance) {
        rearClearance->SetMinValue(config->clearanceConfig.min);
        rearClearance->SetMaxValue(config->clearanceConfig.max);
    }
    if (glassTintSlider) {
        glassTintSlider->SetMinValue(config->glassTintConfig.min);
        glassTintSlider->SetMaxValue(config->glassTintConfig.max);
    }
    UpdateCategory();
    SetControlsFromState();
}

void ServiceMenu::SetControlsFromState() {
    const TunedCar* car = Car();
    const TuningConfig* config = Config();
    if (!car || !config) return;
    const TuningState state = car->currentState();
    // Written without notification: a notified change would come back as if the player had edited
    // the car.
    if (config->clearance) {
        if (frontClearance) frontClearance->SetValueWithoutNotify(state.ClearanceFront);
        if (rearClearance) rearClearance->SetValueWithoutNotify(state.ClearanceRear);
    }
    if (config->glassTint && glassTintSlider) glassTintSlider->SetValueWithoutNotify(state.GlassTint);
    if (config->number && numberField) numberField->SetTextWithoutNotify(state.Number);
}

void ServiceMenu::UpdateCategory() {
    if (dt::GameObject* found = gameObject()) {
        // The first apply button found is used, and applyButton becomes null when there is none.
        ServiceApplyButton* button = nullptr;
        for (ServiceApplyButton* b : found->GetComponentsInChildren<ServiceApplyButton>())
            if (!button) button = b;
        applyButton = button;
    }
    UpdateCategories();
    AfterTouch();
}

template <class Entry>
void ServiceMenu::FillBase(CarServiceCategory* category, const std::vector<Entry>& entries, int previewed,
                           int owned, void (TuningBehaviour::*action)(int)) {
    int i = 0;
    for (ServiceButton* slot : Slots(category)) {
        const int index = i++;
        // Slots beyond the catalogue are hidden: with 6 slots and 4 entries, slots 4 and 5 go.
        // With more entries than slots, the surplus entries get no button.
        if (index >= static_cast<int>(entries.size())) {
            slot->gameObject()->SetActive(false);
            continue;
        }
        const BaseConfig& option = entries[static_cast<std::size_t>(index)];
        slot->gameObject()->SetActive(true);
        if (slot->image) {
            // Without an icon the slot keeps its earlier sprite, and a colour option is tinted
            // with its own colour instead of iconColor.
            if (!option.icon.empty()) slot->image->SetSprite(option.icon);
            slot->image->color = option.iconColor;
            if (const auto* colour = dynamic_cast<const ColorConfig*>(&option); colour && option.icon.empty())
                slot->image->color = colour->color;
        }
        if (slot->label) slot->label->SetText(option.name);
        if (slot->money.text) slot->money.text->SetText(std::to_string(option.price));
        SetMarkers(*slot, option, false);
        if (dt::Button* button = slot->button.get()) {
            button->colors.normal = index == previewed ? currentButttonColor
                                    : index == owned   ? selectedButtonColor
                                                       : defaultButtonColor;
            button->interactable = true;
            const dt::Ref<ServiceMenu> self(this);
            const dt::Ref<CarServiceCategory> where(category);
            // The same buttons are filled again and again; without clearing, one touch would run
            // the action once per refill.
            button->onClick.RemoveAllListeners();
            button->onClick.AddListener([self, where, action, index] {
                if (ServiceMenu* menu = self.get()) menu->Touch(where.get(), action, index);
            });
        }
    }
}

// Runs FillBase first, then overrides its markers, interactable flag and click handler. With open
// tier 1, tiers 0 and 1 can be touched, while tier 2 is faded and disabled.
template <class Entry>
void ServiceMenu::FillTiers(CarServiceCategory* category, const std::vector<Entry>& entries, TierKind kind,
                            void (TuningBehaviour::*action)(int)) {
    const TunedCar* car = Car();
    if (!car) return;
    const int previewed = tier_progress::StateTier(car->currentState(), kind);
    const int owned = tier_progress::StateTier(car->savedState(), kind);
    FillBase(category, entries, previewed, owned, action);
    const int open = tier_progress::OpenTier(car->id, kind);
    int i = 0;
    for (ServiceButton* slot : Slots(category)) {
        const int index = i++;
        if (index >= static_cast<int>(entries.size())) continue;
        SetMarkers(*slot, entries[static_cast<std::size_t>(index)], true);
        // FillBase has just rewritten the colour, so the fade disappears by itself once the tier
        // opens.
        if (slot->image && index > open) slot->image->color.a = LOCKED_TIER_ALPHA;
        if (dt::Button* button = slot->button.get()) {
            button->interactable = index <= open;
            const dt::Ref<ServiceMenu> self(this);
            const dt::Ref<CarServiceCategory> where(category);
            button->onClick.RemoveAllListeners();
            button->onClick.AddListener([self, where, action, index, kind] {
                ServiceMenu* menu = self.get();
                if (!menu) return;
                // Armed before the touch, so the hooks that Touch calls already see the raise as
                // pending.
                menu->ArmTierRaise(kind, index);
                menu->Touch(where.get(), action, index);
            });
        }
    }
}

void ServiceMenu::Touch(CarServiceCategory* category, void (TuningBehaviour::*action)(int), int index) {
    // The action must come first: the refresh and AfterTouch read the state it has just changed.
    if (ServiceBehaviour* s = service.get()) (s->*action)(index);
    if (category && category->ui) category->ui->onUpdateCategory.Invoke();
    AfterTouch();
}

void ServiceMenu::ArmTierRaise(TierKind kind, int tier) {
    ServiceBehaviour* s = service.get();
    const TunedCar* car = Car();
    if (!s || !car) return;
    DropTierRaise();
    const dt::Ref<ServiceBehaviour> where(s);
    pendingTier_ = s->onChangesApplied.AddListener([where, kind, tier] {
        ServiceBehaviour* s = where.get();
        const TunedCar* car = s ? s->Car() : nullptr;
        if (!car) return;
        if (tier_progress::StateTier(car->savedState(), kind) != tier) return;
        // Raises only from the highest open tier: a car with tier 3 open that buys tier 1 would
        // otherwise fall back to 2 and lock tier 3 again. The listener stays after firing, but
        // once tier 1 has opened tier 2, a second apply finds 2 instead of 1 and changes nothing.
        if (tier_progress::OpenTier(car->id, kind) == tier)
            tier_progress::SetOpenTier(car->id, kind, tier + 1);
    });
}

void ServiceMenu::DropTierRaise() {
    // Id 0 stands for no raise, so a repeated call does nothing.
    if (pendingTier_ == 0) return;
    if (ServiceBehaviour* s = service.get()) s->onChangesApplied.RemoveListener(pendingTier_);
    pendingTier_ = 0;
}

void ServiceMenu::UpdateColorsUI() {
    const TuningConfig* config = Config();
    // A missing category, or one the catalogue switches off, leaves the slots untouched. Car()
    // needs no check of its own below, since Config() was non-null.
    if (!chassisColor || !config || !config->chassisColor) return;
    FillBase(chassisColor.get(), config->chassisColors, Car()->currentState().ChassisColor,
             Car()->savedState().ChassisColor, &TuningBehaviour::SetChassisColor);
}
void ServiceMenu::UpdateWheelsUI() {
    const TuningConfig* config = Config();
    if (!wheels || !config || !config->wheels) return;
    FillBase(wheels.get(), config->wheelConfigs, Car()->currentState().Wheel, Car()->savedState().Wheel,
             &TuningBehaviour::SetWheel);
}
void ServiceMenu::UpdateWheelsColorUI() {
    const TuningConfig* config = Config();
    if (!wheelsColor || !config || !config->wheelColor) return;
    FillBase(wheelsColor.get(), config->wheelColors, Car()->currentState().WheelColor,
             Car()->savedState().WheelColor, &TuningBehaviour::SetWheelColor);
}
void ServiceMenu::UpdateDoorsUI() {
    const TuningConfig* config = Config();
    if (!doors || !config || !config->doors) return;
    FillBase(doors.get(), config->doorConfigs, Car()->currentState().Door, Car()->savedState().Door,
             &TuningBehaviour::SetDoors);
}
void ServiceMenu::UpdateEngineUI() {
    const TuningConfig* config = Config();
    if (!engine || !config || !config->engine) return;
    // No indices are passed for tiers: FillTiers reads the previewed and owned ones itself from
    // the kind.
    FillTiers(engine.get(), config->engineConfigs, TierKind::Engine, &TuningBehaviour::SetEngine);
}
void ServiceMenu::UpdateSuspensionUI() {
    const TuningConfig* config = Config();
    if (!suspension || !config || !config->suspension) return;
    FillTiers(suspension.get(), config->suspensionConfigs, TierKind::Suspension,
              &TuningBehaviour::SetSuspension);
}
void ServiceMenu::UpdateBrakesUI() {
    const TuningConfig* config = Config();
    if (!brakes || !config || !config->brakes) return;
    FillTiers(brakes.get(), config->brakesConfigs, TierKind::Brakes, &TuningBehaviour::SetBrakes);
}

void ServiceMenu::OnExitPressed() {
    if (ServiceBehaviour* s = service.get()) s->ExitService();
}
void ServiceMenu::OnApplyPressed() {
    if (ServiceBehaviour* s = service.get()) s->ApplyChanges();
}
void ServiceMenu::OnExitCategoryPressed() {
    // Dropped before the service reacts, so nothing it does on leaving the category can fire the
    // raise.
    DropTierRaise();
    if (ServiceBehaviour* s = service.get()) s->OnExitCategory();
}
void ServiceMenu::OnDrag(const dt::PointerEventData& drag) {
    if (ServiceBehaviour* s = service.get()) s->OnRotateCamera(drag);
}

}  // namespace drivetown
