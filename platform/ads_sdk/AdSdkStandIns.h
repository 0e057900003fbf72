#pragma once
// The two ad SDK stand-ins the game links instead of a phone's ad networks.
// They behave as such SDKs do: an initialization and every load complete on
// the SDK's own worker thread after `latencySeconds` of wall-clock time; a
// load finds an advert with probability `fillRate` (a seeded draw); a show
// asks the process's AdPresenter to draw the full-screen advert and reports
// how it ended; every event arrives on the worker thread.
//
// Limits: one worker thread each, at most AdSdkWorker::kMaxTasks calls
// waiting (more are refused with std::runtime_error "busy"). Destroying an
// SDK stops its worker; events not yet sent are dropped, and a presenter that
// finishes later reaches nothing.
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads_sdk/AdSdk.h"
#include "platform/ads_sdk/AdSdkWorker.h"

namespace dt {

class LiteAdSdk : public ILiteAdSdk {
public:
    explicit LiteAdSdk(const AdSdkSettings& settings);
    ~LiteAdSdk() override;

    // The network's own set-up of a placement (interstitial by default).
    void DeclarePlacement(const std::string& placement, AdKind kind);

    bool IsInitialized() const override;
    void Initialize(const std::string& gameId, bool testMode,
                    std::weak_ptr<LiteInitializationListener> listener) override;
    void Load(const std::string& placement, std::weak_ptr<LiteLoadListener> listener) override;
    void Show(const std::string& placement, std::weak_ptr<LiteShowListener> listener) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

class HeavyAdSdk : public IHeavyAdSdk {
public:
    explicit HeavyAdSdk(const AdSdkSettings& settings);
    ~HeavyAdSdk() override;

    bool IsPresent() const override;
    void SetSdkKey(const std::string& key) override;
    void AddListener(std::weak_ptr<HeavyAdListener> listener) override;
    void Initialize() override;
    bool IsInitialized() const override;
    void ShowMediationDebugger() override;
    void Load(AdKind kind, const std::string& unit) override;
    bool IsReady(AdKind kind, const std::string& unit) const override;
    void Show(AdKind kind, const std::string& unit) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace dt
