/*
 * Checks how a phone's profile and the settings lead to the heavy or the lite stack, and which
 * store links the settings return. The choice is tested from a table: each row takes a fresh
 * strong phone and fresh blocklists, changes something, and compares both the stack and the reason
 * given. Rows with two causes at once fix the order of the rules: a forced mode beats the
 * blocklists, those beat the 32-bit check, and that beats the memory limit.
 */
#include "ads/AdsStackSelection.h"

#include <gtest/gtest.h>

#include <string>

using namespace drivetown;

namespace {

// A 64-bit phone with plenty of memory and no low-RAM signs: the heavy stack's
// phone, which each case below changes in one or two ways.
dt::DeviceProfile StrongPhone() {
    dt::DeviceProfile phone;
    // None of these names equals or contains a non-empty entry of Blocklists(), so a blocklist
    // result in the table can only come from the row's own change.
    phone.build = {"acme", "Acme Mobile", "AM-900 Pro", "am900", "Chipco", "CX-8450"};
    phone.totalMemoryMb = 8192;
    phone.supported64BitAbis = {"arm64-v8a"};
    return phone;
}

// Every list starts with an empty entry because each string contains the empty string: a plain
// substring search would block all phones, and the unchanged strong phone would come out as lite.
AdsSettings Blocklists() {
    AdsSettings settings;
    settings.blocklistModelsContains = {"", "lite-x"};
    settings.blocklistExactModels = {"", "AM-100"};
    settings.blocklistManufacturersContains = {"", "cheapo"};
    settings.blocklistSocModelsContains = {"", "mt65"};
    return settings;
}

// The change is a plain function pointer, so the lambdas in the table cannot capture anything. It
// receives the settings too, since some rows alter a rule and not the phone.
struct PhoneCase {
    const char* name;
    void (*change)(dt::DeviceProfile&, AdsSettings&);
    AdsVariant variant;
    const char* reason;
};

// The memory limit is exclusive: with the usual 3500, a phone with 3000 MB gets lite and one with
// exactly 3500 gets heavy, while 0 means unknown and is not held against the phone. Blocklist
// entries match in any case, and the reason quotes the phone's own name, not the entry: "lite-x"
// catches AM-LITE-X2 and reports AM-LITE-X2. An exact entry must match the whole name, so AM-100
// leaves AM-1000 alone.
const PhoneCase kPhones[] = {
    {"a strong phone", [](dt::DeviceProfile&, AdsSettings&) {}, AdsVariant::Heavy, "auto"},
    {"3000 MB", [](dt::DeviceProfile& p, AdsSettings&) { p.totalMemoryMb = 3000; }, AdsVariant::Lite,
     "RAM<3500MB"},
    {"exactly the threshold", [](dt::DeviceProfile& p, AdsSettings&) { p.totalMemoryMb = 3500; },
     AdsVariant::Heavy, "auto"},
    {"memory not known", [](dt::DeviceProfile& p, AdsSettings&) { p.totalMemoryMb = 0; }, AdsVariant::Heavy,
     "auto"},
    {"a lower threshold",
     [](dt::DeviceProfile& p, AdsSettings& s) { p.totalMemoryMb = 3000, s.heavyRamThresholdMb = 2000; },
     AdsVariant::Heavy, "auto"},
    {"32-bit", [](dt::DeviceProfile& p, AdsSettings&) { p.supported64BitAbis.clear(); }, AdsVariant::Lite,
     "32 bit OS"},
    {"32-bit and little memory",
     [](dt::DeviceProfile& p, AdsSettings&) { p.supported64BitAbis.clear(), p.totalMemoryMb = 1024; },
     AdsVariant::Lite, "32 bit OS"},
    {"low-RAM flag", [](dt::DeviceProfile& p, AdsSettings&) { p.lowRamFlag = true; }, AdsVariant::Lite,
     "low-RAM flag"},
    {"low-RAM feature", [](dt::DeviceProfile& p, AdsSettings&) { p.lowRamFeature = true; }, AdsVariant::Lite,
     "low-RAM flag"},
    {"Android Go",
     [](dt::DeviceProfile& p, AdsSettings&) { p.systemProperties["ro.config.low_ram"] = "true"; },
     AdsVariant::Lite, "Go-heuristic"},
    {"Android Go, not preferred",
     [](dt::DeviceProfile& p, AdsSettings& s) {
         // This property would count as a sign of Android Go, but with the preference turned off
         // it no longer decides anything.
         p.systemProperties["ro.build.characteristics"] = "go";
         s.preferLiteOnGoHeuristic = false;
     },
     AdsVariant::Heavy, "auto"},
    {"model contains, other case", [](dt::DeviceProfile& p, AdsSettings&) { p.build.model = "AM-LITE-X2"; },
     AdsVariant::Lite, "blocklist (model contains 'AM-LITE-X2')"},
    {"exact model, other case", [](dt::DeviceProfile& p, AdsSettings&) { p.build.model = "am-100"; },
     AdsVariant::Lite, "blocklist (model exact 'am-100')"},
    {"a longer name than the exact model",
     [](dt::DeviceProfile& p, AdsSettings&) { p.build.model = "AM-1000"; }, AdsVariant::Heavy, "auto"},
    {"maker", [](dt::DeviceProfile& p, AdsSettings&) { p.build.manufacturer = "CheapoTel"; },
     AdsVariant::Lite, "blocklist (brand 'CheapoTel')"},
    {"chip", [](dt::DeviceProfile& p, AdsSettings&) { p.build.socModel = "MT6580"; }, AdsVariant::Lite,
     "blocklist (SoC 'MT6580')"},
    {"blocklisted and 32-bit",
     [](dt::DeviceProfile& p, AdsSettings&) { p.build.socModel = "MT6580", p.supported64BitAbis.clear(); },
     AdsVariant::Lite, "blocklist (SoC 'MT6580')"},
    {"blocklisted by model and maker",
     [](dt::DeviceProfile& p, AdsSettings&) { p.build.model = "lite-x", p.build.manufacturer = "cheapo"; },
     AdsVariant::Lite, "blocklist (model contains 'lite-x')"},
    {"forced lite on a strong phone",
     [](dt::DeviceProfile&, AdsSettings& s) { s.forceMode = AdsForceMode::ForceLite; }, AdsVariant::Lite,
     "forced"},
    {"forced heavy on a blocklisted 32-bit phone",
     [](dt::DeviceProfile& p, AdsSettings& s) {
         // The maker and the missing 64-bit support would each lead to lite; the forced mode is
         // looked at before both.
         p.build.manufacturer = "cheapo", p.supported64BitAbis.clear(),
         s.forceMode = AdsForceMode::ForceHeavy;
     },
     AdsVariant::Heavy, "forced"},
    {"a profile that could not be read",
     [](dt::DeviceProfile& p, AdsSettings&) { p = dt::DeviceProfile::Unknown(); }, AdsVariant::Heavy, "auto"},
};

TEST(AdsStackSelectionTest, PhoneProfilesChooseTheirStackForTheFirstMatchingReason) {
    for (const PhoneCase& c : kPhones) {
        SCOPED_TRACE(c.name);
        // Phone and settings are rebuilt for every row, so no change carries over and the order of
        // the rows does not matter.
        dt::DeviceProfile phone = StrongPhone();
        AdsSettings settings = Blocklists();
        c.change(phone, settings);
        const AdsStackChoice choice = ChooseAdsStack(phone, settings);
        // Comparing names makes a failure readable, and the std::string on one side makes it a
        // comparison of text instead of pointers.
        EXPECT_EQ(ToString(choice.variant), std::string(ToString(c.variant)));
        EXPECT_EQ(choice.reason, c.reason);
    }
}

TEST(AdsStackSelectionTest, EmptyEntriesAndEmptyNamesMatchNothing) {
    AdsSettings onlyEmpty;
    onlyEmpty.blocklistModelsContains = {""};
    onlyEmpty.blocklistExactModels = {""};
    onlyEmpty.blocklistManufacturersContains = {""};
    onlyEmpty.blocklistSocModelsContains = {""};
    dt::DeviceProfile nameless = StrongPhone();
    // With every name empty, an empty entry would be an exact match as well as a substring, so
    // both kinds of list have to skip it.
    nameless.build = {};
    // Starts with old text to show that a call which finds no match clears the reason and does not
    // leave the caller's value in place.
    std::string reason = "stale";
    for (const dt::DeviceProfile& phone : {StrongPhone(), nameless}) {
        EXPECT_FALSE(IsBlocklistedForHeavy(phone, onlyEmpty, reason));
        EXPECT_EQ(reason, "");
        // The opposite case for the nameless phone: real entries must not match names that are
        // empty.
        EXPECT_FALSE(IsBlocklistedForHeavy(phone, Blocklists(), reason));
    }
    EXPECT_EQ(ChooseAdsStack(StrongPhone(), onlyEmpty).variant, AdsVariant::Heavy);
}

TEST(AdsStackSelectionTest, TheStoreLinksFollowTheMarket) {
    AdsSettings settings;
    // All six links differ, so mixing up the stores, or the developer link with the app link,
    // shows in the result.
    settings.pubLinkGP = "gp-dev", settings.pubLinkAmazon = "amz-dev", settings.pubLinkAppStore = "as-dev";
    settings.appLinkGP = "gp-app", settings.appLinkAmazon = "amz-app", settings.appLinkAppStore = "as-app";
    settings.market = Market::Amazon;
    EXPECT_EQ(settings.DeveloperURL(), "amz-dev");
    EXPECT_EQ(settings.AppMarketURL(), "amz-app");
    settings.market = Market::AppStore;
    EXPECT_EQ(settings.DeveloperURL(), "as-dev");
    // A number outside the known markets, as a settings file could hold, gives empty links and not
    // those of some default store.
    settings.market = static_cast<Market>(7);
    EXPECT_EQ(settings.DeveloperURL(), "");
    EXPECT_EQ(settings.AppMarketURL(), "");
}

}  // namespace
