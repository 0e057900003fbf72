/*
 * Decides from a device profile and the settings which ad stack to use, and words the reason shown
 * in logs and labels. A forced mode settles it at once; otherwise the blocklists and several signs
 * of a weak device are gathered, and a single one of them is enough for the lite stack. The order
 * of the checks then picks which reason is reported. The functions keep no state between calls, so
 * equal inputs give equal choices.
 */
#include "ads/AdsStackSelection.h"

#include <algorithm>
#include <string_view>

namespace drivetown {
namespace {

// Changes just the ASCII letters ('A' is 65, plus 32 gives 97, 'a'), whatever the locale. Other
// bytes pass unchanged, so an accented letter matches only in the same case.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

// An empty entry is skipped: it is contained in every name and would block
// every device.
bool ContainsAny(std::string_view value, const std::vector<std::string>& entries) {
    const std::string lowered = Lower(value);
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
        // The entry is sought inside the device's value, not the reverse: "ab" matches "XAB-1",
        // but "xab-12" does not.
        return !entry.empty() && lowered.find(Lower(entry)) != std::string::npos;
    });
}

// The whole name must agree apart from ASCII case: "ab-1" matches "AB-1" but not "AB-10". An empty
// name matches nothing, since empty entries are skipped.
bool EqualsAny(std::string_view value, const std::vector<std::string>& entries) {
    const std::string lowered = Lower(value);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::string& entry) { return !entry.empty() && lowered == Lower(entry); });
}

}  // namespace

const char* ToString(AdsVariant variant) {
    switch (variant) {
        case AdsVariant::Lite:
            return "Lite";
        case AdsVariant::Heavy:
            return "Heavy";
        case AdsVariant::Disabled:
            return "Disabled";
        case AdsVariant::Unknown:
            break;
    }
    return "Unknown";
}

// Returns a reference into this record, valid as long as the record lives. The static empty string
// gives the fallback an object that outlives the call.
const std::string& AdsSettings::DeveloperURL() const {
    static const std::string none;
    switch (market) {
        case Market::GooglePlay:
            return pubLinkGP;
        case Market::Amazon:
            return pubLinkAmazon;
        case Market::AppStore:
            return pubLinkAppStore;
    }
    return none;
}

const std::string& AdsSettings::AppMarketURL() const {
    static const std::string none;
    switch (market) {
        case Market::GooglePlay:
            return appLinkGP;
        case Market::Amazon:
            return appLinkAmazon;
        case Market::AppStore:
            return appLinkAppStore;
    }
    return none;
}

// The first list that matches supplies the reason, so a device on several lists reports the
// earliest one. The text quotes the device's own value, not the list entry that matched.
std::optional<std::string> BlocklistReasonForHeavy(const dt::DeviceProfile& profile,
                                                   const AdsSettings& settings) {
    const dt::DeviceProfile::BuildInfo build = profile.GetBuildInfo();
    if (ContainsAny(build.model, settings.blocklistModelsContains))
        return "model contains '" + build.model + "'";
    if (EqualsAny(build.model, settings.blocklistExactModels)) return "model exact '" + build.model + "'";
    if (ContainsAny(build.manufacturer, settings.blocklistManufacturersContains))
        return "brand '" + build.manufacturer + "'";
    if (ContainsAny(build.socModel, settings.blocklistSocModelsContains))
        return "SoC '" + build.socModel + "'";
    return std::nullopt;
}

bool IsBlocklistedForHeavy(const dt::DeviceProfile& profile, const AdsSettings& settings,
                           std::string& reason) {
    auto found = BlocklistReasonForHeavy(profile, settings);
    // Overwritten in both cases; a device that is not blocked leaves it empty.
    reason = found.value_or(std::string());
    return found.has_value();
}

AdsStackChoice ChooseAdsStack(const dt::DeviceProfile& profile, const AdsSettings& settings) {
    // Tested before the blocklists, so ForceHeavy selects the heavy stack even on a blocklisted
    // device.
    if (settings.forceMode == AdsForceMode::ForceLite) return {AdsVariant::Lite, "forced"};
    if (settings.forceMode == AdsForceMode::ForceHeavy) return {AdsVariant::Heavy, "forced"};

    const bool lowRamFlag = profile.IsAndroidLowRamFlag();
    const bool is32 = profile.IsAndroidOS32Bit();
    const bool lowRamMb = profile.IsLowRamDeviceMb(settings.heavyRamThresholdMb);
    const bool go = profile.IsAndroidGoHeuristic();
    const std::optional<std::string> blocked = BlocklistReasonForHeavy(profile, settings);

    // The Go heuristic is the one sign that the settings can switch off; the other three count
    // regardless.
    const bool preferLite = (lowRamMb || lowRamFlag || is32) || (settings.preferLiteOnGoHeuristic && go);
    if (!blocked && !preferLite) return {AdsVariant::Heavy, "auto"};
    // From here the result is lite and just the reason is open. A 32-bit device that is also short
    // of RAM reports "32 bit OS", because that test comes first.
    if (blocked) return {AdsVariant::Lite, "blocklist (" + *blocked + ")"};
    if (is32) return {AdsVariant::Lite, "32 bit OS"};
    if (lowRamFlag) return {AdsVariant::Lite, "low-RAM flag"};
    if (lowRamMb) return {AdsVariant::Lite, "RAM<" + std::to_string(settings.heavyRamThresholdMb) + "MB"};
    // With the other signs ruled out above, the Go heuristic is what asked for the lite stack.
    return {AdsVariant::Lite, go ? "Go-heuristic" : "auto"};
}

}  // namespace drivetown
