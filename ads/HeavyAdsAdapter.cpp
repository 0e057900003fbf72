/*
 * Runs interstitial and rewarded adverts over the heavy SDK. Initialize builds two components and
 * registers the listeners before it starts the SDK; OnSdkReady then begins their loads. From there
 * an SDK event passes through Listener::Forward to the component's OnEvent, which updates the
 * loading flags, hands out the kept callback and asks for the next load through LoadLater or
 * ScheduleRetry. A kept callback also marks a show in progress, so it is taken out and cleared
 * before it is called.
 */
#include "ads/HeavyAdsAdapter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "ads/AdsData.h"
#include "ads/AdsDelayHost.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace drivetown {
namespace {

// Events travel as pointers to these constants, which live as long as the program, so a posted
// step can read them later without a copy.
constexpr const char* kLoaded = "loaded";
constexpr const char* kLoadFailed = "load failed";
constexpr const char* kHidden = "hidden";
constexpr const char* kDisplayFailed = "display failed";
constexpr const char* kReward = "reward";

}  // namespace

// The clamp stops the growth however long loads keep failing: attempt 1 gives 2^2 = 4 s, while
// attempt 7 counts as 5 and gives 2^6 = 64 s. A negative attempt counts as 0.
float HeavyRetryDelay(int attempt) {
    return std::exp2(static_cast<float>(std::clamp(attempt, 0, 5) + 1));
}

// ---- the components' listener: on the SDK's thread it only posts.

struct HeavyAdsComponent::Listener : dt::HeavyAdListener, std::enable_shared_from_this<Listener> {
    Listener(HeavyAdsComponent* component, dt::AdKind k, std::string u)
        : owner(component), kind(k), unit(std::move(u)) {}

    dt::Ref<HeavyAdsComponent> owner;  // read on the main thread only
    // kind and unit are const, so Forward can compare them on the SDK's thread without a lock.
    const dt::AdKind kind;
    const std::string unit;

    void Forward(dt::AdKind eventKind, const std::string& eventUnit, const char* event, int error) {
        if (eventKind != kind || eventUnit != unit) return;
        // The step runs later, so it checks again that the listener and its component still exist
        // and that the component was not shut down meanwhile.
        AdsDelayHost::Post([weak = weak_from_this(), event, error] {
            if (auto self = weak.lock())
                if (HeavyAdsComponent* component = self->owner.get(); component && component->initialized)
                    component->OnEvent(event, error);
        });
    }
    void OnAdLoaded(dt::AdKind k, const std::string& u) override { Forward(k, u, kLoaded, 0); }
    void OnAdLoadFailed(dt::AdKind k, const std::string& u, int e) override { Forward(k, u, kLoadFailed, e); }
    void OnAdHidden(dt::AdKind k, const std::string& u) override { Forward(k, u, kHidden, 0); }
    void OnAdDisplayFailed(dt::AdKind k, const std::string& u, int e) override {
        Forward(k, u, kDisplayFailed, e);
    }
    // This event carries no kind, so Rewarded is filled in to pass the test in Forward; the
    // interstitial's listener drops it there.
    void OnRewardReceived(const std::string& u) override { Forward(dt::AdKind::Rewarded, u, kReward, 0); }
};

void HeavyAdsComponent::Initialize(const std::string& unit, float, std::shared_ptr<dt::IHeavyAdSdk> sdk) {
    adUnitId = unit;
    sdk_ = std::move(sdk);
    listener_ = std::make_shared<Listener>(this, kind(), adUnitId);
    sdk_->AddListener(listener_);
    initialized = true;
}

void HeavyAdsComponent::OnDestroy() {
    initialized = false;
    listener_.reset();
}

void HeavyAdsComponent::BeginLoading() {
    LoadLater(LOAD_DELAY);
}

void HeavyAdsComponent::LoadLater(float seconds) {
    const dt::Ref<HeavyAdsComponent> self(this);
    // The timer holds a Ref, so a component destroyed during the wait is skipped. Only
    // interstitials are tested against AdsEnabled; rewarded adverts load even when ads are
    // disabled.
    AdsDelayHost::InvokeLater(seconds, [self] {
        if (HeavyAdsComponent* c = self.get()) c->Load(c->kind() == dt::AdKind::Interstitial);
    });
}

void HeavyAdsComponent::Load(bool checkEnabled) {
    if (!initialized || !sdk_ || !sdk_->IsInitialized()) return;
    // Cleared before loading, so that a failure of this load can schedule the next retry. Timers
    // are not cancelled: one that fires while an advert is ready or loading ends at the test
    // below.
    isRetryScheduled = false;
    if (checkEnabled && !AdsEnabled()) {
        dt::Log::Info("[Ads] Can't Load Interstitial: disabled");
        return;
    }
    if (sdk_->IsReady(kind(), adUnitId) || _loading) return;
    // Stays set until OnEvent sees a loaded or load failed event. After a thrown refusal the catch
    // clears it itself, or the retry would stop at the test above.
    _loading = true;
    try {
        sdk_->Load(kind(), adUnitId);
    } catch (const std::exception& error) {
        dt::Log::Error(std::string("[Ads] A heavy load was refused: ") + dt::Log::Clip(error.what()));
        _loading = false;
        ScheduleRetry();
    }
}

void HeavyAdsComponent::ScheduleRetry() {
    if (isRetryScheduled) return;
    isRetryScheduled = true;
    // The count rises after use: the first failure passes 0 and waits 2 s, the second passes 1 and
    // waits 4 s. A loaded event sets it back to 0.
    LoadLater(HeavyRetryDelay(retryAttemp++));
}

// ---- interstitials

void HeavyInterstitialAds::LoadInterstitial() {
    Load(true);
}

void HeavyInterstitialAds::ShowAds(std::function<void(AdShowResult)> onResult) {
    if (!AdsEnabled()) {
        dt::Log::Info("[Ads] Can't Show Interstitial: disabled");
        if (onResult) onResult(AdShowResult::AdsDisabled);
        return;
    }
    // initialized is tested first because sdk_ is set by Initialize. A refusal also asks for a
    // load, which Load ignores if an advert is ready or loading by then.
    if (!initialized || !sdk_->IsInitialized() || !sdk_->IsReady(kind(), adUnitId) || ShowInProgress()) {
        dt::Log::Info("[Ads] Can't Show Interstitial: is not ready");
        if (onResult) onResult(AdShowResult::InterstitialNotReady);
        LoadLater(LOAD_DELAY);
        return;
    }
    // ShowInProgress reads this function, so a caller without a callback gets an empty lambda; a
    // null here would let a second show start during the first.
    _onInterstitialResult = onResult ? std::move(onResult) : [](AdShowResult) {};
    try {
        sdk_->Show(kind(), adUnitId);
    } catch (const std::exception& error) {
        dt::Log::Error(std::string("[Ads] A heavy interstitial was refused: ") + dt::Log::Clip(error.what()));
        // Moved out and cleared before the call, so the callback does not find this show still in
        // progress.
        std::function<void(AdShowResult)> result = std::move(_onInterstitialResult);
        _onInterstitialResult = nullptr;
        result(AdShowResult::Exception);
        LoadLater(LOAD_DELAY);
    }
}

void HeavyInterstitialAds::OnEvent(const std::string& event, int error) {
    if (event == kLoaded) {
        retryAttemp = 0;
        isRetryScheduled = false;
        _loading = false;
    } else if (event == kLoadFailed) {
        dt::Log::Warning("[Ads] A heavy interstitial failed to load (" + std::to_string(error) + ")");
        _loading = false;
        ScheduleRetry();
    } else if (event == kHidden || event == kDisplayFailed) {
        // The reload is queued before the callback runs, so an exception from the callback cannot
        // prevent it.
        LoadLater(LOAD_DELAY);
        std::function<void(AdShowResult)> result = std::move(_onInterstitialResult);
        _onInterstitialResult = nullptr;
        if (result) result(event == kHidden ? AdShowResult::ShownAndClosed : AdShowResult::FailedOrAborted);
    }
}

// ---- rewarded adverts

void HeavyRewardedAds::LoadRewarded() {
    Load(false);
}

bool HeavyRewardedAds::HasAds() const {
    return initialized && sdk_ && sdk_->IsInitialized() && sdk_->IsReady(dt::AdKind::Rewarded, adUnitId);
}

void HeavyRewardedAds::ShowAds(std::function<void()> reward) {
    // One show at a time: a second request while a reward is kept is refused.
    if (!reward || !HasAds() || onReward) {
        dt::Log::Info("[Ads] Can't Show Rewarded: is not ready");
        LoadLater(LOAD_DELAY);
        return;
    }
    onReward = std::move(reward);
    // Numbers the show, so that the wait started by its hidden event can tell it from a later one.
    ++show_;
    try {
        sdk_->Show(kind(), adUnitId);
    } catch (const std::exception& error) {
        dt::Log::Error(std::string("[Ads] A heavy rewarded advert was refused: ") +
                       dt::Log::Clip(error.what()));
        onReward = nullptr;
        LoadLater(LOAD_DELAY);
    }
}

void HeavyRewardedAds::OnEvent(const std::string& event, int error) {
    if (event == kLoaded) {
        retryAttemp = 0;
        isRetryScheduled = false;
        _loading = false;
    } else if (event == kLoadFailed) {
        dt::Log::Warning("[Ads] A heavy rewarded advert failed to load (" + std::to_string(error) + ")");
        _loading = false;
        ScheduleRetry();
    } else if (event == kReward) {
        // Granting empties onReward: a second reward event for the same show gives nothing, and a
        // hidden event that follows starts no wait.
        std::function<void()> reward = std::move(onReward);
        onReward = nullptr;
        if (reward) reward();
    } else if (event == kHidden) {
        LoadLater(LOAD_DELAY);
        // The reward event may still be on its way: wait for it a little.
        if (!onReward) return;
        const dt::Ref<HeavyRewardedAds> self(this);
        const unsigned show = show_;
        AdsDelayHost::InvokeLater(REWARD_AFTER_HIDDEN_WAIT, [self, show] {
            HeavyRewardedAds* c = self.get();
            // Say show 1 is hidden and starts its wait, its reward arrives, and show 2 begins
            // within the 5 s. The timer then compares 1 with show_ = 2 and leaves the new reward
            // alone.
            if (c && c->show_ == show) c->onReward = nullptr;
        });
    } else if (event == kDisplayFailed) {
        dt::Log::Warning("[Ads] A heavy rewarded advert failed to show (" + std::to_string(error) + ")");
        onReward = nullptr;
        LoadLater(LOAD_DELAY);
    }
}

// ---- the adapter

struct HeavyAdsAdapter::SdkListener : dt::HeavyAdListener, std::enable_shared_from_this<SdkListener> {
    // Main thread only: set when made, cleared by Dispose.
    HeavyAdsAdapter* adapter = nullptr;

    void OnSdkInitialized() override {
        AdsDelayHost::Post([weak = weak_from_this()] {
            if (auto self = weak.lock(); self && self->adapter) self->adapter->OnSdkReady();
        });
    }
    void OnSdkInitializationFailed(const std::string& message) override {
        AdsDelayHost::Post([weak = weak_from_this(), message] {
            auto self = weak.lock();
            if (!self || !self->adapter) return;
            // The function is copied first, because the callback may dispose of the adapter that
            // holds it.
            if (auto failed = self->adapter->onStartFailed) failed(message);
        });
    }
};

HeavyAdsAdapter::HeavyAdsAdapter(const AdsSettings& settings, std::shared_ptr<dt::IHeavyAdSdk> sdk)
    : s(settings), sdk_(std::move(sdk)) {}

HeavyAdsAdapter::~HeavyAdsAdapter() {
    Dispose();
}

void HeavyAdsAdapter::Initialize() {
    if (initialized_) return;
    if (!sdk_ || !sdk_->IsPresent()) throw std::runtime_error("the heavy ad SDK is not part of this build");
    sdk_->SetSdkKey(s.heavySdkKey);
    dt::GameObject* object = dt::GameObject::Create("HeavyAdsAdapter");
    dt::GameObject::MakePersistent(object);
    adapterObject_ = object;
    auto* inter = object->AddComponent<HeavyInterstitialAds>();
    inter->Initialize(s.interstitialID, 0.0f, sdk_);
    auto* rew = object->AddComponent<HeavyRewardedAds>();
    rew->Initialize(s.rewardedID, 0.0f, sdk_);
    interstitial_ = inter;
    rewarded_ = rew;
    listener_ = std::make_shared<SdkListener>();
    listener_->adapter = this;
    sdk_->AddListener(listener_);
    // Must be set before OnSdkReady, which returns at once without it.
    initialized_ = true;
    // The listeners are in place by now, so the event of a start made here is not missed. An SDK
    // that is already running is not started again; its ready step is called directly.
    if (sdk_->IsInitialized())
        OnSdkReady();
    else
        sdk_->Initialize();
}

void HeavyAdsAdapter::OnSdkReady() {
    // Both the direct call from Initialize and the SDK's event lead here; sdkReadyHandled_ lets
    // the loads begin once until Dispose clears it.
    if (sdkReadyHandled_ || !initialized_) return;
    sdkReadyHandled_ = true;
    if (s.testingEnabled) sdk_->ShowMediationDebugger();
    if (HeavyInterstitialAds* inter = interstitial_.get()) inter->BeginLoading();
    if (HeavyRewardedAds* rew = rewarded_.get()) rew->BeginLoading();
}

bool HeavyAdsAdapter::IsInitialized() const {
    return initialized_ && sdk_->IsInitialized();
}

bool HeavyAdsAdapter::IsInterstitialReady() const {
    return initialized_ && interstitial_ && sdk_->IsReady(dt::AdKind::Interstitial, s.interstitialID);
}

bool HeavyAdsAdapter::IsRewardedReady() const {
    return initialized_ && rewarded_ && sdk_->IsReady(dt::AdKind::Rewarded, s.rewardedID);
}

void HeavyAdsAdapter::ShowInterstitial(std::function<void(AdShowResult)> onResult) {
    HeavyInterstitialAds* inter = interstitial_.get();
    // There is no component before Initialize or after Dispose; the caller still gets a result.
    if (!inter) {
        if (onResult) onResult(AdShowResult::InterstitialNotReady);
        return;
    }
    try {
        inter->ShowAds(std::move(onResult));
    } catch (const std::exception& error) {
        // ShowAds deals with a refused Show itself. What can still land here is, for instance, an
        // exception from the result callback it called.
        dt::Log::Error(std::string("[Ads] A heavy interstitial failed: ") + dt::Log::Clip(error.what()));
    }
}

void HeavyAdsAdapter::ShowRewarded(std::function<void()> onReward) {
    if (HeavyRewardedAds* rew = rewarded_.get()) {
        try {
            rew->ShowAds(std::move(onReward));
        } catch (const std::exception& error) {
            dt::Log::Error(std::string("[Ads] A heavy rewarded advert failed: ") +
                           dt::Log::Clip(error.what()));
        }
    }
}

void HeavyAdsAdapter::OnConsentUpdated(bool) {}

void HeavyAdsAdapter::Dispose() {
    // The pointer and the flags are cleared before the object is destroyed, so events and loads
    // already queued find nothing to do. A second call, as from the destructor, finds the
    // references empty and skips them.
    if (listener_) listener_->adapter = nullptr;
    listener_.reset();
    initialized_ = false;
    sdkReadyHandled_ = false;
    if (HeavyInterstitialAds* inter = interstitial_.get()) inter->initialized = false;
    if (HeavyRewardedAds* rew = rewarded_.get()) rew->initialized = false;
    if (dt::GameObject* object = adapterObject_.get()) dt::GameObject::Destroy(object);
    adapterObject_ = nullptr;
    interstitial_ = nullptr;
    rewarded_ = nullptr;
}

}  // namespace drivetown
