/*
 * Chooses one ad stack, starts it behind the IAds interface and guards each request to show an
 * advert. OnCreate registers the manager and boots the main-thread dispatcher, OnStart selects the
 * stack and announces it, and OnFrame counts down the pause that ShowInterstitial checks. When the
 * heavy stack fails, by a throw or by a later report, its adapter is replaced with the lite one
 * and the choice is announced. Callbacks hold a Ref to the manager and test it before use, since
 * they can arrive after it is gone.
 */
#include "ads/AdsManager.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "ads/AdsData.h"
#include "ads/AdsDelayHost.h"
#include "ads/AdsStackSelection.h"
#include "ads/HeavyAdsAdapter.h"
#include "ads/LiteAdsAdapter.h"
#include "platform/ads_sdk/AdSdkStandIns.h"
#include "platform/device/DeviceProfile.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TestResets.h"
#include "platform/engine/Time.h"

namespace drivetown {
namespace {

constexpr const char* kLiteName = "Lite (Drivetown Ads)";
constexpr const char* kHeavyName = "Heavy (Drivetown Mediation)";
constexpr const char* kHeavySdkName = "Drivetown Mediation";

// The configuration is read when an SDK is made, not when the factory is built, so an override
// file named before the stack is selected still counts.
AdsManager::SdkFactory DefaultFactory() {
    return {
        [] {
            auto sdk = std::make_shared<dt::LiteAdSdk>(LoadAdSdkConfig().lite);
            // The network's dashboard: which placement is rewarded.
            sdk->DeclarePlacement(LoadedAdsSettings().liteRewardedId, dt::AdKind::Rewarded);
            return std::shared_ptr<dt::ILiteAdSdk>(std::move(sdk));
        },
        [] {
            return std::shared_ptr<dt::IHeavyAdSdk>(
                std::make_shared<dt::HeavyAdSdk>(LoadAdSdkConfig().heavy));
        },
    };
}

AdsManager::SdkFactory& Factory() {
    static AdsManager::SdkFactory factory = DefaultFactory();
    return factory;
}

dt::Ref<AdsManager>& Live() {
    static dt::Ref<AdsManager> live;
    return live;
}

[[maybe_unused]] const bool kAdsManagerResetRegistered = dt::TestResets::Add([] {
    Factory() = DefaultFactory();
    AdsManager::OnVariantResolved().RemoveAllListeners();
});

// One decimal, so 12.34 gives "12.3"; snprintf cuts text that does not fit the buffer.
std::string Seconds(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

}  // namespace

// There is no default label, so a compiler can warn about an enumerator without a name. The last
// return serves values outside the enumeration.
const char* ToString(AdShowResult result) {
    switch (result) {
        case AdShowResult::ShownAndClosed:
            return "ShownAndClosed";
        case AdShowResult::AdsBlocked:
            return "AdsBlocked";
        case AdShowResult::AdsDisabled:
            return "AdsDisabled";
        case AdShowResult::InterstitialNotReady:
            return "InterstitialNotReady";
        case AdShowResult::Exception:
            return "Exception";
        case AdShowResult::FailedOrAborted:
            return "FailedOrAborted";
    }
    return "Unknown";
}

// Affects SDKs made from now on, so call it before the manager's OnStart. Either maker may be
// empty: without a lite one the lite path ends as Disabled, and without a heavy one the heavy
// adapter is given a null SDK.
void AdsManager::SetSdkFactory(SdkFactory factory) {
    Factory() = std::move(factory);
}

AdsManager* AdsManager::Instance() {
    return Live().get();
}

dt::Notification<AdsVariant, const std::string&>& AdsManager::OnVariantResolved() {
    static dt::Notification<AdsVariant, const std::string&> resolved;
    return resolved;
}

AdsManager* AdsManager::CreateManager() {
    dt::GameObject* object = dt::GameObject::Create("AdsManager");
    dt::GameObject::MakePersistent(object);
    return object->AddComponent<AdsManager>();
}

const AdsSettings& AdsManager::Settings() const {
    return LoadedAdsSettings();
}

void AdsManager::OnCreate() {
    if (AdsManager* live = Instance(); live && live != this) {
        dt::Log::Warning("[AdsManager] A second ad manager was created; it removes itself");
        dt::GameObject::Destroy(gameObject());
        return;
    }
    Live() = this;
    // Set for the accepted manager alone. The other lifecycle methods test it, so a duplicate
    // waiting for its removal neither selects a stack nor unregisters the live manager.
    live_ = true;
    // Booted before OnStart creates an SDK, so a host is there to run what the SDK threads post.
    AdsDelayHost::Boot();
}

void AdsManager::OnEnable() {
    if (!live_) return;
    const dt::Ref<AdsManager> self(this);
    lowMemoryListener_ = dt::Application::onLowMemory().AddListener([self] {
        if (AdsManager* manager = self.get()) manager->OnLowMemory();
    });
}

void AdsManager::OnDisable() {
    dt::Application::onLowMemory().RemoveListener(lowMemoryListener_);
    lowMemoryListener_ = 0;
}

void AdsManager::OnStart() {
    if (live_ && !_initialized) SelectAndInitStack();
}

void AdsManager::OnDestroy() {
    if (!live_) return;
    // The adapter goes first, while the SDK it works on is still held.
    if (_impl) _impl->Dispose();
    _impl.reset();
    liteSdk_.reset();
    heavySdk_.reset();
    if (Live().get() == this) Live().Reset();
}

// Zero means no pause. The check is needed beside the parser's clamp, which lets -1 through and
// which SetLoadedAdsSettings bypasses.
float AdsManager::Delay() const {
    const float delay = Settings().delayBetweenAds;
    return std::isfinite(delay) && delay > 0.0f ? delay : 0.0f;
}

void AdsManager::StartLite(const std::string& reason) {
    if (!liteSdk_ && Factory().lite) liteSdk_ = Factory().lite();
    CurrentVariant = AdsVariant::Lite;
    CurrentVariantReason = reason;
    // No adapter exists at this point, so IsSdkInitialized() stays false and the show methods turn
    // requests away.
    if (!liteSdk_) {
        dt::Log::Error("[Ads] No lite ad SDK could be made; adverts stay off");
        CurrentVariant = AdsVariant::Disabled;
        return;
    }
    _impl = std::make_unique<LiteAdsAdapter>(Settings(), liteSdk_);
    _impl->Initialize();
}

void AdsManager::FallBackToLite(const std::string& why) {
    dt::Log::Warning(std::string("[Ads] The heavy SDK is unavailable, the lite stack is used: ") +
                     dt::Log::Clip(why));
    // There is no stored adapter when the heavy start threw, but there is one when the SDK
    // reported its failure later. The heavy SDK object is kept in either case until OnDestroy.
    if (_impl) _impl->Dispose();
    _impl.reset();
    StartLite(std::string("fallback (") + kHeavySdkName + " unavailable)");
}

void AdsManager::SelectAndInitStack() {
    const dt::DeviceProfile& device = dt::DeviceProfile::Current();
    const AdsStackChoice choice = ChooseAdsStack(device, Settings());
    if (choice.variant == AdsVariant::Heavy) {
        // Making the SDK and the adapter lies inside the try as well, so a throw from the factory
        // leads to the lite stack just like a throw from Initialize.
        try {
            if (Factory().heavy) heavySdk_ = Factory().heavy();
            auto heavy = std::make_unique<HeavyAdsAdapter>(Settings(), heavySdk_);
            // The SDK's own report of a failed start, after Initialize returned.
            const dt::Ref<AdsManager> self(this);
            heavy->onStartFailed = [self](const std::string& message) {
                AdsManager* manager = self.get();
                // After a fallback the variant is no longer Heavy, so a repeated failure report
                // does not restart the lite stack.
                if (manager && manager->CurrentVariant == AdsVariant::Heavy) {
                    manager->FallBackToLite(message);
                    manager->Resolve();
                }
            };
            heavy->Initialize();
            // Stored after Initialize has returned; if it throws, the local pointer destroys the
            // half-started adapter and `_impl` stays null.
            _impl = std::move(heavy);
            CurrentVariant = AdsVariant::Heavy;
            CurrentVariantReason = choice.reason;
        } catch (const std::exception& error) {
            FallBackToLite(error.what());
        }
    } else {
        StartLite(choice.reason);
    }
    // Says that the selection is done, not that the SDK is ready; IsSdkInitialized() asks the
    // adapter for that. It is set before Resolve() so that listeners already see it.
    _initialized = true;
    Resolve();
    // The pause starts full, so the first interstitial has to wait too: with the default of 30,
    // requests in the first 30 counted seconds are refused.
    _interstitialCooldown = Delay();
}

void AdsManager::Resolve() {
    const dt::DeviceProfile& device = dt::DeviceProfile::Current();
    dt::Log::Info(std::string("[Ads] Variant = ") + ToString(CurrentVariant) + " (" + CurrentVariantReason +
                  ")\nDevice: " + device.GetBuildInfo().ToString(device.totalMemoryMb));
    OnVariantResolved().Invoke(CurrentVariant, CurrentVariantReason);
}

bool AdsManager::IsSdkInitialized() const {
    return _initialized && _impl && _impl->IsInitialized();
}

// A request refused by one of these checks ends here: onInterstitialResult is not raised for it,
// so a caller must not wait for a result.
void AdsManager::ShowInterstitial() {
    if (lowMemory) return;
    if (!AdsEnabled()) {
        dt::Log::Info("[AdsManager] Ads disabled");
        return;
    }
    if (!IsSdkInitialized()) {
        dt::Log::Info("[AdsManager] SDK is not initialized");
        return;
    }
    if (_interstitialCooldown > 0.0f) {
        dt::Log::Info("[AdsManager] cooldown " + Seconds(_interstitialCooldown) + " sec");
        return;
    }
    const dt::Ref<AdsManager> self(this);
    _impl->ShowInterstitial([self](AdShowResult result) {
        AdsManager* manager = self.get();
        if (!manager) return;
        dt::Log::Info(std::string("[AdsManager] result == ") + ToString(result));
        // An advert that failed leaves the cooldown at 0, so the next request may try at once. The
        // pause is restored before the listeners run; one that asks for another interstitial meets
        // the cooldown.
        if (result == AdShowResult::ShownAndClosed) manager->_interstitialCooldown = manager->Delay();
        manager->onInterstitialResult.Invoke(result);
    });
}

// Neither the "ads_enabled" switch nor the cooldown is consulted; those two govern interstitials.
bool AdsManager::HasAdsReward() const {
    return !lowMemory && IsSdkInitialized() && _impl->IsRewardedReady();
}

void AdsManager::ShowAdsReward(std::function<void()> onReward) {
    // Readiness is asked again because it can change after HasAdsReward(). On refusal `onReward`
    // is dropped without being called.
    if (lowMemory || !onReward || !IsSdkInitialized() || !_impl->IsRewardedReady()) return;
    _impl->ShowRewarded(std::move(onReward));
}

void AdsManager::ShowMoreGames() {
    const std::string& url = Settings().DeveloperURL();
    if (url.empty()) return;
    // The game has no browser to hand the page to; the request is logged.
    dt::Log::Info("[AdsManager] More games: " + dt::Log::Clip(url));
}

// Interstitials are refused from the next request on. Rewarded adverts stay available, and an
// advert already showing is not touched.
void AdsManager::DisableAds() {
    SetAdsEnabled(false);
}

std::string AdsManager::GetVariantLabel(bool verbose) const {
    std::string label;
    switch (CurrentVariant) {
        case AdsVariant::Lite:
            label = kLiteName;
            break;
        case AdsVariant::Heavy:
            label = kHeavyName;
            break;
        case AdsVariant::Disabled:
            label = "Disabled";
            break;
        case AdsVariant::Unknown:
            label = "Unknown";
            break;
    }
    // For example "Lite (Drivetown Ads) — RAM<3500MB" when verbose, and the part before the dash
    // otherwise.
    if (verbose && !CurrentVariantReason.empty()) label += " \u2014 " + CurrentVariantReason;
    return label;
}

// Just raises the flag that the show methods and the countdown test; the adapter and the SDK are
// kept until OnDestroy.
void AdsManager::OnLowMemory() {
    dt::Log::Warning("[LowMemory] Warning received");
    lowMemory = true;
}

void AdsManager::OnFrame() {
    // The cooldown stands still while adverts are switched off and resumes from the same value
    // when they are switched on again.
    if (!live_ || lowMemory || !AdsEnabled()) return;
    // Unscaled time lets the pause run on in a paused game. The floor of 0 absorbs the last frame:
    // 0.01 left minus 0.016 gives 0.
    if (_interstitialCooldown > 0.0f)
        _interstitialCooldown = std::max(0.0f, _interstitialCooldown - dt::Time::unscaledDeltaTime());
}

}  // namespace drivetown
