#pragma once
// GasolineUI: the fuel gauge of the in-car overlay. Every frame it reports the
// shown tank's level (1 without an enabled tank) whenever it changed by a
// thousandth, pulses the empty-tank icon while the tank is empty, and every
// half second of real time makes the refill button interactive exactly when
// a rewarded advert can be shown (AdsManager::HasAdsReward).
//
// The refill button shows a rewarded advert; its reward (RefuelByAdReward)
// fills the shown tank, stores the level and raises OnWatchedRefuelReward.
// An advert closed early gives nothing.
#include <cstdint>
#include <limits>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "ui/FillWidgets.h"
#include "vehicle/fuel/Gasoline.h"

namespace drivetown {

class GasolineUI : public dt::Component {
public:
    static constexpr float REWARD_AVAILABILITY_INTERVAL = 0.5f;  // s of real time

    dt::Ref<dt::RectTransform> indicator;  // the empty-tank warning icon
    float maxScale = 1.2f;                 // largest pulse scale of the icon
    // The level, whenever it changed by at least one thousandth.
    dt::Notification<float> onGasolineChanged;
    // The tank shown: on every change of PlayerCar that finds the player in a
    // car, the Gasoline of that car or of its ancestors (followed from
    // creation to destruction, so also while the gauge is hidden).
    dt::Ref<Gasoline> gasoline;
    dt::Vec3 originalScale{1.0f};
    float timer = 0.0f;
    bool forwardTimer = true;
    std::int32_t lastReportedGasolineKey = std::numeric_limits<std::int32_t>::min();
    // The first descendant button named "AcceptButton" (inactive ones included),
    // found on creation when not set.
    dt::Ref<dt::Button> rewardButton;
    double nextRewardAvailabilityUpdate = 0.0;

    // Bound to the refill button: shows a rewarded advert when one is available.
    void OnRefuelButtonClick();
    // The advert's reward: fills the shown tank (to at most full, stored) and reports the reward.
    void RefuelByAdReward();

    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    void OnPlayerCarChanged();

    dt::Notification<>::ListenerId playerCarListener_ = 0;
};

// The gauge's image colouring: as ImageFillGradient, but greyed out while the
// gauge's tank is disabled.
class GasolineImageFillGradient : public ImageFillGradient {
public:
    dt::Vec4 disabledColor{0.5f, 0.5f, 0.5f, 1.0f};
    dt::Ref<GasolineUI> ui;  // among the ancestors, found on creation when not set

    void OnCreate() override;
    void OnLateFrame() override;
};

}  // namespace drivetown
