#pragma once
// Scripted ad SDKs: they record what the adapters ask and let a test send
// the SDK's events, from a thread of the test's choice.
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ads_sdk/AdSdk.h"

namespace drivetown::test {

// Runs `event` on a thread of its own and waits for it: the SDK's thread.
template <typename Event>
void FromSdkThread(Event event) {
    std::thread(std::move(event)).join();
}

class FakeLiteSdk : public dt::ILiteAdSdk {
public:
    bool initialized = false;
    bool throwOnInitialize = false;
    std::vector<std::string> loads, shows;
    int initializeCalls = 0;
    std::weak_ptr<dt::LiteInitializationListener> init;
    std::weak_ptr<dt::LiteLoadListener> load;
    std::weak_ptr<dt::LiteShowListener> show;

    bool IsInitialized() const override { return initialized; }
    void Initialize(const std::string&, bool, std::weak_ptr<dt::LiteInitializationListener> l) override {
        ++initializeCalls;
        if (throwOnInitialize) throw std::runtime_error("refused");
        init = std::move(l);
    }
    void Load(const std::string& placement, std::weak_ptr<dt::LiteLoadListener> l) override {
        loads.push_back(placement);
        load = std::move(l);
    }
    void Show(const std::string& placement, std::weak_ptr<dt::LiteShowListener> l) override {
        shows.push_back(placement);
        show = std::move(l);
    }
};

class FakeHeavySdk : public dt::IHeavyAdSdk {
public:
    bool present = true;
    bool initialized = false;
    int initializeCalls = 0;
    int debuggerShown = 0;
    std::set<std::pair<dt::AdKind, std::string>> ready;
    std::vector<std::string> loads, shows;
    std::vector<std::weak_ptr<dt::HeavyAdListener>> listeners;

    bool IsPresent() const override { return present; }
    void SetSdkKey(const std::string&) override {}
    void AddListener(std::weak_ptr<dt::HeavyAdListener> l) override { listeners.push_back(std::move(l)); }
    void Initialize() override { ++initializeCalls; }
    bool IsInitialized() const override { return initialized; }
    void ShowMediationDebugger() override { ++debuggerShown; }
    void Load(dt::AdKind, const std::string& unit) override { loads.push_back(unit); }
    bool IsReady(dt::AdKind kind, const std::string& unit) const override {
        return ready.count({kind, unit}) > 0;
    }
    void Show(dt::AdKind kind, const std::string& unit) override {
        ready.erase({kind, unit});
        shows.push_back(unit);
    }
    // Sends an event to every listener from the SDK's thread.
    template <typename Event>
    void Send(Event event) {
        FromSdkThread([this, event] {
            for (auto& weak : listeners)
                if (auto l = weak.lock()) event(*l);
        });
    }
};

}  // namespace drivetown::test
