#pragma once
// The choice of the ad stack from the device profile and the settings, as the
// ad manager makes it once at start: a forced mode wins; otherwise a
// blocklisted device, a 32-bit system, the low-RAM flag, too little memory
// or (when preferred) an Android Go look take the lite stack, and everything
// else the heavy one. Falling back when the heavy stack fails to start is the
// manager's, not this choice's.
#include <optional>
#include <string>

#include "ads/AdsSettings.h"
#include "platform/device/DeviceProfile.h"

namespace drivetown {

struct AdsStackChoice {
    AdsVariant variant = AdsVariant::Unknown;  // Lite or Heavy
    std::string reason;                        // "forced", "auto", "32 bit OS", "RAM<3500MB" …
};

// First match of: the model contains an entry of blocklistModelsContains, the
// model equals an entry of blocklistExactModels, the manufacturer contains an
// entry of blocklistManufacturersContains, the chip model contains an entry of
// blocklistSocModelsContains (letter case ignored throughout). An empty entry
// matches nothing. Gives the reason ("model contains 'X'", "model exact 'X'",
// "brand 'X'", "SoC 'X'"), or nothing when the device is not blocked.
std::optional<std::string> BlocklistReasonForHeavy(const dt::DeviceProfile& profile,
                                                   const AdsSettings& settings);
bool IsBlocklistedForHeavy(const dt::DeviceProfile& profile, const AdsSettings& settings,
                           std::string& reason);

AdsStackChoice ChooseAdsStack(const dt::DeviceProfile& profile, const AdsSettings& settings);

}  // namespace drivetown
