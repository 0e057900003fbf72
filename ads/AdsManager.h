#pragma once
// AdsManager: the one ad manager (a component on a persistent object, made by
// CreateManager or with the first scene; a second one removes itself). At its
// start it picks the ad stack once from the device profile (ChooseAdsStack),
// falls back to the lite stack when the heavy one cannot start (a thrown
// error, or the SDK's own report after an asynchronous start), then keeps the
// pause between interstitials (delayBetweenAds, counted in real time) and
// shows rewarded adverts on request. A low-memory report stops every advert
// for the rest of the run.
//
// The stacks are made by a factory (the SDK stand-ins by default), so tests
// give scripted SDKs.
#include <functional>
#include <memory>
#include <string>

#include "ads/AdsSettings.h"
#include "ads/IAds.h"
#include "platform/ads_sdk/AdSdk.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"

namespace drivetown {

class AdsManager : public dt::Component {
public:
    using Variant = AdsVariant;

    // What makes the two SDKs. The default reads LoadAdSdkConfig().
    struct SdkFactory {
        std::function<std::shared_ptr<dt::ILiteAdSdk>()> lite;
        std::function<std::shared_ptr<dt::IHeavyAdSdk>()> heavy;
    };
    static void SetSdkFactory(SdkFactory factory);

    static AdsManager* Instance();
    // Raised once the stack is chosen and started (again after a fallback).
    static dt::Notification<AdsVariant, const std::string&>& OnVariantResolved();
    static AdsManager* CreateManager();

    AdsVariant CurrentVariant = AdsVariant::Unknown;
    std::string CurrentVariantReason;
    float _interstitialCooldown = 0.0f;
    bool _initialized = false;
    bool lowMemory = false;
    // Results of interstitials, after the manager has logged them.
    dt::Notification<AdShowResult> onInterstitialResult;

    const AdsSettings& Settings() const;
    bool IsSdkInitialized() const;
    void ShowInterstitial();
    void ShowAds() { ShowInterstitial(); }
    void ShowAdsReward(std::function<void()> onReward);
    bool HasAdsReward() const;
    void ShowMoreGames();
    void DisableAds();
    std::string GetVariantLabel(bool verbose) const;
    // The platform's low-memory notification (dt::Application::onLowMemory,
    // listened to while the manager is enabled).
    void OnLowMemory();

    IAds* adapter() const { return _impl.get(); }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    void SelectAndInitStack();
    void StartLite(const std::string& reason);
    void FallBackToLite(const std::string& why);
    void Resolve();
    float Delay() const;

    std::unique_ptr<IAds> _impl;
    // The SDKs outlive the adapter over them: their threads stop with the manager.
    std::shared_ptr<dt::ILiteAdSdk> liteSdk_;
    std::shared_ptr<dt::IHeavyAdSdk> heavySdk_;
    bool live_ = false;
    dt::Notification<>::ListenerId lowMemoryListener_ = 0;
};

}  // namespace drivetown
