#pragma once
// ServiceMenu: what the two service menus (CarServiceUI in the city,
// CarServiceMenuUI in the main-menu garage) share. A menu shows one panel per
// category, fills each with option buttons from the car's tuning catalogue,
// marks the option previewed now (currentButttonColor) and the one the car
// owns (selectedButtonColor; the previewed colour wins when both are the
// same option) and hands every touch to its service. It is a tuning command
// receiver whose PassBehaviour is its service, so the scene's sliders and the
// number field reach the car through the service.
//
// Tiers (engine, suspension, brakes): tier i is usable only up to the open
// tier v of the car (drawn at alpha 0.3 beyond it). Touching tier i arms one
// pending raise on the service's onChangesApplied, replacing any earlier one:
// when the changes are applied and the car's stored state then holds tier i
// while i is still the open tier, tier i + 1 opens. So a tier opens only by
// buying the one before it; previewing a higher tier and then buying a lower
// one, or buying another category's option, opens nothing. The pending raise
// is dropped when the menu is shown or hidden and when a category is left.
#include <vector>

#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "service/CarServiceCategory.h"
#include "service/ServiceBehaviour.h"
#include "service/ServiceButtons.h"
#include "service/TierProgress.h"
#include "ui/GUIGroup.h"

namespace drivetown {

class ServiceMenu : public TuningBehaviour {
public:
    static constexpr float LOCKED_TIER_ALPHA = 0.3f;

    dt::Ref<GUIGroup> baseUI;
    dt::Ref<CarServiceCategory> repair;
    dt::Ref<CarServiceCategory> chassisColor, wheels, wheelsColor, glassTint, clearance, doors, engine,
        suspension, brakes, number;
    dt::Vec4 currentButttonColor{1.0f, 0.0f, 0.0f, 1.0f};
    dt::Vec4 selectedButtonColor{0.0f, 1.0f, 0.0f, 1.0f};
    dt::Vec4 defaultButtonColor{1.0f, 1.0f, 1.0f, 1.0f};
    dt::Ref<ServiceBehaviour> service;
    dt::Ref<ServiceApplyButton> applyButton;
    dt::Ref<dt::Slider> frontClearance, rearClearance, glassTintSlider;
    dt::Ref<dt::InputField> numberField;

    void Show(const TunedCar* car);
    void Hide();
    void UpdateCategory();

    void UpdateColorsUI();
    void UpdateWheelsUI();
    void UpdateWheelsColorUI();
    void UpdateDoorsUI();
    void UpdateEngineUI();
    void UpdateSuspensionUI();
    void UpdateBrakesUI();

    void OnExitPressed();
    void OnApplyPressed();
    void OnExitCategoryPressed();
    virtual void OnCarRepairPressed() {}
    void OnDrag(const dt::PointerEventData& drag);

    // Whether a tier raise is armed on the service.
    bool TierRaisePending() const { return pendingTier_ != 0; }

    void OnCreate() override;

protected:
    const TunedCar* Car() const { return service ? service->Car() : nullptr; }
    const TuningConfig* Config() const;
    // The markers of one option button (price, free, advert).
    virtual void SetMarkers(ServiceButton& button, const BaseConfig& option, bool tier) = 0;
    virtual void UpdateCategories() = 0;
    // After every option touch and category update.
    virtual void AfterTouch() {}
    // The sliders and the number field from the car's current state.
    void SetControlsFromState();
    void SetCategoryShown(CarServiceCategory* category, bool shown);
    void DropTierRaise();

private:
    void Initialise();
    template <class Entry>
    void FillBase(CarServiceCategory* category, const std::vector<Entry>& entries, int previewed, int owned,
                  void (TuningBehaviour::*action)(int));
    template <class Entry>
    void FillTiers(CarServiceCategory* category, const std::vector<Entry>& entries, TierKind kind,
                   void (TuningBehaviour::*action)(int));
    void Touch(CarServiceCategory* category, void (TuningBehaviour::*action)(int), int index);
    void ArmTierRaise(TierKind kind, int tier);

    dt::Notification<>::ListenerId pendingTier_ = 0;
};

}  // namespace drivetown
