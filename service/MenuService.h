#pragma once
// MenuService: the garage of the main menu, showing the car model under
// carPlace. Each option has a lock type: free, bought once with money, or
// unlocked once by a rewarded advert; once unlocked it costs nothing again.
//
// Choosing an option shows it on the car and makes it selectedConfig.
// ApplyChanges stores the car's state when selectedConfig is unlocked, takes
// its price for a MONEY option (nothing happens when the player cannot pay),
// and for an AD option asks `adverts` to show a rewarded advert: granted, the
// option is unlocked (and applied if it is still the one selected). A
// negative price is refused, never paid out.
//
// Adverts: the scene wires `adverts` to the ad manager. Without it, or when no
// rewarded advert is ready, the menu's no-video panel is shown and nothing is
// unlocked.
#include <functional>

#include "service/ServiceBehaviour.h"
#include "tuning/TuningConfig.h"

namespace drivetown {

// "Show a rewarded advert, then call back with whether the reward was granted."
struct RewardedAdverts {
    std::function<bool()> ready;
    std::function<void(std::function<void(bool granted)>)> show;
};

class MenuService : public ServiceBehaviour {
public:
    dt::Ref<dt::Transform> carPlace;
    RewardedAdverts adverts;
    // The option chosen last, pointing into the car's catalogue; null when none.
    const BaseConfig* selectedConfig = nullptr;
    // Raised when an AD option is asked for but no advert is ready.
    dt::Notification<> onNoVideo;

    bool AdvertReady() const { return adverts.ready && adverts.show && adverts.ready(); }

    void EnterService() override;
    void ExitService() override;
    void ApplyChanges() override;
    void OnExitCategory() override;

    void SetChassisColor(int index) override;
    void SetWheel(int index) override;
    void SetWheelColor(int index) override;
    void SetEngine(int tier) override;
    void SetSuspension(int tier) override;
    void SetBrakes(int tier) override;
    void SetFrontClearance(float value) override;
    void SetRearClearance(float value) override;
    void SetGlassTint(float value) override;
    void SetCarNumber(const std::string& number) override;
    void SetDoors(int index) override;

    void OnCreate() override;

protected:
    void OnCategoryActivated(CarServiceCategory* category) override;

private:
    template <class List>
    void SelectFrom(const List TuningConfig::*list, int index);
    void SelectOne(const BaseConfig* (*option)(const TuningConfig&));
    void Apply();
    void OnReward(const std::string& id, bool granted);
};

}  // namespace drivetown
