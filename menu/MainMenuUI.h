#pragma once
// MainMenuUI: the showroom's screen. A row of car toggles (one
// CarToggleHolder per catalogue slot) picks the shown car; the player's car
// carries a check mark; buttons make the shown car the player's car, open the
// garage or start the game; a locked car shows how it opens: its price
// (bought with the player's money), a rewarded advert, or the time left until
// play time opens it, counted down once a second.
//
// Every second (and at once when enabled) the shown car is looked at again: a
// car that was shown locked and is now available (its time lock ran out, an
// advert's reward arrived) refreshes the screen, however late the check comes.
// The countdown never shows less than 0:00:00.
//
// "privacy_policy" (integer, 1 once accepted) keeps the privacy panel from
// showing again.
//
// Limits: main thread only. Texts are set only when they change.
#include <string>
#include <vector>

#include "economy/PlayerMoney.h"
#include "menu/MenuCarManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "ui/GUIGroup.h"

namespace drivetown {

class CarSettings;
class CarState;

// One slot of the car row: a toggle, and the mark shown on the player's car.
class CarToggleHolder : public dt::Component {
public:
    dt::Ref<GUIGroup> defaultCarCheckmark;
    dt::Toggle* toggle() const;
};

class MainMenuUI : public dt::Component {
public:
    static constexpr const char* kPrivacyPolicyKey = "privacy_policy";
    // Lock timer formats when the text manager has none.
    static constexpr const char* kDaysFormat = "{0} days {1}:{2:00}:{3:00}";
    static constexpr const char* kTimeFormat = "{0}:{1:00}:{2:00}";

    dt::Ref<dt::ToggleGroup> carToggleGroup;
    dt::Ref<GUIGroup> selectCarButton, buyCarLabel, tuningButton, startButton, privacyPolicy;
    // Inside the buy label: the money button (with its price) and the advert button.
    dt::Ref<GUIGroup> buyMoneyButton, buyAdvertButton;
    // Shown when an advert car's unlock finds no advert ready; hidden again by the next refresh.
    dt::Ref<GUIGroup> noVideo;
    dt::Ref<dt::Text> priceText, lockTimerText, engineTypeText, powerText, maxSpeedText;
    CarSettings* settings = nullptr;  // CarSettings::Instance() when left null
    dt::Ref<MenuCarManager> menu;
    dt::Ref<PlayerMoney> money;

    void OnCreate() override;
    void OnEnable() override;
    void OnDestroy() override;

    void UpdateUI();
    void OnPrivacyPolicyAccepted();
    // A MONEY car: takes its price and stores it as owned (raising onCarBought);
    // false when it is not for sale or the player cannot pay.
    bool BuySelectedCar();
    // An AD car: a rewarded advert that unlocks it; false when none was shown
    // (then, for a locked advert car, the no-video notice shows).
    bool UnlockSelectedByAdvert();

    // Seconds until the time lock of `car` opens (negative once open).
    static double RemainingLockSeconds(const CarState& car);
    // The countdown text of `seconds` left, in whole seconds, 0:00:00 at least.
    static std::string FormatLockTime(double seconds, const std::string& daysFormat = kDaysFormat,
                                      const std::string& timeFormat = kTimeFormat);

    const std::vector<dt::Ref<CarToggleHolder>>& carToggles() const { return carToggles_; }

private:
    dt::Routine LockTimer();
    void CheckLock();
    std::string Localized(const char* id, const char* fallback) const;
    static void SetText(dt::Text* text, const std::string& value);

    std::vector<dt::Ref<CarToggleHolder>> carToggles_;
    // The shown car and whether it was shown locked at the last refresh.
    int shownCar_ = -1;
    bool shownLocked_ = false;
    dt::Ref<MenuCarManager> listenedTo_;
    dt::Notification<>::ListenerId listener_ = 0;
};

}  // namespace drivetown
