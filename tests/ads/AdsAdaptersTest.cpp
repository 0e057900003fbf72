/*
 * Drives the lite and heavy advert adapters against fake SDKs, in an engine whose frames each test
 * steps by hand. A test asks an adapter for something, lets the fake answer from outside the main
 * thread, then runs frames, because the adapter acts on an answer only in a later frame. The host
 * behind AdsDelayHost carries those steps and the timed waits, so it is booted before an adapter
 * starts. Most checks come in pairs, one just before a step or delay is due and one just after, so
 * both an early and a missing reaction fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdsData.h"
#include "ads/AdsDelayHost.h"
#include "ads/HeavyAdsAdapter.h"
#include "ads/LiteAdsAdapter.h"
#include "platform/engine/LogCapture.h"
#include "tests/ads/FakeAdSdks.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;
using drivetown::test::FakeHeavySdk;
using drivetown::test::FakeLiteSdk;
using drivetown::test::FromSdkThread;

namespace {

constexpr const char* kInter = "Interstitial_Android";
constexpr const char* kRew = "Rewarded_Android";

// The two unit ids are what the heavy adapter loads. The lite adapter loads the placements kInter
// and kRew instead, which are not set here.
AdsSettings AdapterSettings() {
    AdsSettings s;
    s.liteGameId = "game";
    s.interstitialID = "inter-unit";
    s.rewardedID = "rewarded-unit";
    return s;
}

class LiteAdsAdapterTest : public dt::test::EngineTest {
protected:
    // The host has to exist before the first Frames() call, since it runs the steps that the
    // adapter posts.
    void SetUp() override {
        EngineTest::SetUp();
        AdsDelayHost::Boot();
    }
    // Initialized, both placements asked to load.
    void Start() {
        adapter.Initialize();
        Frames(1);
        // The fake holds its listeners weakly, so lock() gives a usable pointer only while the
        // listener is alive; this check comes before the first use.
        ASSERT_FALSE(sdk->init.expired());
        FromSdkThread([&] { sdk->init.lock()->OnInitializationComplete(); });
        Frames(2);
        ASSERT_TRUE(adapter.IsInitialized());
        Frames(70);  // the first loads, a second after the start
        ASSERT_EQ(sdk->loads, (std::vector<std::string>{kInter, kRew}));
    }
    // Reports a load from the SDK's thread and runs the one frame the adapter needs to take it in.
    // Call it after Start(), when the load listener has been handed over.
    void Loaded(const std::string& placement) {
        FromSdkThread([&] { sdk->load.lock()->OnAdLoaded(placement); });
        Frames(1);
    }
    // Must stay declared before the adapter: members are built in declaration order, and the
    // adapter's initializer reads this pointer.
    std::shared_ptr<FakeLiteSdk> sdk = std::make_shared<FakeLiteSdk>();
    LiteAdsAdapter adapter{AdapterSettings(), sdk};
};

// The SDK's events change nothing on its own thread: the adapter's flags move
// only when the main thread runs the posted step.
TEST_F(LiteAdsAdapterTest, SdkEventsTakeEffectOnlyOnTheMainThread) {
    adapter.Initialize();
    Frames(1);
    FromSdkThread([&] { sdk->init.lock()->OnInitializationComplete(); });
    // No frame has run since the event, so a flag that is already up here would have been changed
    // on the SDK's thread.
    EXPECT_FALSE(adapter.IsInitialized());
    Frames(1);
    EXPECT_TRUE(adapter.IsInitialized());

    Frames(70);
    FromSdkThread([&] { sdk->load.lock()->OnAdLoaded(kRew); });
    EXPECT_FALSE(adapter.IsRewardedReady());
    Frames(1);
    EXPECT_TRUE(adapter.IsRewardedReady());
}

TEST_F(LiteAdsAdapterTest, FailedLoadsRetryAfterGrowingDelaysAndASuccessResetsThem) {
    Start();
    // Brackets the retry in quarter-second frames. For 8 seconds, one frame takes in the failure
    // and 8 / 0.25 - 2 = 30 more bring the clock to 7.75 s with no new load; three further frames
    // reach 8.5 s, by which time exactly one load must have been added. A quarter is exact in
    // binary, so the sums do not drift even over 120 seconds.
    const auto failAndExpectRetryAfter = [&](float seconds) {
        const std::size_t before = sdk->loads.size();
        FromSdkThread([&] { sdk->load.lock()->OnAdFailedToLoad(kInter, 3, "no fill"); });
        Frames(1, 0.25f);
        Frames(static_cast<int>(seconds / 0.25f) - 2, 0.25f);
        EXPECT_EQ(sdk->loads.size(), before) << seconds;
        Frames(3, 0.25f);
        ASSERT_EQ(sdk->loads.size(), before + 1) << seconds;
        EXPECT_EQ(sdk->loads.back(), kInter);
    };
    // The delay doubles from 8 to 64, then stops at 120 rather than 128. The second 120 shows that
    // it stays there.
    for (float delay : {8.0f, 16.0f, 32.0f, 64.0f, 120.0f, 120.0f}) failAndExpectRetryAfter(delay);
    Loaded(kInter);
    adapter.ShowInterstitial([](AdShowResult) {});
    FromSdkThread([&] { sdk->show.lock()->OnShowComplete(kInter, dt::LiteCompletionState::Completed); });
    // About 1.17 seconds, so that a load following the show is already counted when the lambda
    // takes its `before`. Otherwise it could be mistaken for an early retry.
    Frames(70, 1.0f / 60.0f);
    // Without the reset by the successful load, this failure would wait 120 seconds like the last
    // one.
    failAndExpectRetryAfter(8.0f);
}

TEST_F(LiteAdsAdapterTest, RewardOnlyForACompletedShowAndOneRequestAtATime) {
    Start();
    struct Case {
        dt::LiteCompletionState state;
        int rewards;
    };
    // The three states run on one adapter, so each round also shows that the end of the previous
    // show, rewarded or not, made room for a new request.
    for (const Case c :
         {Case{dt::LiteCompletionState::Skipped, 0}, Case{dt::LiteCompletionState::Completed, 1},
          Case{dt::LiteCompletionState::Unknown, 0}}) {
        Loaded(kRew);
        int rewards = 0;
        adapter.ShowRewarded([&] { ++rewards; });
        // Adding 100 instead of 1 makes a wrongly kept second callback visible: the total would be
        // 100 or 101, never the expected 0 or 1.
        adapter.ShowRewarded([&] { rewards += 100; });  // ignored: the first is pending
        EXPECT_EQ(sdk->shows.size(), 1u);
        FromSdkThread([&] { sdk->show.lock()->OnShowComplete(kRew, c.state); });
        EXPECT_EQ(rewards, 0);  // not on the SDK's thread
        Frames(1);
        EXPECT_EQ(rewards, c.rewards);
        EXPECT_FALSE(adapter.HasPendingReward());
        // Emptied so that the size check above counts this round's shows only.
        sdk->shows.clear();
    }

    // A skipped interstitial still reports shown and closed.
    Loaded(kInter);
    std::vector<AdShowResult> results;
    adapter.ShowInterstitial([&](AdShowResult r) { results.push_back(r); });
    FromSdkThread([&] { sdk->show.lock()->OnShowComplete(kInter, dt::LiteCompletionState::Skipped); });
    Frames(1);
    EXPECT_EQ(results, (std::vector<AdShowResult>{AdShowResult::ShownAndClosed}));
}

// A show whose end never arrives would keep the reward pending and refuse
// every later rewarded advert: it is dropped after a timeout.
TEST_F(LiteAdsAdapterTest, APendingRewardIsClearedAfterTheTimeout) {
    Start();
    Loaded(kRew);
    int rewards = 0;
    adapter.ShowRewarded([&] { ++rewards; });
    ASSERT_TRUE(adapter.HasPendingReward());
    dt::LogCapture log;
    // One-second frames stop two seconds short of the timeout, where the reward must still be
    // pending. The four frames after that end two seconds past it.
    Frames(static_cast<int>(LiteAdsAdapter::PENDING_REWARD_TIMEOUT) - 2, 1.0f);
    EXPECT_TRUE(adapter.HasPendingReward());
    Frames(4, 1.0f);
    EXPECT_FALSE(adapter.HasPendingReward());
    EXPECT_TRUE(log.Contains(dt::LogLevel::Warning,
                             "[Ads] A rewarded advert never reported its end; its reward is dropped"));
    EXPECT_EQ(sdk->loads.back(), kRew);  // loads again

    Loaded(kRew);
    adapter.ShowRewarded([&] { ++rewards; });
    // The second show reaching the SDK proves that the dropped reward no longer blocks requests.
    // The final count of 1 belongs to this show alone, as the first callback is never run.
    EXPECT_EQ(sdk->shows.size(), 2u);
    FromSdkThread([&] { sdk->show.lock()->OnShowComplete(kRew, dt::LiteCompletionState::Completed); });
    Frames(1);
    EXPECT_EQ(rewards, 1);
}

TEST_F(LiteAdsAdapterTest, ARefusedInitializationIsRetriedAfterGrowingDelays) {
    // Stays set for the whole test, so every retry is refused too and the delays keep growing.
    sdk->throwOnInitialize = true;
    dt::LogCapture log;
    adapter.Initialize();
    Frames(1);
    EXPECT_EQ(sdk->initializeCalls, 1);
    EXPECT_TRUE(log.Contains(dt::LogLevel::Error, "[Ads] The lite network refused to start: refused"));
    int calls = 1;
    // Doubles from 12 to 96, then stops at 180 rather than 192. For 12, eleven one-second frames
    // pass without a call, and exactly one call must come in the next two.
    for (float delay : {12.0f, 24.0f, 48.0f, 96.0f, 180.0f, 180.0f}) {
        Frames(static_cast<int>(delay) - 1, 1.0f);
        EXPECT_EQ(sdk->initializeCalls, calls) << delay;
        Frames(2, 1.0f);
        EXPECT_EQ(sdk->initializeCalls, ++calls) << delay;
    }
}

// Starts every test with a ready SDK and the first loads already requested. The adapter is built
// in SetUp(), once the engine and the host are running, not along with the fixture's members.
class HeavyAdsAdapterTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AdsDelayHost::Boot();
        adapter = std::make_unique<HeavyAdsAdapter>(AdapterSettings(), sdk);
        adapter->Initialize();
        // Raised before the event is sent, so the fake's own state and the news agree when the
        // adapter acts on it.
        sdk->initialized = true;
        sdk->Send([](dt::HeavyAdListener& l) { l.OnSdkInitialized(); });
        // Covers the frame that takes in the ready event and the wait of about a second before the
        // components begin to load.
        Frames(70);
    }
    std::shared_ptr<FakeHeavySdk> sdk = std::make_shared<FakeHeavySdk>();
    std::unique_ptr<HeavyAdsAdapter> adapter;
};

// The network may send the reward before or after "hidden": either way the
// reward is paid, once.
TEST_F(HeavyAdsAdapterTest, TheRewardIsPaidWhetherItComesBeforeOrAfterHidden) {
    for (const bool rewardFirst : {true, false}) {
        SCOPED_TRACE(rewardFirst);
        // Readiness is read from the fake at the moment of asking: the next check passes with no
        // event and no frame, unlike the lite adapter's flag, which waits for both.
        sdk->ready.emplace(dt::AdKind::Rewarded, "rewarded-unit");
        ASSERT_TRUE(adapter->IsRewardedReady());
        int rewards = 0;
        adapter->ShowRewarded([&] { ++rewards; });
        const auto reward = [](dt::HeavyAdListener& l) { l.OnRewardReceived("rewarded-unit"); };
        const auto hidden = [](dt::HeavyAdListener& l) {
            l.OnAdHidden(dt::AdKind::Rewarded, "rewarded-unit");
        };
        // In this order both events reach the adapter in the same frame. In the other order
        // "hidden" gets a frame of its own, so the adapter has already dealt with the closing when
        // the reward arrives.
        if (rewardFirst) sdk->Send(reward);
        sdk->Send(hidden);
        Frames(1);
        if (!rewardFirst) {
            EXPECT_EQ(rewards, 0);
            sdk->Send(reward);
            Frames(1);
        }
        sdk->Send(reward);  // a repeated event pays nothing more
        Frames(1);
        EXPECT_EQ(rewards, 1);
    }
}

TEST_F(HeavyAdsAdapterTest, HiddenWithoutARewardPaysNothingAndFreesTheNextShow) {
    sdk->ready.emplace(dt::AdKind::Rewarded, "rewarded-unit");
    int rewards = 0;
    adapter->ShowRewarded([&] { ++rewards; });
    sdk->Send([](dt::HeavyAdListener& l) { l.OnAdHidden(dt::AdKind::Rewarded, "rewarded-unit"); });
    // Runs two seconds past the time a late reward is waited for, so the reward sent next belongs
    // to no show and must pay nothing.
    Frames(static_cast<int>(HeavyRewardedAds::REWARD_AFTER_HIDDEN_WAIT) + 2, 1.0f);
    sdk->Send([](dt::HeavyAdListener& l) { l.OnRewardReceived("rewarded-unit"); });
    Frames(1);
    EXPECT_EQ(rewards, 0);

    sdk->ready.emplace(dt::AdKind::Rewarded, "rewarded-unit");
    adapter->ShowRewarded([&] { ++rewards; });
    // The second show gets through only if the unpaid request was let go when the wait ended.
    EXPECT_EQ(sdk->shows.size(), 2u);
}

// The debugger opens only in test mode, once the SDK is ready, and the two
// components start loading a second after that.
class HeavyAdsAdapterStartTest : public dt::test::EngineTest {};

// Uses a bare fixture because HeavyAdsAdapterTest has already finished the start in its SetUp(),
// and the steps checked here happen during it.
TEST_F(HeavyAdsAdapterStartTest, TheSdkReadyStepRunsOnceOnTheMainThread) {
    AdsDelayHost::Boot();
    for (const bool testing : {false, true}) {
        SCOPED_TRACE(testing);
        auto sdk = std::make_shared<FakeHeavySdk>();
        AdsSettings settings = AdapterSettings();
        settings.testingEnabled = testing;
        HeavyAdsAdapter adapter(settings, sdk);
        adapter.Initialize();
        // A repeated Initialize() must not reach the SDK again, hence the count of 1.
        adapter.Initialize();
        EXPECT_EQ(sdk->initializeCalls, 1);
        sdk->initialized = true;
        sdk->Send([](dt::HeavyAdListener& l) { l.OnSdkInitialized(); });
        // The doubled event must not double its effects: the debugger count and the exact list of
        // loads below would both show a second run.
        sdk->Send([](dt::HeavyAdListener& l) { l.OnSdkInitialized(); });
        EXPECT_EQ(sdk->debuggerShown, 0);  // nothing on the SDK's thread
        Frames(1, 0.5f);
        EXPECT_EQ(sdk->debuggerShown, testing ? 1 : 0);
        EXPECT_TRUE(sdk->loads.empty());
        // Three half-second frames, 1.5 seconds in all, carry the adapter past the one-second
        // wait. The frame before them ran the ready step itself, with nothing loaded yet.
        Frames(3, 0.5f);
        EXPECT_EQ(sdk->loads, (std::vector<std::string>{"inter-unit", "rewarded-unit"}));
    }
}

TEST_F(HeavyAdsAdapterTest, FailedRewardedLoadsRetryAfterTwoToSixtyFourSeconds) {
    ASSERT_FALSE(sdk->loads.empty());
    // Doubles from 2 up to 64 and stays there. For 2 seconds, 1 + 6 quarter-second frames end at
    // 1.75 s without a load, and three more reach 2.5 s with exactly one.
    for (float delay : {2.0f, 4.0f, 8.0f, 16.0f, 32.0f, 64.0f, 64.0f}) {
        const std::size_t before = sdk->loads.size();
        sdk->Send(
            [](dt::HeavyAdListener& l) { l.OnAdLoadFailed(dt::AdKind::Rewarded, "rewarded-unit", 204); });
        Frames(1, 0.25f);
        Frames(static_cast<int>(delay / 0.25f) - 2, 0.25f);
        EXPECT_EQ(sdk->loads.size(), before) << delay;
        Frames(3, 0.25f);
        EXPECT_EQ(sdk->loads.size(), before + 1) << delay;
    }
}

}  // namespace
