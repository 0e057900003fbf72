#include "ads/AdsManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdsData.h"
#include "ads/AdsDelayHost.h"
#include "ads/FullScreenAdvert.h"
#include "ads/HeavyAdsAdapter.h"
#include "ads/LiteAdsAdapter.h"
#include "platform/ads_sdk/AdSdkStandIns.h"
#include "platform/device/DeviceProfile.h"
#include "platform/engine/Application.h"
#include "platform/engine/LogCapture.h"
#include "tests/ads/FakeAdSdks.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;
using drivetown::test::FakeHeavySdk;
using drivetown::test::FakeLiteSdk;
using drivetown::test::FromSdkThread;

namespace {

// A phone the stack choice gives the heavy stack.
dt::DeviceProfile BigPhone() {
    dt::DeviceProfile phone;
    phone.build.model = "Big 8";
    // Well above the 3500 MB limit and, with the ABI below, 64-bit. Clearing the ABI list is
    // enough to turn this into a phone for the lite stack.
    phone.totalMemoryMb = 8000;
    phone.supported64BitAbis = {"arm64-v8a"};
    return phone;
}

// The delay is the pause between interstitials in seconds. A test passes 0 when it wants to show
// them back to back.
AdsSettings ManagerSettings(float delay = 30.0f) {
    AdsSettings s;
    s.liteGameId = "game";
    s.heavySdkKey = "key";
    s.interstitialID = "inter-unit";
    s.rewardedID = "rewarded-unit";
    s.delayBetweenAds = delay;
    return s;
}

class AdsManagerTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dt::DeviceProfile::SetCurrent(BigPhone());
        SetLoadedAdsSettings(ManagerSettings());
        // The factories capture the fixture and read its members when they are called. A test can
        // therefore assign new fakes, and the next manager picks them up without another
        // SetSdkFactory().
        AdsManager::SetSdkFactory({[this] { return lite; }, [this] { return heavy; }});
    }
    // The frame after creation lets the first posted steps run, which the tests rely on before
    // they send events to a fake.
    AdsManager* Start() {
        AdsManager* manager = AdsManager::CreateManager();
        Frames(1);
        return manager;
    }
    // The lite stack up, with an interstitial loaded.
    void LiteReady() {
        // Works only after Start() has put the manager on the lite stack, because until then the
        // fake has no listener to lock. The 70 frames cover the second before the first loads, so
        // the load event answers a real request.
        FromSdkThread([&] { lite->init.lock()->OnInitializationComplete(); });
        Frames(70);
        FromSdkThread([&] { lite->load.lock()->OnAdLoaded("Interstitial_Android"); });
        Frames(1);
    }
    std::shared_ptr<FakeLiteSdk> lite = std::make_shared<FakeLiteSdk>();
    std::shared_ptr<FakeHeavySdk> heavy = std::make_shared<FakeHeavySdk>();
};

// A heavy stack that cannot start falls back to the lite one, whether the
// start throws or the SDK reports the failure after starting.
TEST_F(AdsManagerTest, AHeavyStackThatCannotStartFallsBackToLite) {
    for (const bool throws : {true, false}) {
        SCOPED_TRACE(throws);
        // An absent SDK makes the start itself throw; a present one starts, and its failure is
        // sent by hand further down.
        heavy->present = !throws;
        std::vector<std::string> resolved;
        // Added before Start() so that the first decision is heard as well. It writes to a local
        // vector, so it has to be removed before the round ends.
        AdsManager::OnVariantResolved().AddListener([&](AdsVariant v, const std::string& reason) {
            resolved.push_back(std::string(ToString(v)) + " " + reason);
        });
        dt::LogCapture log;
        AdsManager* manager = Start();
        if (!throws) {
            // The failure has not been reported yet, so at this point the heavy stack counts as
            // chosen.
            EXPECT_EQ(manager->CurrentVariant, AdsVariant::Heavy);
            heavy->Send([](dt::HeavyAdListener& l) { l.OnSdkInitializationFailed("no network"); });
            Frames(1);
        }
        EXPECT_EQ(manager->CurrentVariant, AdsVariant::Lite);
        EXPECT_EQ(manager->CurrentVariantReason, "fallback (Drivetown Mediation unavailable)");
        EXPECT_NE(dynamic_cast<LiteAdsAdapter*>(manager->adapter()), nullptr);
        EXPECT_EQ(resolved.back(), "Lite fallback (Drivetown Mediation unavailable)");
        // Destruction is not immediate: right after the switch the heavy component may still be
        // found, but only marked as going. One frame later it must be gone.
        EXPECT_TRUE(
            dt::GameObject::FindAll<HeavyInterstitialAds>(true).empty() ||
            dt::GameObject::FindAll<HeavyInterstitialAds>(true).front()->gameObject()->isDestroying());
        Frames(1);
        EXPECT_EQ(lite->initializeCalls, 1);
        EXPECT_TRUE(dt::GameObject::FindAll<HeavyInterstitialAds>(true).empty());
        // The old manager has to be gone before the next round creates its own.
        dt::GameObject::Destroy(manager->gameObject());
        Frames(1);
        AdsManager::OnVariantResolved().RemoveAllListeners();
        // New fakes start their counters at zero, so the check for a single initialize call holds
        // in the second round too.
        lite = std::make_shared<FakeLiteSdk>();
        heavy = std::make_shared<FakeHeavySdk>();
    }
}

TEST_F(AdsManagerTest, InterstitialsWaitOutThePauseAndOnlyAShownOneStartsItAgain) {
    dt::DeviceProfile phone = BigPhone();
    phone.supported64BitAbis.clear();  // 32-bit: the lite stack
    dt::DeviceProfile::SetCurrent(phone);
    AdsManager* manager = Start();
    LiteReady();
    std::vector<AdShowResult> results;
    manager->onInterstitialResult.AddListener([&](AdShowResult r) { results.push_back(r); });

    dt::LogCapture log;
    // The first pause begins with the manager, not with the first advert. A logged 28.x means that
    // between one and two of the 30 seconds went by during the start and the load.
    manager->ShowInterstitial();  // inside the first pause
    EXPECT_TRUE(lite->shows.empty());
    EXPECT_TRUE(std::any_of(log.Lines().begin(), log.Lines().end(), [](const auto& line) {
        return line.text.starts_with("[AdsManager] cooldown 28.") && line.text.ends_with(" sec");
    }));
    Frames(30, 1.0f);  // the pause counts real time
    manager->ShowInterstitial();
    ASSERT_EQ(lite->shows.size(), 1u);
    FromSdkThread([&] {
        lite->show.lock()->OnShowComplete("Interstitial_Android", dt::LiteCompletionState::Completed);
    });
    Frames(1);
    EXPECT_EQ(results, (std::vector<AdShowResult>{AdShowResult::ShownAndClosed}));
    // The pause starts over when the advert has closed. The tolerance leaves room for the frame
    // that delivered the result.
    EXPECT_NEAR(manager->_interstitialCooldown, 30.0f, 0.1f);

    // Not ready: reported, and the next request may try at once.
    Frames(31, 1.0f);
    // The pause is over, but no new load has been reported since the show, so the manager answers
    // at once, without a frame in between.
    manager->ShowInterstitial();
    EXPECT_EQ(results.back(), AdShowResult::InterstitialNotReady);
    // Had a failed attempt started the pause, the player's next request would be held back for 30
    // seconds with nothing shown.
    EXPECT_EQ(manager->_interstitialCooldown, 0.0f);

    // The switch off, then low memory: nothing reaches the SDK.
    SetAdsEnabled(false);
    manager->ShowInterstitial();
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "[AdsManager] Ads disabled"));
    SetAdsEnabled(true);
    // A rewarded advert is made ready first, so that the later change to false can only come from
    // the low-memory warning.
    FromSdkThread([&] { lite->load.lock()->OnAdLoaded("Rewarded_Android"); });
    Frames(1);
    EXPECT_TRUE(manager->HasAdsReward());
    dt::Application::ReportLowMemory();  // the system's warning
    EXPECT_TRUE(log.Contains(dt::LogLevel::Warning, "[LowMemory] Warning received"));
    EXPECT_FALSE(manager->HasAdsReward());
    manager->ShowAdsReward([] {});
    manager->ShowInterstitial();
    // Still the single show from the start of the test: the not-ready request, the one with the
    // switch off and the two after the warning all stopped before the SDK.
    EXPECT_EQ(lite->shows.size(), 1u);
}

// The real stand-ins on their worker threads while the main thread runs
// frames: every reward and result arrives on the main thread, and the
// adapters' flags are written there only (the sanitizer builds watch it).
TEST_F(AdsManagerTest, StandInSdkEventsFromWorkerThreadsReachTheGameOnTheMainThread) {
    struct Run {
        AdsForceMode mode;
        bool rewardAfterHidden;
        bool heavyStartFails;  // the heavy SDK reports it from its thread: the run goes on lite
    };
    // Covers the lite stack, the heavy stack with its reward arriving after "hidden", and a forced
    // heavy stack that fails and carries on as lite.
    for (const Run run :
         {Run{AdsForceMode::ForceLite, false, false}, Run{AdsForceMode::ForceHeavy, true, false},
          Run{AdsForceMode::ForceHeavy, false, true}}) {
        SCOPED_TRACE(static_cast<int>(run.mode));
        AdsSettings s = ManagerSettings(0.0f);
        s.forceMode = run.mode;
        SetLoadedAdsSettings(s);
        // No latency and no advert length, so the run spends its time on passing events between
        // threads and not on waiting.
        dt::AdSdkSettings fast;
        fast.latencySeconds = 0.0f;
        fast.advertSeconds = 0.0f;
        fast.rewardAfterHidden = run.rewardAfterHidden;
        AdsManager::SetSdkFactory({[fast, s] {
                                       auto sdk = std::make_shared<dt::LiteAdSdk>(fast);
                                       sdk->DeclarePlacement(s.liteRewardedId, dt::AdKind::Rewarded);
                                       return std::shared_ptr<dt::ILiteAdSdk>(sdk);
                                   },
                                   [fast, run] {
                                       dt::AdSdkSettings heavy = fast;
                                       heavy.initializationFails = run.heavyStartFails;
                                       return std::make_shared<dt::HeavyAdSdk>(heavy);
                                   }});
        dt::GameObject* canvas = dt::GameObject::Create("Advert");
        auto* advert = canvas->AddComponent<FullScreenAdvert>();
        AdsManager* manager = Start();

        const std::thread::id mainThread = std::this_thread::get_id();
        // Plain integers on purpose: they are correct only while the main thread alone touches
        // them, so a callback on a worker is also a data race the sanitizers can report.
        int rewards = 0, offMain = 0, shown = 0;
        manager->onInterstitialResult.AddListener([&](AdShowResult r) {
            if (std::this_thread::get_id() != mainThread) ++offMain;
            if (r == AdShowResult::ShownAndClosed) ++shown;
        });
        // Frames until `done`, letting the workers' wall-clock time pass.
        const auto frameUntil = [&](auto done) {
            for (int i = 0; i < 5000 && !done(); ++i) {
                Frames(1, 0.1f);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return done();
        };
        for (int round = 0; round < 3; ++round) {
            // Each step waits for the one before it: ready, showing, closed, paid. Asking sooner
            // would be refused, and the missing callback would then run the wait into its limit.
            ASSERT_TRUE(frameUntil([&] { return manager->HasAdsReward(); })) << round;
            manager->ShowAdsReward([&] {
                if (std::this_thread::get_id() != mainThread) ++offMain;
                ++rewards;
            });
            ASSERT_TRUE(frameUntil([&] { return advert->showing(); }));
            advert->Close();
            // The total has to be exactly round + 1 when it is read, so a reward paid twice makes
            // a later wait fail.
            ASSERT_TRUE(frameUntil([&] { return rewards == round + 1; }));

            ASSERT_TRUE(frameUntil([&] { return manager->adapter()->IsInterstitialReady(); }));
            manager->ShowInterstitial();
            ASSERT_TRUE(frameUntil([&] { return advert->showing(); }));
            advert->Close();
            ASSERT_TRUE(frameUntil([&] { return shown == round + 1; }));
        }
        EXPECT_EQ(offMain, 0);
        // In the third run the mode is still ForceHeavy, yet lite is expected: the fallback
        // applies to a forced stack as well.
        EXPECT_EQ(manager->CurrentVariant, run.mode == AdsForceMode::ForceHeavy && !run.heavyStartFails
                                               ? AdsVariant::Heavy
                                               : AdsVariant::Lite);
        // The listeners and reward callbacks refer to this round's locals, so the manager is
        // destroyed and a frame is run while those still exist.
        dt::GameObject::Destroy(manager->gameObject());
        dt::GameObject::Destroy(canvas);
        Frames(1);
    }
}

}  // namespace
