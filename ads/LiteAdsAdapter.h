#pragma once
// LiteAdsAdapter: IAds over the lite ad network (one interstitial and one
// rewarded placement). It keeps one advert of each kind loaded, reloads after
// every show and retries failed loads and initializations with growing
// delays.
//
// Threads: the SDK reports on its own thread. Its listener (the adapter's
// core) writes nothing there: every event is posted to AdsDelayHost and read
// and acted on in the main thread's frame. All flags are the main thread's.
//
// A rewarded advert whose end is never reported does not hold the placement
// for ever: after PENDING_REWARD_TIMEOUT seconds of real time the pending
// reward is dropped (logged) and the placement loads again.
#include <memory>
#include <string>

#include "ads/AdsSettings.h"
#include "ads/IAds.h"
#include "platform/ads_sdk/AdSdk.h"

namespace drivetown {

class LiteAdsAdapter : public IAds {
public:
    static constexpr float LOAD_RETRY_BASE = 8.0f;
    static constexpr float LOAD_RETRY_MAX = 120.0f;
    static constexpr float INIT_RETRY_BASE = 12.0f;
    static constexpr float INIT_RETRY_MAX = 180.0f;
    static constexpr float IMMEDIATE_LOAD_DELAY = 1.0f;
    static constexpr float PENDING_REWARD_TIMEOUT = 120.0f;

    // min(base × 2^attempt, max) seconds.
    static float RetryDelay(float base, float max, int attempt);

    LiteAdsAdapter(const AdsSettings& settings, std::shared_ptr<dt::ILiteAdSdk> sdk);
    ~LiteAdsAdapter() override;

    void Initialize() override;
    bool IsInitialized() const override;
    bool IsInterstitialReady() const override;
    void ShowInterstitial(std::function<void(AdShowResult)> onResult) override;
    bool IsRewardedReady() const override;
    void ShowRewarded(std::function<void()> onReward) override;
    void OnConsentUpdated(bool personalized) override;
    void Dispose() override;

    // True while a rewarded advert is being shown and its reward not settled.
    bool HasPendingReward() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace drivetown
