#pragma once
// HeavyAdsAdapter: IAds over the heavy mediation SDK. Its interstitial and
// rewarded adverts are kept by two components on a persistent object
// "HeavyAdsAdapter", each loading its ad unit, reloading after every show and
// retrying failed loads after 2, 4, 8, 16, 32, then 64 seconds.
//
// Threads: SDK events arrive on the SDK's thread; each listener only posts
// the event to AdsDelayHost, and the components act on it in the main
// thread's frame. No flag is written anywhere else.
//
// Rewards: a reward is granted when the reward event arrives, whether the
// network sends it before or after "hidden"; after "hidden" the reward is
// waited for REWARD_AFTER_HIDDEN_WAIT seconds of real time, then dropped.
//
// Start failures: Initialize throws when the SDK is not part of the build; a
// start that fails later (the SDK's own report) calls onStartFailed on the
// main thread, so the ad manager falls back as it does for a thrown error.
#include <functional>
#include <memory>
#include <string>

#include "ads/AdsSettings.h"
#include "ads/IAds.h"
#include "platform/ads_sdk/AdSdk.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace drivetown {

// The retry delay of a heavy load: 2^(min(attempt, 5) + 1) seconds.
float HeavyRetryDelay(int attempt);

class HeavyAdsComponent : public dt::Component {
public:
    static constexpr float LOAD_DELAY = 1.0f;  // s after a show, a refusal or the SDK's start

    std::string adUnitId;
    int retryAttemp = 0;
    bool isRetryScheduled = false;
    bool _loading = false;
    bool initialized = false;

    // `delay` is not used (kept for the callers' one form).
    void Initialize(const std::string& unit, float delay, std::shared_ptr<dt::IHeavyAdSdk> sdk);
    void BeginLoading();
    void OnDestroy() override;

protected:
    virtual dt::AdKind kind() const = 0;
    virtual void OnEvent(const std::string& event, int error) = 0;
    void Load(bool checkEnabled);
    void ScheduleRetry();
    void LoadLater(float seconds);

    std::shared_ptr<dt::IHeavyAdSdk> sdk_;
    struct Listener;
    std::shared_ptr<Listener> listener_;
};

class HeavyInterstitialAds : public HeavyAdsComponent {
public:
    void LoadInterstitial();
    void ShowAds(std::function<void(AdShowResult)> onResult);
    bool ShowInProgress() const { return static_cast<bool>(_onInterstitialResult); }

    std::function<void(AdShowResult)> _onInterstitialResult;

protected:
    dt::AdKind kind() const override { return dt::AdKind::Interstitial; }
    void OnEvent(const std::string& event, int error) override;
};

class HeavyRewardedAds : public HeavyAdsComponent {
public:
    static constexpr float REWARD_AFTER_HIDDEN_WAIT = 5.0f;

    void LoadRewarded();
    void ShowAds(std::function<void()> onReward);
    bool HasAds() const;

    std::function<void()> onReward;

protected:
    dt::AdKind kind() const override { return dt::AdKind::Rewarded; }
    void OnEvent(const std::string& event, int error) override;

private:
    unsigned show_ = 0;
};

class HeavyAdsAdapter : public IAds {
public:
    HeavyAdsAdapter(const AdsSettings& settings, std::shared_ptr<dt::IHeavyAdSdk> sdk);
    ~HeavyAdsAdapter() override;

    // Called on the main thread when the SDK reports that it could not start.
    std::function<void(const std::string& message)> onStartFailed;

    void Initialize() override;
    bool IsInitialized() const override;
    bool IsInterstitialReady() const override;
    void ShowInterstitial(std::function<void(AdShowResult)> onResult) override;
    bool IsRewardedReady() const override;
    void ShowRewarded(std::function<void()> onReward) override;
    void OnConsentUpdated(bool personalized) override;
    void Dispose() override;

    HeavyInterstitialAds* interstitial() const { return interstitial_.get(); }
    HeavyRewardedAds* rewarded() const { return rewarded_.get(); }

private:
    struct SdkListener;
    void OnSdkReady();

    AdsSettings s;
    std::shared_ptr<dt::IHeavyAdSdk> sdk_;
    dt::Ref<HeavyInterstitialAds> interstitial_;
    dt::Ref<HeavyRewardedAds> rewarded_;
    dt::Ref<dt::GameObject> adapterObject_;
    std::shared_ptr<SdkListener> listener_;
    bool initialized_ = false;
    bool sdkReadyHandled_ = false;
};

}  // namespace drivetown
