/*
 * Drives the fuel gauge from whichever tank the player's car last supplied. OnPlayerCarChanged
 * picks the tank, and OnFrame reads it to send level changes, pulse the icon and poll for an
 * advert. A click on the refill button starts the advert, whose callback ends in RefuelByAdReward.
 * GasolineImageFillGradient reads the same tank through the gauge to choose between normal and
 * disabled colouring.
 */
#include "vehicle/fuel/GasolineUI.h"

#include <algorithm>
#include <cmath>

#include "ads/AdsManager.h"
#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace drivetown {

namespace {

constexpr const char* kRewardButtonName = "AcceptButton";

bool IsRewardButton(dt::Component* component, void* context) {
    auto* button = dynamic_cast<dt::Button*>(component);
    if (!button || button->gameObject()->name() != kRewardButtonName) return false;
    *static_cast<dt::Button**>(context) = button;
    return true;
}

// The shown tank when it exists and is enabled.
Gasoline* EnabledTank(const dt::Ref<Gasoline>& gasoline) {
    Gasoline* tank = gasoline.get();
    return tank && tank->enabled() ? tank : nullptr;
}

}  // namespace

void GasolineUI::OnCreate() {
    if (const dt::RectTransform* icon = indicator.get()) originalScale = icon->localScale();
    if (!rewardButton) {
        dt::Button* found = nullptr;
        gameObject()->VisitInChildren(true, &IsRewardButton, &found);
        rewardButton = found;
    }
    playerCarListener_ = PlayerCar::Follow<&GasolineUI::OnPlayerCarChanged>(this);
}

void GasolineUI::OnDestroy() {
    PlayerCar::Unfollow(playerCarListener_);
}

void GasolineUI::OnPlayerCarChanged() {
    // On leaving a car the old tank is kept, so the gauge goes on showing it until another car is
    // entered.
    if (PlayerCar::InCar()) gasoline = PlayerCar::Car()->GetComponentInParent<Gasoline>(true);
}

void GasolineUI::OnEnable() {
    // Keys lie between -2000 and 2000, so this value matches none of them and the next OnFrame
    // reports the level even if it has not changed.
    lastReportedGasolineKey = std::numeric_limits<std::int32_t>::min();
}

void GasolineUI::OnFrame() {
    const Gasoline* enabledTank = EnabledTank(gasoline);
    const float level = enabledTank ? enabledTank->gasoline : 1.0f;
    // The default rounding mode rounds halves to even.
    const auto key = static_cast<std::int32_t>(std::nearbyint(std::clamp(level, -2.0f, 2.0f) * 1000.0f));
    if (key != lastReportedGasolineKey) {
        lastReportedGasolineKey = key;
        onGasolineChanged.Invoke(level);
    }

    timer += forwardTimer ? dt::Time::deltaTime() : -dt::Time::deltaTime();
    // The direction flips only once the timer has left 0..1, so it swings back and forth, about
    // one second each way. The overshoot is clamped where the scale is computed.
    if (timer < 0.0f || timer > 1.0f) forwardTimer = timer < 0.0f;

    const Gasoline* tank = gasoline.get();
    if (dt::RectTransform* icon = indicator.get(); tank && icon) {
        // Unlike the reported level, this reads the tank even when it is disabled. With maxScale
        // 1.2 and the timer at 0.5, the icon is drawn at 1.1 times its original scale.
        if (tank->gasoline > Gasoline::GASOLINE_TRESHOLD)
            icon->SetLocalScale(originalScale);
        else
            icon->SetLocalScale(originalScale +
                                (originalScale * maxScale - originalScale) * std::clamp(timer, 0.0f, 1.0f));
    }

    const double now = dt::Time::unscaledTime();
    if (dt::Button* button = rewardButton.get(); button && now >= nextRewardAvailabilityUpdate) {
        nextRewardAvailabilityUpdate = now + REWARD_AVAILABILITY_INTERVAL;
        const AdsManager* ads = AdsManager::Instance();
        button->interactable = ads && ads->HasAdsReward();
    }
}

void GasolineUI::OnRefuelButtonClick() {
    AdsManager* ads = AdsManager::Instance();
    if (!ads || !ads->HasAdsReward()) return;
    // Blocks a second click at once; the next availability poll in OnFrame may enable the button
    // again.
    if (dt::Button* button = rewardButton.get()) button->interactable = false;
    // The gauge may be gone when the reward arrives.
    const dt::Ref<GasolineUI> self(this);
    ads->ShowAdsReward([self] {
        if (GasolineUI* gauge = self.get()) gauge->RefuelByAdReward();
    });
}

void GasolineUI::RefuelByAdReward() {
    // Refuel caps the level at a full tank and stores it.
    if (Gasoline* tank = gasoline.get()) tank->Refuel(1.0f);
    // Raised even when there is no tank left to fill, since the advert was still watched.
    GlobalEvents::OnWatchedRefuelReward();
}

void GasolineImageFillGradient::OnCreate() {
    ImageFillGradient::OnCreate();
    if (!ui) ui = gameObject()->GetComponentInParent<GasolineUI>(true);
}

void GasolineImageFillGradient::OnLateFrame() {
    const GasolineUI* gauge = ui.get();
    const Gasoline* tank = gauge ? gauge->gasoline.get() : nullptr;
    if (!tank || tank->enabled()) {
        ImageFillGradient::OnLateFrame();
        return;
    }
    // NaN equals no fill amount, so the remembered value cannot match when normal colouring
    // resumes.
    lastFillAmount = std::numeric_limits<float>::quiet_NaN();
    if (dt::Image* img = image.get(); img && img->color != disabledColor) img->color = disabledColor;
}

}  // namespace drivetown
