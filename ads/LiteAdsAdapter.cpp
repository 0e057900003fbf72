/*
 * Runs interstitial and rewarded adverts over the lite SDK through one shared Core, which holds
 * the state and is itself the SDK's listener. Initialize posts InitStep; success leads through
 * MarkInitialized to a first load of both placements, failure to a delayed new try. A finished
 * load sets the ready flag, a show uses it up, and the end of the show settles the callback and
 * asks for the next load. SDK events become main-thread steps through OnMain, so the fields need
 * no lock.
 */
#include "ads/LiteAdsAdapter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "ads/AdsData.h"
#include "ads/AdsDelayHost.h"
#include "platform/engine/Log.h"

namespace drivetown {

// A separate shared object, because queued steps and SDK calls can outlast the adapter. They get
// weak pointers to it, and disposed stops the steps that still find it alive.
struct LiteAdsAdapter::Core : dt::LiteInitializationListener,
                              dt::LiteLoadListener,
                              dt::LiteShowListener,
                              std::enable_shared_from_this<Core> {
    Core(const AdsSettings& settings, std::shared_ptr<dt::ILiteAdSdk> liteSdk)
        : s(settings), sdk(std::move(liteSdk)) {}

    enum class Placement { Interstitial, Rewarded, Other };

    AdsSettings s;
    std::shared_ptr<dt::ILiteAdSdk> sdk;
    bool sdkInitialized = false, initializationRequested = false, disposed = false;
    // For each placement, a set ready or loading flag makes Load return without a new request.
    bool interstitialReady = false, rewardedReady = false;
    bool loadingInt = false, loadingRew = false;
    int loadRetryInterstitial = 0, loadRetryRewarded = 0, initRetry = 0;
    std::function<void(AdShowResult)> onInterstitialResult;
    std::function<void()> pendingReward;
    unsigned rewardShow = 0;  // which rewarded show the timeout belongs to

    // An id that matches neither setting becomes Other, which the loads and the event handlers
    // ignore.
    Placement Which(const std::string& placement) const {
        if (placement == s.liteInterstitialId) return Placement::Interstitial;
        if (placement == s.liteRewardedId) return Placement::Rewarded;
        return Placement::Other;
    }

    // Runs `step` on the main thread later, while the adapter lives.
    template <typename Step>
    void Later(float seconds, Step step) {
        // The step receives the core as an argument instead of capturing it, so a waiting step
        // does not keep the core alive. Whether it still exists and is not disposed is checked
        // when the step runs, not when it is queued.
        AdsDelayHost::InvokeLater(seconds, [weak = weak_from_this(), step] {
            if (auto core = weak.lock(); core && !core->disposed) step(*core);
        });
    }
    template <typename Step>
    void OnMain(Step step) {
        AdsDelayHost::Post([weak = weak_from_this(), step] {
            if (auto core = weak.lock(); core && !core->disposed) step(*core);
        });
    }

    void InitStep() {
        if (disposed) return;
        // An SDK that is already running counts as a success at once, without a second start or a
        // wait for its event.
        if (sdk->IsInitialized()) {
            MarkInitialized();
            return;
        }
        try {
            sdk->Initialize(s.liteGameId, s.testingEnabled, weak_from_this());
        } catch (const std::exception& error) {
            dt::Log::Error(std::string("[Ads] The lite network refused to start: ") +
                           dt::Log::Clip(error.what()));
            initializationRequested = false;
            ScheduleInitRetry();
        }
    }
    void ScheduleInitRetry() {
        // The count rises after use, so the first retry passes 0 and the wait doubles from there
        // up to INIT_RETRY_MAX. MarkInitialized sets it back to 0.
        const float delay = RetryDelay(INIT_RETRY_BASE, INIT_RETRY_MAX, initRetry++);
        Later(delay, [](Core& c) { c.InitStep(); });
    }
    void MarkInitialized() {
        initRetry = 0;
        sdkInitialized = true;
        // Failures from before the start no longer count, so both placements begin their backoff
        // anew.
        loadRetryInterstitial = loadRetryRewarded = 0;
        LoadSoon(s.liteInterstitialId);
        LoadSoon(s.liteRewardedId);
    }

    void LoadSoon(const std::string& placement) {
        Later(IMMEDIATE_LOAD_DELAY, [placement](Core& c) { c.Load(placement); });
    }
    void LoadWithBackoff(const std::string& placement) {
        const Placement which = Which(placement);
        if (which == Placement::Other) return;
        // Each placement has its own count, so failures of one do not slow the other. A show asked
        // for too early also comes through here and raises the count; a successful load sets it
        // back to 0.
        int& counter = which == Placement::Interstitial ? loadRetryInterstitial : loadRetryRewarded;
        const float delay = RetryDelay(LOAD_RETRY_BASE, LOAD_RETRY_MAX, counter++);
        Later(delay, [placement](Core& c) { c.Load(placement); });
    }
    void Load(const std::string& placement) {
        const Placement which = Which(placement);
        if (disposed || !sdkInitialized || which == Placement::Other) return;
        // Only interstitials depend on AdsEnabled; a rewarded advert is loaded even when ads are
        // disabled. No retry is scheduled here, so loading resumes with a later request.
        if (which == Placement::Interstitial && !AdsEnabled()) {
            dt::Log::Info("[Ads] Can't Load Interstitial: disabled");
            return;
        }
        bool& ready = which == Placement::Interstitial ? interstitialReady : rewardedReady;
        bool& loading = which == Placement::Interstitial ? loadingInt : loadingRew;
        if (ready || loading) return;
        // Set before the SDK is called and cleared by the loaded or failed event.
        loading = true;
        try {
            sdk->Load(placement, weak_from_this());
        } catch (const std::exception& error) {
            dt::Log::Error(std::string("[Ads] A lite load was refused: ") + dt::Log::Clip(error.what()));
            // Without this the retry asked for on the next line would stop at the ready-or-loading
            // test.
            loading = false;
            LoadWithBackoff(placement);
        }
    }

    void TimeOutReward(unsigned show) {
        // Timers are not cancelled, so an old one may fire during a later show. If show 1 has
        // ended and show 2 is running, 1 differs from rewardShow = 2 and the new reward is kept.
        // An empty pendingReward means that the show has already reported.
        if (show != rewardShow || !pendingReward) return;
        dt::Log::Warning("[Ads] A rewarded advert never reported its end; its reward is dropped");
        pendingReward = nullptr;
        LoadSoon(s.liteRewardedId);
    }

    // ---- SDK events: on the SDK's thread; posted, nothing written here.
    void OnInitializationComplete() override {
        OnMain([](Core& c) { c.MarkInitialized(); });
    }
    void OnInitializationFailed(int error, const std::string& message) override {
        // The message is captured by value, since the step runs after this call has returned.
        OnMain([error, message](Core& c) {
            dt::Log::Warning("[Ads] The lite network failed to start (" + std::to_string(error) +
                             "): " + dt::Log::Clip(message));
            c.sdkInitialized = false;
            // A failure reported by the SDK takes the same delayed path as a start refused by an
            // exception.
            c.ScheduleInitRetry();
        });
    }
    void OnAdLoaded(const std::string& placement) override {
        OnMain([placement](Core& c) {
            const Placement which = c.Which(placement);
            if (which == Placement::Other) return;
            (which == Placement::Interstitial ? c.loadingInt : c.loadingRew) = false;
            (which == Placement::Interstitial ? c.interstitialReady : c.rewardedReady) = true;
            (which == Placement::Interstitial ? c.loadRetryInterstitial : c.loadRetryRewarded) = 0;
        });
    }
    void OnAdFailedToLoad(const std::string& placement, int error, const std::string& message) override {
        OnMain([placement, error, message](Core& c) {
            const Placement which = c.Which(placement);
            if (which == Placement::Other) return;
            dt::Log::Warning("[Ads] A lite load failed (" + std::to_string(error) +
                             "): " + dt::Log::Clip(message));
            (which == Placement::Interstitial ? c.loadingInt : c.loadingRew) = false;
            (which == Placement::Interstitial ? c.interstitialReady : c.rewardedReady) = false;
            c.LoadWithBackoff(placement);
        });
    }
    void OnShowStart(const std::string&) override {}
    void OnShowClick(const std::string&) override {}
    void OnShowComplete(const std::string& placement, dt::LiteCompletionState state) override {
        OnMain([placement, state](Core& c) {
            const Placement which = c.Which(placement);
            if (which == Placement::Rewarded) {
                // The reward is taken out first and called last, so it runs with pendingReward
                // empty and the next load already queued.
                std::function<void()> reward = std::move(c.pendingReward);
                c.pendingReward = nullptr;
                c.rewardedReady = false;
                c.LoadSoon(placement);
                // Only a Completed end pays. With another state the reward is dropped, but the
                // placement is still cleared and loaded again.
                if (reward && state == dt::LiteCompletionState::Completed) reward();
            } else if (which == Placement::Interstitial) {
                std::function<void(AdShowResult)> result = std::move(c.onInterstitialResult);
                c.onInterstitialResult = nullptr;
                c.interstitialReady = false;
                c.LoadSoon(placement);
                // The completion state is not looked at for an interstitial: skipped or watched,
                // it reports ShownAndClosed.
                if (result) result(AdShowResult::ShownAndClosed);
            }
        });
    }
    void OnShowFailure(const std::string& placement, int error, const std::string& message) override {
        OnMain([placement, error, message](Core& c) {
            const Placement which = c.Which(placement);
            if (which == Placement::Other) return;
            dt::Log::Warning("[Ads] A lite advert failed to show (" + std::to_string(error) +
                             "): " + dt::Log::Clip(message));
            if (which == Placement::Rewarded) {
                // The timer of this show keeps running; when it fires it finds no reward, or a
                // newer show's number, and does nothing.
                c.pendingReward = nullptr;
                c.rewardedReady = false;
                c.LoadWithBackoff(placement);
                return;
            }
            c.interstitialReady = false;
            // The reload is scheduled before the callback is called, so it does not depend on what
            // the callback does.
            c.LoadWithBackoff(placement);
            std::function<void(AdShowResult)> result = std::move(c.onInterstitialResult);
            c.onInterstitialResult = nullptr;
            if (result) result(AdShowResult::FailedOrAborted);
        });
    }
};

float LiteAdsAdapter::RetryDelay(float base, float max, int attempt) {
    // Doubles base with each attempt up to max: with base 5 and max 60 the waits would be 5, 10,
    // 20, 40, then 60. The clamp at 30 keeps the power finite while the counters go on rising.
    return std::min(max, base * std::exp2(static_cast<float>(std::clamp(attempt, 0, 30))));
}

LiteAdsAdapter::LiteAdsAdapter(const AdsSettings& settings, std::shared_ptr<dt::ILiteAdSdk> sdk)
    : core_(std::make_shared<Core>(settings, std::move(sdk))) {}

LiteAdsAdapter::~LiteAdsAdapter() {
    Dispose();
}

void LiteAdsAdapter::Initialize() {
    Core& c = *core_;
    // A disposed adapter cannot be started again, since nothing clears disposed.
    if (c.disposed || c.sdkInitialized || c.initializationRequested) return;
    c.initializationRequested = true;
    // Posted rather than called, so Initialize returns before the SDK is touched, and a refused
    // start becomes a retry instead of an exception to the caller.
    c.OnMain([](Core& core) { core.InitStep(); });
}

bool LiteAdsAdapter::IsInitialized() const {
    return core_->sdkInitialized && !core_->disposed;
}

bool LiteAdsAdapter::IsInterstitialReady() const {
    return IsInitialized() && core_->interstitialReady;
}

bool LiteAdsAdapter::IsRewardedReady() const {
    return IsInitialized() && core_->rewardedReady;
}

bool LiteAdsAdapter::HasPendingReward() const {
    return static_cast<bool>(core_->pendingReward);
}

void LiteAdsAdapter::ShowInterstitial(std::function<void(AdShowResult)> onResult) {
    Core& c = *core_;
    // Takes the callback by reference and empties it before the call. When it is the one kept in
    // the core, the callback can then start a new show without its own entry being cleared
    // afterwards.
    const auto report = [](std::function<void(AdShowResult)>& callback, AdShowResult result) {
        std::function<void(AdShowResult)> taken = std::move(callback);
        callback = nullptr;
        if (taken) taken(result);
    };
    if (!AdsEnabled()) {
        dt::Log::Info("[Ads] Can't Show Interstitial: disabled");
        return report(onResult, AdShowResult::AdsDisabled);
    }
    if (!IsInterstitialReady()) {
        dt::Log::Info("[Ads] Can't Show Interstitial: is not ready");
        report(onResult, AdShowResult::InterstitialNotReady);
        return c.LoadWithBackoff(c.s.liteInterstitialId);
    }
    c.onInterstitialResult = std::move(onResult);
    // The attempt uses the advert up, even if Show throws. With the flag still set, Load would
    // return without fetching the next one.
    c.interstitialReady = false;
    try {
        c.sdk->Show(c.s.liteInterstitialId, c.weak_from_this());
    } catch (const std::exception& error) {
        dt::Log::Error(std::string("[Ads] A lite interstitial was refused: ") + dt::Log::Clip(error.what()));
        report(c.onInterstitialResult, AdShowResult::Exception);
        c.LoadWithBackoff(c.s.liteInterstitialId);
    }
}

void LiteAdsAdapter::ShowRewarded(std::function<void()> onReward) {
    Core& c = *core_;
    // One reward at a time: a request while one is pending is dropped without a report, and so is
    // a request without a callback.
    if (!onReward || c.pendingReward) return;
    if (!IsRewardedReady()) {
        dt::Log::Info("[Ads] Can't Show Rewarded: is not ready");
        return c.LoadWithBackoff(c.s.liteRewardedId);
    }
    c.rewardedReady = false;
    c.pendingReward = std::move(onReward);
    const unsigned show = ++c.rewardShow;
    // Covers a show whose end is never reported: pendingReward would otherwise stay set and block
    // later rewarded shows. The number is captured so that the timer acts on this show alone.
    c.Later(PENDING_REWARD_TIMEOUT, [show](Core& core) { core.TimeOutReward(show); });
    try {
        c.sdk->Show(c.s.liteRewardedId, c.weak_from_this());
    } catch (const std::exception& error) {
        dt::Log::Error(std::string("[Ads] A lite rewarded advert was refused: ") +
                       dt::Log::Clip(error.what()));
        // Cleared here so that the next request is not turned away as a second one.
        c.pendingReward = nullptr;
        c.LoadWithBackoff(c.s.liteRewardedId);
    }
}

void LiteAdsAdapter::OnConsentUpdated(bool) {}

void LiteAdsAdapter::Dispose() {
    Core& c = *core_;
    // Steps already queued see disposed and do nothing. The kept callbacks are dropped without
    // being called, and with the flags cleared the readiness queries answer false from here on.
    c.disposed = true;
    c.onInterstitialResult = nullptr;
    c.pendingReward = nullptr;
    c.interstitialReady = c.rewardedReady = c.loadingInt = c.loadingRew = false;
    c.sdkInitialized = c.initializationRequested = false;
}

}  // namespace drivetown
