#pragma once
// CarServiceUI: the menu of the world garage. Category buttons are usable only
// while no repair is due, and the repair button is shown only then; the wheel
// colour button only when the current wheel takes a colour. Option buttons
// show a price when it is above 0 and "free" at 0. Each frame the apply button
// follows the service's cost: usable at 0 or more while no repair is due (the
// repair button pays the repair), with the price shown above 0.
//
// CarServiceMenuUI: the menu of the main-menu garage. Markers follow the lock
// type and whether the option is unlocked; the apply button is usable when an
// option is selected and, for an advert option not yet unlocked, an advert is
// ready (asked at most every ADS_AVAILABILITY_INTERVAL of real time while such
// an option is selected).
#include <climits>
#include <cstdint>

#include "service/CarService.h"
#include "service/MenuService.h"
#include "service/ServiceMenu.h"

namespace drivetown {

class CarServiceUI : public ServiceMenu {
public:
    std::int32_t displayedApplyCost = INT32_MIN;

    void OnCarRepairPressed() override;
    void OnFrame() override;

protected:
    void SetMarkers(ServiceButton& button, const BaseConfig& option, bool tier) override;
    void UpdateCategories() override;
    void AfterTouch() override { displayedApplyCost = INT32_MIN; }

private:
    CarService* World() const;

    bool displayedRepairDue_ = false;
};

class CarServiceMenuUI : public ServiceMenu {
public:
    static constexpr double ADS_AVAILABILITY_INTERVAL = 0.5;

    dt::Ref<GUIGroup> noVideo;
    double nextAdsAvailabilityUpdate = 0.0;
    bool lastAdsAvailability = false;

    void UpdateServiceButton();
    void ShowNoVideoDialog();
    void OnChangedApplied() { UpdateServiceButton(); }

    void SetFrontClearance(float value) override;
    void SetRearClearance(float value) override;
    void SetGlassTint(float value) override;
    void SetCarNumber(const std::string& value) override;

    void OnCreate() override;
    void OnDestroy() override;
    void OnFrame() override;

protected:
    void SetMarkers(ServiceButton& button, const BaseConfig& option, bool tier) override;
    void UpdateCategories() override;
    void AfterTouch() override { UpdateServiceButton(); }

private:
    MenuService* Garage() const;
    // The selected option is an advert option not yet unlocked.
    bool SelectedNeedsAdvert() const;

    dt::Notification<>::ListenerId noVideoListener_ = 0;
    dt::Notification<>::ListenerId appliedListener_ = 0;
};

}  // namespace drivetown
