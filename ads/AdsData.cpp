/*
 * Turns the shipped JSON texts into typed configuration and keeps the on/off switch for adverts.
 * Parsing starts from a record of defaults, and a field reader overwrites its field just when the
 * JSON holds a value of the right type, so one bad field costs that field alone. The ad settings
 * are parsed at the first request and then served from one process-wide slot without a lock. The
 * SDK configuration is built anew at each call, the shipped text first and the override file over
 * it. The switch is kept in the preferences, apart from both.
 */
#include "ads/AdsData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/prefs/HashedKey.h"
#include "localization/BuiltInResources.h"
#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxListEntries = 64;
constexpr std::size_t kMaxTextBytes = 512;
// A size of exactly 65536 bytes is still accepted; 65537 is refused.
constexpr std::uintmax_t kMaxOverrideBytes = 64 * 1024;

// Names only, never values: the file holds keys and unit ids.
void WrongType(std::string_view source, const char* field) {
    dt::Log::Warning("[Ads] " + dt::Log::Clip(source) + ": '" + field +
                     "' has the wrong type; its default is kept");
}

// An absent field leaves `out` as it was, without a log line. The cut counts bytes, not
// characters: a 600-byte string keeps its first 512.
void ReadText(const Json& json, std::string_view source, const char* field, std::string& out) {
    const auto it = json.find(field);
    if (it == json.end()) return;
    if (!it->is_string()) return WrongType(source, field);
    out = it->get<std::string>().substr(0, kMaxTextBytes);
}

// A present array replaces the default list as a whole, so [] empties it.
void ReadList(const Json& json, std::string_view source, const char* field, std::vector<std::string>& out) {
    const auto it = json.find(field);
    if (it == json.end()) return;
    if (!it->is_array()) return WrongType(source, field);
    out.clear();
    for (const Json& entry : *it) {
        // Tested before the push, so the list stops at 64 strings. Entries of another type are
        // passed over without a log line and do not count towards the 64.
        if (out.size() == kMaxListEntries) break;
        if (entry.is_string()) out.push_back(entry.get<std::string>().substr(0, kMaxTextBytes));
    }
}

void ReadBool(const Json& json, std::string_view source, const char* field, bool& out) {
    const auto it = json.find(field);
    if (it == json.end()) return;
    if (!it->is_boolean()) return WrongType(source, field);
    out = it->get<bool>();
}

// `count` is one past the highest enumerator, which works because the enumerations read here run
// from 0 without gaps: with a count of 3, the number 2 is taken and 3 is reported as a wrong type.
template <typename Enum>
void ReadEnum(const Json& json, std::string_view source, const char* field, int count, Enum& out) {
    const auto it = json.find(field);
    if (it == json.end()) return;
    // The range is checked in 64 bits before the narrowing below; otherwise 4294967296 could wrap
    // to 0 and pass as the first enumerator. A number written as 1.0 is a float to the JSON
    // library and is refused.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() >= count)
        return WrongType(source, field);
    out = static_cast<Enum>(it->get<int>());
}

// An empty optional means "not loaded yet", which differs from a loaded record that happens to
// hold the defaults.
std::optional<AdsSettings>& Cached() {
    static std::optional<AdsSettings> settings;
    return settings;
}

// An empty path means that no override is laid over the shipped SDK settings.
std::filesystem::path& OverrideFile() {
    static std::filesystem::path file;
    return file;
}

// The constant exists for its initializer, which registers the reset at program start. Without it,
// settings injected by one test would still be cached in the next.
[[maybe_unused]] const bool kAdsDataResetRegistered = dt::TestResets::Add([] {
    Cached().reset();
    OverrideFile().clear();
});

const std::string& EnabledKey() {
    static const std::string key = HashedKey("ads_enabled");
    return key;
}

}  // namespace

AdsSettings ParseAdsSettings(std::string_view text, std::string_view source) {
    AdsSettings s;
    // With exceptions switched off, malformed text yields a discarded value instead of a throw,
    // and the check below handles it together with valid JSON that is not an object, such as an
    // array.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        dt::Log::Error("[Ads] " + dt::Log::Clip(source) +
                       " is not a JSON object; the default ad settings are used");
        return s;
    }
    // The 3 here and at "forceMode" is the number of enumerators; a new one is refused until its
    // count is raised.
    ReadEnum(json, source, "market", 3, s.market);
    ReadList(json, source, "blocklistModelsContains", s.blocklistModelsContains);
    ReadList(json, source, "blocklistManufacturersContains", s.blocklistManufacturersContains);
    ReadList(json, source, "blocklistSocModelsContains", s.blocklistSocModelsContains);
    ReadList(json, source, "blocklistExactModels", s.blocklistExactModels);
    ReadBool(json, source, "preferLiteOnGoHeuristic", s.preferLiteOnGoHeuristic);
    ReadText(json, source, "heavySdkKey", s.heavySdkKey);
    ReadText(json, source, "interstitialID", s.interstitialID);
    ReadText(json, source, "rewardedID", s.rewardedID);
    ReadText(json, source, "liteGameId", s.liteGameId);
    ReadText(json, source, "liteInterstitialId", s.liteInterstitialId);
    ReadText(json, source, "liteRewardedId", s.liteRewardedId);
    ReadText(json, source, "pubLinkGP", s.pubLinkGP);
    ReadText(json, source, "pubLinkAmazon", s.pubLinkAmazon);
    ReadText(json, source, "pubLinkAppStore", s.pubLinkAppStore);
    ReadText(json, source, "appLinkGP", s.appLinkGP);
    ReadText(json, source, "appLinkAmazon", s.appLinkAmazon);
    ReadText(json, source, "appLinkAppStore", s.appLinkAppStore);
    // Whole and fractional numbers both count. The clamp works on the double before it becomes a
    // float: 100000 turns into 86400 and -5 into -1.
    if (const auto it = json.find("delayBetweenAds"); it != json.end()) {
        if (it->is_number() && std::isfinite(it->get<double>()))
            s.delayBetweenAds = static_cast<float>(std::clamp(it->get<double>(), -1.0, 86400.0));
        else
            WrongType(source, "delayBetweenAds");
    }
    ReadBool(json, source, "testingEnabled", s.testingEnabled);
    ReadBool(json, source, "loggingEnabled", s.loggingEnabled);
    // Clamped in 64 bits before narrowing, so 5000000000 becomes 1073741824 (1 << 30) rather than
    // wrapping into some other 32-bit value.
    if (const auto it = json.find("heavyRamThresholdMb"); it != json.end()) {
        if (it->is_number_integer())
            s.heavyRamThresholdMb =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(it->get<std::int64_t>(), 0, 1 << 30));
        else
            WrongType(source, "heavyRamThresholdMb");
    }
    ReadEnum(json, source, "forceMode", 3, s.forceMode);
    return s;
}

// A missing file fills the slot with defaults too, so the error is logged once and not at each
// call.
const AdsSettings& LoadedAdsSettings() {
    if (!Cached()) {
        const std::optional<std::string> text = BuiltInResources::LoadText("AdsSettings", ".json");
        if (!text) dt::Log::Error("[Ads] data/AdsSettings.json is missing; the default ad settings are used");
        Cached() = text ? ParseAdsSettings(*text, "data/AdsSettings.json") : AdsSettings{};
    }
    return *Cached();
}

// Assigned into the same slot, so a reference obtained earlier from LoadedAdsSettings() shows the
// new values from here on.
void SetLoadedAdsSettings(const AdsSettings& settings) {
    Cached() = settings;
}

// Takes effect at the next LoadAdSdkConfig() call; a configuration already returned is a separate
// value and stays as it is.
void SetAdSdkOverrideFile(std::filesystem::path file) {
    OverrideFile() = std::move(file);
}

dt::AdSdkConfig LoadAdSdkConfig() {
    dt::AdSdkConfig config;
    // The configuration built so far goes in as the base for the next text, so the order of the
    // two calls matters: the one applied last wins.
    const auto apply = [&config](const std::string& text, const std::string& source) {
        std::string problem;
        config = dt::AdSdkConfig::FromJson(text, config, &problem);
        if (!problem.empty())
            dt::Log::Warning("[Ads] " + dt::Log::Clip(source) + ": " + problem + "; the rest is used");
    };
    if (const std::optional<std::string> text = BuiltInResources::LoadText("AdsSdk", ".json"))
        apply(*text, "data/AdsSdk.json");
    else
        dt::Log::Warning("[Ads] data/AdsSdk.json is missing; the SDK stand-ins use their defaults");
    if (const std::filesystem::path& file = OverrideFile(); !file.empty()) {
        // With an error code, a missing file sets `error` instead of throwing. The size is checked
        // before reading, so an oversized file is never loaded into memory.
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        std::ifstream in(file, std::ios::binary);
        if (error || size > kMaxOverrideBytes || !in) {
            dt::Log::Error("[Ads] cannot read the SDK settings '" + dt::Log::Clip(file.string()) +
                           "'; the shipped ones are used");
        } else {
            apply(std::string(std::istreambuf_iterator<char>(in), {}), file.string());
        }
    }
    return config;
}

bool AdsEnabled() {
    return dt::Prefs::GetInt(EnabledKey(), 1) == 1;
}

void SetAdsEnabled(bool enabled) {
    dt::Prefs::SetInt(EnabledKey(), enabled ? 1 : 0);
}

}  // namespace drivetown
