/*
 * Runs two ad networks in-process: a lite one that takes a listener with each call, and a heavy
 * one that tells every listener added. A call that starts work queues a task on the SDK's worker,
 * or throws when the worker refuses it. The task changes the shared state under the mutex,
 * releases it and then tells the listeners. The order is initialize, load, show: a load that runs
 * before initialization has succeeded fails, and a show uses up what a load stored. The
 * presenter's answer returns as a further worker task, which reports how the advert ended.
 */
#include "platform/ads_sdk/AdSdkStandIns.h"

#include <stdexcept>

namespace dt {
namespace {

// Codes handed to listeners. Zero is left out because the load tasks use 0 for success.
constexpr int kErrorNotInitialized = 1;
constexpr int kErrorNotReady = 2;
constexpr int kErrorNoFill = 3;
constexpr int kErrorNoPresenter = 4;
constexpr int kErrorInitialization = 5;

// What both stand-ins keep: settings, the worker, the fill draw and the
// show counter. Worker tasks reach the state by a raw pointer: the worker is
// stopped (and joined) before the state goes.
struct Common {
    explicit Common(const AdSdkSettings& s) : settings(s), random(s.seed) {}

    // True when the next load finds an advert (under `mutex`).
    bool DrawFill() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random) < settings.fillRate; }

    // A refusal reaches the caller as an exception before anything is queued, so no listener event
    // follows it.
    void ScheduleOrThrow(float delay, std::function<void()> task) {
        if (!worker.Schedule(delay, std::move(task))) throw std::runtime_error("the ad SDK is busy");
    }

    // Constant after construction, so tasks and callers read it without the mutex.
    const AdSdkSettings settings;
    // Guards the draw, the counter and the flags and collections of the derived states. It is not
    // recursive, so tasks release it before calling a listener, which may call straight back into
    // the SDK.
    mutable std::mutex mutex;
    // Advanced only by loads that run while initialized, so the same seed and the same order of
    // such loads give the same fills. A draw of 0.4 finds an advert at fillRate 0.5 and none at
    // 0.25.
    std::mt19937_64 random;
    std::uint32_t shows = 0;
    AdSdkWorker worker;
};

// Asks the presenter to draw the advert; `finished` runs on the worker once it ends.
template <typename State, typename Finished>
bool Present(const std::shared_ptr<State>& state, const AdShowRequest& request, Finished finished) {
    std::shared_ptr<AdPresenter> presenter = CurrentAdPresenter();
    if (!presenter) return false;
    // The presenter's callback holds the state weakly, so an advert still on screen does not keep
    // a destroyed SDK's state alive.
    std::weak_ptr<State> weak = state;
    presenter->Present(request, [weak, finished](AdCompletion completion) {
        if (std::shared_ptr<State> alive = weak.lock())
            alive->worker.Schedule(0.0f, [finished, completion] { finished(completion); });
    });
    // True says only that the presenter was asked; how the advert ended comes through `finished`.
    return true;
}

}  // namespace

// ---- lite

struct LiteAdSdk::State : Common, std::enable_shared_from_this<State> {
    using Common::Common;
    bool initialized = false;
    // A set, so loading a placement twice before a show still leaves one advert to show.
    std::set<std::string> loaded;
    std::map<std::string, AdKind> kinds;
};

LiteAdSdk::LiteAdSdk(const AdSdkSettings& settings) : state_(std::make_shared<State>(settings)) {}

LiteAdSdk::~LiteAdSdk() {
    // State's own members are destroyed before the worker in its base Common, so the thread must
    // be joined here; leaving it to the worker's destructor would let a running task touch members
    // already gone.
    state_->worker.Stop();
}

void LiteAdSdk::DeclarePlacement(const std::string& placement, AdKind kind) {
    std::lock_guard lock(state_->mutex);
    // Looked up when a show runs, so a declaration also counts for an advert already loaded; a
    // repeated one replaces the kind.
    state_->kinds[placement] = kind;
}

bool LiteAdSdk::IsInitialized() const {
    std::lock_guard lock(state_->mutex);
    return state_->initialized;
}

void LiteAdSdk::Initialize(const std::string& gameId, bool,
                           std::weak_ptr<LiteInitializationListener> listener) {
    if (gameId.empty()) throw std::runtime_error("the game id is empty");
    State* s = state_.get();
    s->ScheduleOrThrow(s->settings.latencySeconds, [s, listener] {
        const bool fails = s->settings.initializationFails;
        {
            std::lock_guard lock(s->mutex);
            // Set before the listener is told, so a listener that asks IsInitialized gets the new
            // answer. A failing start also clears an earlier success.
            s->initialized = !fails;
        }
        if (auto l = listener.lock()) {
            if (fails)
                l->OnInitializationFailed(kErrorInitialization, "the network did not start");
            else
                l->OnInitializationComplete();
        }
    });
}

void LiteAdSdk::Load(const std::string& placement, std::weak_ptr<LiteLoadListener> listener) {
    State* s = state_.get();
    // Initialize and Load wait the same latency and equal due times keep their order, so a load
    // may be asked right after Initialize: at latency 0.3, calls at 10.0 and 10.1 run at 10.3 and
    // 10.4.
    s->ScheduleOrThrow(s->settings.latencySeconds, [s, placement, listener] {
        int error = 0;
        {
            std::lock_guard lock(s->mutex);
            if (!s->initialized)
                error = kErrorNotInitialized;
            else if (s->DrawFill())
                s->loaded.insert(placement);
            else
                error = kErrorNoFill;
        }
        auto l = listener.lock();
        if (!l) return;
        if (error == 0)
            l->OnAdLoaded(placement);
        else
            l->OnAdFailedToLoad(placement, error, error == kErrorNoFill ? "no fill" : "not initialized");
    });
}

void LiteAdSdk::Show(const std::string& placement, std::weak_ptr<LiteShowListener> listener) {
    std::shared_ptr<State> state = state_;
    State* s = state.get();
    s->ScheduleOrThrow(0.0f, [s, placement, listener] {
        AdShowRequest request;
        request.network = "lite";
        request.seconds = s->settings.advertSeconds;
        bool ready = false;
        {
            std::lock_guard lock(s->mutex);
            // Taking the advert out here makes a stored load good for one show; it is spent even
            // when no presenter is set.
            ready = s->loaded.erase(placement) > 0;
            const auto kind = s->kinds.find(placement);
            request.kind = kind == s->kinds.end() ? AdKind::Interstitial : kind->second;
            // Counts shows with nothing loaded too: if the first show fails that way, the next one
            // asks for creative 1.
            request.creative = s->shows++;
        }
        auto l = listener.lock();
        if (!ready) {
            if (l) l->OnShowFailure(placement, kErrorNotReady, "no advert is loaded");
            return;
        }
        const bool shown = Present(s->shared_from_this(), request, [placement, listener](AdCompletion c) {
            if (auto done = listener.lock())
                done->OnShowComplete(placement, c == AdCompletion::Watched ? LiteCompletionState::Completed
                                                                           : LiteCompletionState::Skipped);
        });
        // The start event is sent after Present yet still precedes OnShowComplete, even if the
        // presenter answers at once: the completion is a separate worker task and cannot run until
        // this one returns.
        if (!l) return;
        if (shown)
            l->OnShowStart(placement);
        else
            l->OnShowFailure(placement, kErrorNoPresenter, "nothing can draw the advert");
    });
}

// ---- heavy

struct HeavyAdSdk::State : Common, std::enable_shared_from_this<State> {
    using Common::Common;
    bool initialized = false;
    bool keySet = false;
    // The kind is part of the key, so an advert loaded as interstitial does not make the same unit
    // ready as rewarded.
    std::set<std::pair<AdKind, std::string>> ready;
    std::vector<std::weak_ptr<HeavyAdListener>> listeners;

    template <typename Event>
    void Emit(Event event) {
        // Events go to a copy, so a listener may call AddListener from inside an event without
        // deadlock or a changed list under the loop; the one it adds hears only later events.
        std::vector<std::weak_ptr<HeavyAdListener>> all;
        {
            std::lock_guard lock(mutex);
            all = listeners;
        }
        for (const auto& weak : all)
            if (auto l = weak.lock()) event(*l);
    }
};

HeavyAdSdk::HeavyAdSdk(const AdSdkSettings& settings) : state_(std::make_shared<State>(settings)) {}

HeavyAdSdk::~HeavyAdSdk() {
    state_->worker.Stop();
}

bool HeavyAdSdk::IsPresent() const {
    return state_->settings.present;
}

void HeavyAdSdk::SetSdkKey(const std::string& key) {
    if (!IsPresent()) throw std::runtime_error("the heavy ad SDK is not part of this build");
    std::lock_guard lock(state_->mutex);
    // Only whether the key is non-empty is kept; an empty key withdraws an earlier one.
    state_->keySet = !key.empty();
}

void HeavyAdSdk::AddListener(std::weak_ptr<HeavyAdListener> listener) {
    std::lock_guard lock(state_->mutex);
    // Listeners that are gone make room, so adding again and again stays bounded.
    std::erase_if(state_->listeners, [](const auto& weak) { return weak.expired(); });
    state_->listeners.push_back(std::move(listener));
}

void HeavyAdSdk::Initialize() {
    if (!IsPresent()) throw std::runtime_error("the heavy ad SDK is not part of this build");
    State* s = state_.get();
    s->ScheduleOrThrow(s->settings.latencySeconds, [s] {
        bool fails = s->settings.initializationFails;
        {
            std::lock_guard lock(s->mutex);
            // The key is checked when the task runs, not when Initialize is called: at latency
            // 0.3, a key set 0.1 seconds after the call still counts.
            fails = fails || !s->keySet;
            s->initialized = !fails;
        }
        if (fails)
            s->Emit([](HeavyAdListener& l) { l.OnSdkInitializationFailed("the mediation did not start"); });
        else
            s->Emit([](HeavyAdListener& l) { l.OnSdkInitialized(); });
    });
}

bool HeavyAdSdk::IsInitialized() const {
    std::lock_guard lock(state_->mutex);
    return state_->initialized;
}

// The stand-in mediates nothing, so its debugger has nothing to show.
void HeavyAdSdk::ShowMediationDebugger() {}

void HeavyAdSdk::Load(AdKind kind, const std::string& unit) {
    if (!IsPresent()) throw std::runtime_error("the heavy ad SDK is not part of this build");
    State* s = state_.get();
    s->ScheduleOrThrow(s->settings.latencySeconds, [s, kind, unit] {
        int error = 0;
        {
            std::lock_guard lock(s->mutex);
            if (!s->initialized)
                error = kErrorNotInitialized;
            else if (s->DrawFill())
                s->ready.emplace(kind, unit);
            else
                error = kErrorNoFill;
        }
        // Emit locks the mutex itself, so it must come after the block above has released it.
        if (error == 0)
            s->Emit([&](HeavyAdListener& l) { l.OnAdLoaded(kind, unit); });
        else
            s->Emit([&](HeavyAdListener& l) { l.OnAdLoadFailed(kind, unit, error); });
    });
}

bool HeavyAdSdk::IsReady(AdKind kind, const std::string& unit) const {
    std::lock_guard lock(state_->mutex);
    // Show removes the entry on the worker, so this can stay true for a moment after Show returns.
    return state_->ready.count({kind, unit}) > 0;
}

void HeavyAdSdk::Show(AdKind kind, const std::string& unit) {
    if (!IsPresent()) throw std::runtime_error("the heavy ad SDK is not part of this build");
    State* s = state_.get();
    s->ScheduleOrThrow(0.0f, [s, kind, unit] {
        AdShowRequest request;
        request.network = "heavy";
        request.kind = kind;
        request.seconds = s->settings.advertSeconds;
        bool ready = false;
        {
            std::lock_guard lock(s->mutex);
            ready = s->ready.erase({kind, unit}) > 0;
            request.creative = s->shows++;
        }
        if (!ready) {
            s->Emit([&](HeavyAdListener& l) { l.OnAdDisplayFailed(kind, unit, kErrorNotReady); });
            return;
        }
        const bool shown = Present(s->shared_from_this(), request, [s, kind, unit](AdCompletion c) {
            // A rewarded advert closed early, like an interstitial, ends with the hidden event
            // alone. Watched to the end, it sends reward then hidden, or hidden then reward when
            // rewardAfterHidden is set.
            const bool reward = kind == AdKind::Rewarded && c == AdCompletion::Watched;
            const auto rewardEvent = [&](HeavyAdListener& l) { l.OnRewardReceived(unit); };
            const auto hiddenEvent = [&](HeavyAdListener& l) { l.OnAdHidden(kind, unit); };
            if (reward && !s->settings.rewardAfterHidden) s->Emit(rewardEvent);
            s->Emit(hiddenEvent);
            if (reward && s->settings.rewardAfterHidden) s->Emit(rewardEvent);
        });
        if (!shown) s->Emit([&](HeavyAdListener& l) { l.OnAdDisplayFailed(kind, unit, kErrorNoPresenter); });
    });
}

}  // namespace dt
