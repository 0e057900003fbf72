#pragma once
// IAds: what every ad stack adapter offers the ad manager. Callbacks run on
// the main thread; each show reports at most once.
#include <cstdint>
#include <functional>

namespace drivetown {

enum class AdShowResult : std::uint8_t {
    ShownAndClosed = 0,
    AdsBlocked = 1,
    AdsDisabled = 2,
    InterstitialNotReady = 3,
    Exception = 4,
    FailedOrAborted = 5,
};

// "ShownAndClosed", "AdsBlocked" …
const char* ToString(AdShowResult result);

class IAds {
public:
    virtual ~IAds() = default;
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial(std::function<void(AdShowResult)> onResult) = 0;
    virtual bool IsRewardedReady() const = 0;
    virtual void ShowRewarded(std::function<void()> onReward) = 0;
    virtual void OnConsentUpdated(bool personalized) = 0;
    virtual void Dispose() = 0;
};

}  // namespace drivetown
