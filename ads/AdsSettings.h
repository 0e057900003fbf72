#pragma once
// AdsSettings: the advertising configuration (which store, the blocklists that
// keep the heavy stack off a device, the SDK keys and ad unit ids, the pause
// between interstitials, the forced stack), and the enumerations the ad
// manager speaks in. Keys and unit ids are never logged.
#include <cstdint>
#include <string>
#include <vector>

namespace drivetown {

enum class AdsVariant : std::uint8_t { Unknown = 0, Lite = 1, Heavy = 2, Disabled = 3 };
enum class AdsForceMode : std::uint8_t { Auto = 0, ForceLite = 1, ForceHeavy = 2 };
enum class Market : std::uint8_t { GooglePlay = 0, Amazon = 1, AppStore = 2 };

// "Unknown", "Lite", "Heavy", "Disabled".
const char* ToString(AdsVariant variant);

struct AdsSettings {
    Market market = Market::GooglePlay;
    // Substrings (letter case ignored) of the model, the manufacturer and the
    // chip model, and whole model names, that keep the heavy stack off.
    std::vector<std::string> blocklistModelsContains;
    std::vector<std::string> blocklistManufacturersContains;
    std::vector<std::string> blocklistSocModelsContains;
    std::vector<std::string> blocklistExactModels;
    bool preferLiteOnGoHeuristic = true;
    std::string heavySdkKey;
    std::string interstitialID;
    std::string rewardedID;
    std::string liteGameId;
    std::string liteInterstitialId = "Interstitial_Android";
    std::string liteRewardedId = "Rewarded_Android";
    std::string pubLinkGP, pubLinkAmazon, pubLinkAppStore;
    std::string appLinkGP, appLinkAmazon, appLinkAppStore;
    float delayBetweenAds = 30.0f;
    bool testingEnabled = false;
    bool loggingEnabled = false;
    std::int32_t heavyRamThresholdMb = 3500;
    AdsForceMode forceMode = AdsForceMode::Auto;

    // The developer's page and this game's page in the configured store; empty
    // for a market value outside the three.
    const std::string& DeveloperURL() const;
    const std::string& AppMarketURL() const;
};

}  // namespace drivetown
