#include "ads/AdsDelayHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;
using dt::test::EngineTest;

namespace {

class AdsDelayHostTest : public EngineTest {};

TEST_F(AdsDelayHostTest, OneHostSurvivesSceneChanges) {
    AdsDelayHost* host = AdsDelayHost::Boot();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(AdsDelayHost::Boot(), host);
    EXPECT_EQ(host->gameObject()->name(), "AdsDelayHost");
    engine.SetBuildList({{"Menu", [](dt::Scene&) {}}, {"City", [](dt::Scene&) {}}});
    engine.LoadScene(0);
    engine.LoadScene(1);
    Frames(1);
    EXPECT_EQ(AdsDelayHost::I(), host);

    dt::LogCapture log;
    dt::GameObject::Create("Another")->AddComponent<AdsDelayHost>();
    Frames(1);
    EXPECT_EQ(AdsDelayHost::I(), host);
    EXPECT_EQ(dt::GameObject::FindAll<AdsDelayHost>(true).size(), 1u);
    EXPECT_TRUE(
        log.Contains(dt::LogLevel::Warning, "[Ads] A second AdsDelayHost was created; it removes itself"));
}

TEST_F(AdsDelayHostTest, PostedActionsRunInTheNextFrameInOrderAndAFailureDoesNotStopTheRest) {
    std::vector<std::string> ran;
    AdsDelayHost::Post([&] { ran.push_back("before boot"); });
    AdsDelayHost::Post(nullptr);
    AdsDelayHost::Boot();
    AdsDelayHost::Post([&] {
        ran.push_back("first");
        AdsDelayHost::Post([&] { ran.push_back("posted by an action"); });
    });
    AdsDelayHost::Post([] { throw std::runtime_error("no fill"); });
    AdsDelayHost::Post([&] { ran.push_back("after the failure"); });
    EXPECT_TRUE(ran.empty());

    dt::LogCapture log;
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"before boot", "first", "after the failure"}));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Warning, "[Ads] A main-thread action failed: no fill"));
    Frames(1);
    EXPECT_EQ(ran.back(), "posted by an action");
}

TEST_F(AdsDelayHostTest, DelaysCountRealTimeEvenWhenTheGameIsPaused) {
    AdsDelayHost::Boot();
    dt::Time::SetTimeScale(0.0f);
    int late = 0, soon = 0;
    AdsDelayHost::InvokeLater(1.0f, [&] { ++late; });
    AdsDelayHost::InvokeLater(0.0f, [&] { ++soon; });
    AdsDelayHost::InvokeLater(std::numeric_limits<float>::quiet_NaN(), [&] { ++soon; });
    Frames(1, 0.25f);  // the host takes the steps and starts the waits
    EXPECT_EQ(soon, 0);
    Frames(1, 0.25f);
    EXPECT_EQ(soon, 2);
    Frames(2, 0.25f);
    EXPECT_EQ(late, 0);
    Frames(1, 0.25f);
    EXPECT_EQ(late, 1);
    Frames(8, 0.25f);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(soon, 2);
}

// An SDK's worker threads report while the main thread runs frames: every
// action runs on the main thread, each thread's in the order it posted them,
// and none is lost. `ran` is touched by the main thread only, so the
// sanitizers see any action that ran elsewhere.
TEST_F(AdsDelayHostTest, ActionsPostedFromWorkerThreadsAllRunOnTheMainThreadInOrder) {
    AdsDelayHost::Boot();
    constexpr int kWorkers = 2;
    constexpr int kPerWorker = 5000;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> ran(kWorkers);
    int offMain = 0;
    std::atomic<int> finished{0};
    std::atomic<int> framesRun{0};

    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kPerWorker; ++i) {
                const auto record = [&, w, i] {
                    if (std::this_thread::get_id() != mainThread) ++offMain;
                    ran[w].push_back(i);
                };
                // Every tenth goes through the delayed path.
                if (i % 10 == 9)
                    AdsDelayHost::InvokeLater(0.0f, record);
                else
                    AdsDelayHost::Post(record);
                // Now and then wait for the main thread's next frame, so posting
                // and running overlap.
                if (i % 500 == 499) {
                    const int seen = framesRun.load();
                    while (framesRun.load() == seen) std::this_thread::yield();
                }
            }
            ++finished;
        });
    }
    while (finished.load() < kWorkers) {
        Frames(1);
        ++framesRun;
    }
    for (auto& worker : workers) worker.join();
    Frames(3);  // what was posted during the last frame, and the one-frame waits

    EXPECT_EQ(offMain, 0);
    for (int w = 0; w < kWorkers; ++w) {
        SCOPED_TRACE(w);
        ASSERT_EQ(ran[w].size(), static_cast<std::size_t>(kPerWorker));
        // Direct posts keep their order; a delayed one runs a frame after the
        // posts taken with it, so each kind is checked on its own: all there,
        // once each, in the order posted.
        std::vector<int> direct, delayed, expectDirect, expectDelayed;
        for (int i : ran[w]) (i % 10 == 9 ? delayed : direct).push_back(i);
        for (int i = 0; i < kPerWorker; ++i) (i % 10 == 9 ? expectDelayed : expectDirect).push_back(i);
        EXPECT_EQ(direct, expectDirect);
        EXPECT_EQ(delayed, expectDelayed);
    }
}

}  // namespace
