/*
 * Ties the catalogue, the showroom's selection and the player's money to what the screen shows.
 * OnCreate() connects the toggles to MenuCarManager::SelectCar(), whose onChanged comes back here
 * as UpdateUI(), so a click reaches the labels and buttons by way of the manager. UpdateUI()
 * redraws for the current selection, while CheckLock(), run by a routine, rewrites the countdown
 * and calls UpdateUI() once a car has opened. shownCar_ and shownLocked_ carry the last drawn
 * state between the two.
 */
#include "menu/MainMenuUI.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/events/GlobalEvents.h"
#include "core/state/GameTimer.h"
#include "economy/PlayerMoney.h"
#include "localization/LocalizationManager.h"
#include "menu/MenuCarManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextFormat.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "vehicle/catalogue/CarSettings.h"

namespace drivetown {

namespace {

constexpr float kLockedOpacity = 0.3f;
constexpr std::int64_t kSecondsPerDay = 86400;

}  // namespace

dt::Toggle* CarToggleHolder::toggle() const {
    return gameObject()->GetComponent<dt::Toggle>();
}

void MainMenuUI::OnCreate() {
    if (!settings) settings = CarSettings::Instance();
    carToggles_.clear();
    if (dt::ToggleGroup* group = carToggleGroup.get()) {
        // The order in which the holders are found is the catalogue index: holder 0 stands for car
        // 0, and so on.
        for (CarToggleHolder* holder : group->gameObject()->GetComponentsInChildren<CarToggleHolder>(true))
            carToggles_.emplace_back(holder);
    }
    const std::size_t cars = settings ? settings->cars.size() : 0;
    for (std::size_t i = 0; i < carToggles_.size(); ++i) {
        dt::Toggle* toggle = carToggles_[i]->toggle();
        if (!toggle) continue;
        // Cleared before the listener is added and without notifying, so building the row selects
        // no car.
        toggle->SetIsOnWithoutNotify(false);
        if (i >= cars) continue;
        const int index = static_cast<int>(i);
        // The index is captured by value, and the screen through a Ref that is checked before use.
        // A toggle that goes off is ignored; otherwise the one being left would select its car
        // again.
        toggle->onValueChanged.AddListener([self = dt::Ref<MainMenuUI>(this), index](bool on) {
            MainMenuUI* ui = self.get();
            if (!on || !ui) return;
            if (MenuCarManager* m = ui->menu.get()) m->SelectCar(index);
        });
    }
    if (MenuCarManager* m = menu.get()) {
        // The manager is remembered apart from `menu`, so OnDestroy() unsubscribes from the one it
        // subscribed to even if `menu` was pointed elsewhere meanwhile.
        listenedTo_ = m;
        listener_ = m->onChanged.AddListener([this] { UpdateUI(); });
    }
    // Hidden until the first UpdateUI() knows which car is shown.
    for (GUIGroup* group : {selectCarButton.get(), buyCarLabel.get(), tuningButton.get()})
        if (group) group->gameObject()->SetActive(false);
    if (dt::Prefs::GetInt(kPrivacyPolicyKey, 0) == 0) {
        if (GUIGroup* panel = privacyPolicy.get()) panel->Show();
    }
}

void MainMenuUI::OnDestroy() {
    if (MenuCarManager* m = listenedTo_.get()) m->onChanged.RemoveListener(listener_);
}

void MainMenuUI::OnEnable() {
    StartRoutine(LockTimer());
}

dt::Routine MainMenuUI::LockTimer() {
    while (true) {
        // Checking before waiting gives the look at once on enabling.
        CheckLock();
        co_await dt::WaitSeconds(1.0f);
    }
}

double MainMenuUI::RemainingLockSeconds(const CarState& car) {
    // With a lock of 2 hours and 1800 seconds since the first launch this is 7200 - 1800 = 5400
    // seconds.
    return static_cast<double>(car.lockHours) * 3600.0 -
           static_cast<double>(GameTimer::TimeSinceFirstLaunch()) / GameTimer::kTicksPerSecond;
}

std::string MainMenuUI::FormatLockTime(double seconds, const std::string& daysFormat,
                                       const std::string& timeFormat) {
    // A countdown that has run out (or a clock a moment ahead of the lock) reads 0:00:00.
    const double left = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    // The cap keeps the conversion to a 64-bit integer within range for huge inputs.
    const auto whole = static_cast<std::int64_t>(std::floor(std::min(left, 1e15)));
    // 90061 seconds give 1 day and a rest of 3661, so "1 days 1:01:01" in the default format.
    // Exactly 86400 is not above the limit and reads 24:00:00.
    if (left > kSecondsPerDay) {
        const std::int64_t days = whole / kSecondsPerDay;
        const std::int64_t rest = whole % kSecondsPerDay;
        return dt::FormatText(daysFormat, days, rest / 3600, rest % 3600 / 60, rest % 60);
    }
    return dt::FormatText(timeFormat, whole / 3600, whole % 3600 / 60, whole % 60);
}

std::string MainMenuUI::Localized(const char* id, const char* fallback) const {
    // The fallback serves three cases: no text manager, one that is not available, and an id
    // without a value.
    if (auto* texts = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>())
        if (texts->IsAvailable())
            if (std::optional<std::string> value = texts->GetValue(id)) return *value;
    return fallback;
}

void MainMenuUI::SetText(dt::Text* text, const std::string& value) {
    if (text && text->text() != value) text->SetText(value);
}

void MainMenuUI::CheckLock() {
    MenuCarManager* manager = menu.get();
    CarState* car = manager ? manager->Selected() : nullptr;
    if (!car) return;
    const bool available = car->Available();
    // However late this check comes, a car shown locked that opened meanwhile is refreshed.
    if (available) {
        // The second test catches a SelectedCar that was changed without onChanged being raised.
        if (shownLocked_ || shownCar_ != manager->SelectedCar) UpdateUI();
        return;
    }
    // A car that opens by money or advert alone has no countdown to write.
    if (car->unlockByTime)
        SetText(lockTimerText.get(),
                FormatLockTime(RemainingLockSeconds(*car), Localized("menu_lock_days", kDaysFormat),
                               Localized("menu_lock_time", kTimeFormat)));
}

void MainMenuUI::UpdateUI() {
    MenuCarManager* manager = menu.get();
    const std::size_t cars = settings ? settings->cars.size() : 0;
    const int selected = manager ? manager->SelectedCar : -1;
    const int player = manager ? manager->PlayerCar : -1;
    for (std::size_t i = 0; i < carToggles_.size(); ++i) {
        CarToggleHolder* holder = carToggles_[i].get();
        if (!holder) continue;
        // The row may have more holders than the catalogue has cars; the spare ones are hidden and
        // must not index settings->cars.
        holder->gameObject()->SetActive(i < cars);
        if (i >= cars) continue;
        const int index = static_cast<int>(i);
        if (dt::Toggle* toggle = holder->toggle()) {
            if (dt::Graphic* background = toggle->targetGraphic())
                background->color.w = settings->cars[i].Available() ? 1.0f : kLockedOpacity;
            // Notifying here would call SelectCar(), whose onChanged would enter UpdateUI() again.
            toggle->SetIsOnWithoutNotify(index == selected);
        }
        if (GUIGroup* mark = holder->defaultCarCheckmark.get()) mark->SetVisible(index == player);
    }
    CarState* car = manager ? manager->Selected() : nullptr;
    if (!car) return;
    const bool available = car->Available();
    const bool isPlayer = selected == player;
    // At most one of this button and the start button shows: this one for an open car that is not
    // the player's, the start button for one that is. A locked car shows neither.
    if (GUIGroup* g = selectCarButton.get()) g->SetVisible(!isPlayer && available);
    // The player's own car can be locked too (a car entered in the city becomes
    // the player's), and then it must still show how it opens.
    if (GUIGroup* g = buyCarLabel.get()) g->SetVisible(!available);
    if (GUIGroup* g = buyMoneyButton.get()) g->SetVisible(!available && car->lockType == LockType::MONEY);
    if (GUIGroup* g = buyAdvertButton.get()) g->SetVisible(!available && car->lockType == LockType::AD);
    if (GUIGroup* g = tuningButton.get()) g->SetVisible(available);
    if (GUIGroup* g = noVideo.get()) g->Hide();
    if (GUIGroup* g = startButton.get()) g->SetVisible(isPlayer && available);
    SetText(priceText.get(), dt::FormatText(Localized("menu_buy_price", "Buy for {0}"), car->cost));
    // CheckLock() writes this text just for locked cars that open by time, so the countdown of the
    // car shown before has to be cleared here.
    if (available || !car->unlockByTime) SetText(lockTimerText.get(), "");
    // The catalogue's own words when the language has none for this car.
    SetText(engineTypeText.get(), Localized(("menu_engine_" + car->id).c_str(), car->engineType.c_str()));
    SetText(powerText.get(), dt::FormatText(Localized("menu_power", "{0} hp"), car->enginePower));
    SetText(maxSpeedText.get(), dt::FormatText(Localized("menu_max_speed", "{0} km/h"), car->maxSpeed));
    // Recorded before CheckLock() runs, because it compares against these two. If the car opens
    // between the two calls, CheckLock() sees shownLocked_ set and refreshes once more; that pass
    // finds the car available and does not call it again.
    shownCar_ = selected;
    shownLocked_ = !available;
    if (!available) CheckLock();
}

void MainMenuUI::OnPrivacyPolicyAccepted() {
    if (GUIGroup* panel = privacyPolicy.get()) panel->Hide();
    dt::Prefs::SetInt(kPrivacyPolicyKey, 1);
}

bool MainMenuUI::BuySelectedCar() {
    MenuCarManager* manager = menu.get();
    CarState* car = manager ? manager->Selected() : nullptr;
    // Checked before the wallet is touched, so a car that is already available is not charged for.
    if (!car || car->lockType != LockType::MONEY || car->Available()) return false;
    PlayerMoney* wallet = money.get();
    if (!wallet) wallet = dt::GameObject::FindFirst<PlayerMoney>();
    if (!wallet) {
        dt::Log::Warning("Showroom: no money store; car " + dt::Log::Quote(car->id) + " cannot be bought");
        return false;
    }
    // The payment is the last step that can refuse; after it the purchase goes through to the end.
    if (!wallet->GetMoney(car->cost)) return false;
    car->SetAvailable(true);
    // Raised after SetAvailable(), so listeners find the car already marked as available.
    GlobalEvents::OnCarBought(car);
    UpdateUI();
    return true;
}

bool MainMenuUI::UnlockSelectedByAdvert() {
    MenuCarManager* manager = menu.get();
    CarState* car = manager ? manager->Selected() : nullptr;
    if (!car) return false;
    // The reward callback may run after this screen is gone, so it holds a Ref and checks it
    // instead of capturing `this`.
    const dt::Ref<MainMenuUI> self(this);
    const bool shown = car->UnlockByAdvert([self] {
        if (MainMenuUI* ui = self.get()) ui->UpdateUI();
    });
    // A false result alone does not call for the notice: it shows just for an advert car that is
    // still locked.
    if (!shown && car->lockType == LockType::AD && !car->Available())
        if (GUIGroup* notice = noVideo.get()) notice->Show();
    return shown;
}

}  // namespace drivetown
