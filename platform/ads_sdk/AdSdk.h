#pragma once
// What the two ad SDK stand-ins share: their settings, the full-screen
// advert they ask the game to draw, and the interfaces the game's adapters
// talk to (so adapters can be tested over a scripted SDK).
//
// Threads: the SDKs answer from their own worker threads. Every listener
// call arrives on an SDK thread; a listener only records and hands the event
// on (the game posts it to its main thread). Listeners are held weakly: a
// listener that is gone is skipped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dt {

// One SDK's behaviour. Read from a JSON object (see README.md).
struct AdSdkSettings {
    bool present = true;               // the SDK is part of this build
    bool initializationFails = false;  // its start reports failure after the latency
    float latencySeconds = 0.3f;       // wall-clock time of an initialization, a load, a show's start
    float fillRate = 1.0f;             // share of loads that find an advert, 0..1
    float advertSeconds = 5.0f;        // length of an advert before it may be closed as watched
    std::uint64_t seed = 1;            // of the fill draw
    bool rewardAfterHidden = false;  // heavy: the reward event comes after "hidden", as some networks send it

    // The fields of the JSON object `text` over `base`; a malformed text or a
    // field of the wrong type is reported in `problem` (when given) and the
    // base value kept. Numbers out of range are clamped.
    static AdSdkSettings FromJson(std::string_view text, const AdSdkSettings& base,
                                  std::string* problem = nullptr);
};

// The two SDKs' settings: an object {"lite": {...}, "heavy": {...}}.
struct AdSdkConfig {
    AdSdkSettings lite;
    AdSdkSettings heavy;

    static AdSdkConfig FromJson(std::string_view text, const AdSdkConfig& base,
                                std::string* problem = nullptr);
};

// ---- the full-screen advert, drawn by the game

enum class AdKind : std::uint8_t { Interstitial, Rewarded };
enum class AdCompletion : std::uint8_t { Watched, ClosedEarly };

struct AdShowRequest {
    std::string network;  // which SDK shows it
    AdKind kind = AdKind::Interstitial;
    float seconds = 5.0f;        // the countdown before it counts as watched
    std::uint32_t creative = 0;  // which of the game's cards to show
};

// Called on an SDK thread; `done` may be called from any thread, once.
class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    virtual void Present(const AdShowRequest& request, std::function<void(AdCompletion)> done) = 0;
};

// The process's presenter (thread-safe); none: shows fail.
void SetAdPresenter(std::shared_ptr<AdPresenter> presenter);
std::shared_ptr<AdPresenter> CurrentAdPresenter();

// ---- the lite network

enum class LiteCompletionState : std::uint8_t { Skipped, Completed, Unknown };

class LiteInitializationListener {
public:
    virtual ~LiteInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(int error, const std::string& message) = 0;
};

class LiteLoadListener {
public:
    virtual ~LiteLoadListener() = default;
    virtual void OnAdLoaded(const std::string& placement) = 0;
    virtual void OnAdFailedToLoad(const std::string& placement, int error, const std::string& message) = 0;
};

class LiteShowListener {
public:
    virtual ~LiteShowListener() = default;
    virtual void OnShowStart(const std::string& placement) = 0;
    virtual void OnShowClick(const std::string& placement) = 0;
    virtual void OnShowComplete(const std::string& placement, LiteCompletionState state) = 0;
    virtual void OnShowFailure(const std::string& placement, int error, const std::string& message) = 0;
};

// Calls may throw std::runtime_error when the SDK refuses them outright
// (an empty game id, a busy SDK).
class ILiteAdSdk {
public:
    virtual ~ILiteAdSdk() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Initialize(const std::string& gameId, bool testMode,
                            std::weak_ptr<LiteInitializationListener> listener) = 0;
    virtual void Load(const std::string& placement, std::weak_ptr<LiteLoadListener> listener) = 0;
    virtual void Show(const std::string& placement, std::weak_ptr<LiteShowListener> listener) = 0;
};

// ---- the heavy mediation SDK

class HeavyAdListener {
public:
    virtual ~HeavyAdListener() = default;
    virtual void OnSdkInitialized() {}
    virtual void OnSdkInitializationFailed(const std::string& /*message*/) {}
    virtual void OnAdLoaded(AdKind, const std::string& /*unit*/) {}
    virtual void OnAdLoadFailed(AdKind, const std::string& /*unit*/, int /*error*/) {}
    virtual void OnAdHidden(AdKind, const std::string& /*unit*/) {}
    virtual void OnAdDisplayFailed(AdKind, const std::string& /*unit*/, int /*error*/) {}
    virtual void OnRewardReceived(const std::string& /*unit*/) {}
};

// Calls other than IsPresent may throw std::runtime_error when the SDK is not
// part of the build or is busy.
class IHeavyAdSdk {
public:
    virtual ~IHeavyAdSdk() = default;
    virtual bool IsPresent() const = 0;
    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void AddListener(std::weak_ptr<HeavyAdListener> listener) = 0;
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ShowMediationDebugger() = 0;
    virtual void Load(AdKind kind, const std::string& unit) = 0;
    virtual bool IsReady(AdKind kind, const std::string& unit) const = 0;
    virtual void Show(AdKind kind, const std::string& unit) = 0;
};

}  // namespace dt
