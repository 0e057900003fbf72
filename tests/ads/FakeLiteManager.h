#pragma once
// The ad manager started on a fake lite SDK that is already initialized, as
// the tests of what adverts pay for (the fuel gauge, the AD lock) need it.
#include <memory>

#include "ads/AdsData.h"
#include "ads/AdsManager.h"
#include "tests/ads/FakeAdSdks.h"

namespace drivetown::test {

inline std::shared_ptr<FakeLiteSdk> StartManagerOnFakeLite() {
    auto sdk = std::make_shared<FakeLiteSdk>();
    sdk->initialized = true;
    AdsSettings settings;
    settings.liteGameId = "game";
    settings.forceMode = AdsForceMode::ForceLite;
    SetLoadedAdsSettings(settings);
    AdsManager::SetSdkFactory({[sdk] { return sdk; }, {}});
    AdsManager::CreateManager();
    return sdk;
}

}  // namespace drivetown::test
