#pragma once
// The advertising data the game ships in data/ and the "ads_enabled" switch.
//
// - "AdsSettings" (data/AdsSettings.json): the AdsSettings record, read once
//   and cached. It holds the SDK keys and ad unit ids: nothing here logs them.
// - "AdsSdk" (data/AdsSdk.json): how the two SDK stand-ins behave (latency,
//   fill rate, presence). A file named by SetAdSdkOverrideFile (the program's
//   --ads-sdk) is laid over it field by field, so a test run chooses its own.
// - "ads_enabled": a 32-bit integer under its hashed key; absent means 1; the
//   adverts are on exactly when it is 1.
//
// Failures: a missing or malformed file, or a field of the wrong type, is
// logged (quoting no values) and the defaults stand.
#include <filesystem>
#include <string_view>

#include "ads/AdsSettings.h"
#include "platform/ads_sdk/AdSdk.h"

namespace drivetown {

// `source` names the text in log lines.
AdsSettings ParseAdsSettings(std::string_view text, std::string_view source);
// The cached settings of data/AdsSettings.json (main thread only).
const AdsSettings& LoadedAdsSettings();
// Replaces the cached settings (tests, and runs that override them).
void SetLoadedAdsSettings(const AdsSettings& settings);

dt::AdSdkConfig LoadAdSdkConfig();
void SetAdSdkOverrideFile(std::filesystem::path file);

bool AdsEnabled();
void SetAdsEnabled(bool enabled);

}  // namespace drivetown
