// The ad SDK stand-ins: their settings, their worker, and how they answer on
// it. Waits for events are bounded generously; nothing is timed.
#include "platform/ads_sdk/AdSdkStandIns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace dt;

namespace {

// Events as text, recorded from any thread, with the thread they came on.
class Recorder : public LiteInitializationListener,
                 public LiteLoadListener,
                 public LiteShowListener,
                 public HeavyAdListener {
public:
    // Each callback below ends here. The lock covers the list and the thread check, because
    // callbacks may come from an SDK's thread while the test reads. Once set, the thread flag
    // stays set, so one event on the test thread is enough to show up at the end.
    void Add(const std::string& event) {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        if (std::this_thread::get_id() == testThread_) onTestThread_ = true;
        changed_.notify_all();
    }
    // The events once there are `count` (at most ten seconds of waiting).
    std::vector<std::string> Wait(std::size_t count) {
        // The count runs from the recorder's creation and is never reset, so a test passes the
        // running total: 1 after its first event, 2 after its second. On a timeout the events so
        // far are returned as a copy, and the checks on that copy report what is missing.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
        return events_;
    }
    bool anyOnTestThread() {
        std::lock_guard lock(mutex_);
        return onTestThread_;
    }

    void OnInitializationComplete() override { Add("init"); }
    void OnInitializationFailed(int, const std::string& m) override { Add("init failed: " + m); }
    void OnAdLoaded(const std::string& p) override { Add("loaded " + p); }
    void OnAdFailedToLoad(const std::string& p, int, const std::string& m) override {
        Add("load failed " + p + ": " + m);
    }
    void OnShowStart(const std::string& p) override { Add("start " + p); }
    void OnShowClick(const std::string& p) override { Add("click " + p); }
    void OnShowComplete(const std::string& p, LiteCompletionState s) override {
        Add("complete " + p + (s == LiteCompletionState::Completed ? " completed" : " skipped"));
    }
    void OnShowFailure(const std::string& p, int, const std::string& m) override {
        Add("show failed " + p + ": " + m);
    }

    // The two OnAdLoaded overloads write the same text, so a recorder given to either SDK yields
    // "loaded" and the name. The kind and the error code are left out of the text and are not
    // checked through it.
    void OnSdkInitialized() override { Add("sdk ready"); }
    void OnSdkInitializationFailed(const std::string& m) override { Add("sdk failed: " + m); }
    void OnAdLoaded(AdKind, const std::string& u) override { Add("loaded " + u); }
    void OnAdLoadFailed(AdKind, const std::string& u, int) override { Add("load failed " + u); }
    void OnAdHidden(AdKind, const std::string& u) override { Add("hidden " + u); }
    void OnAdDisplayFailed(AdKind, const std::string& u, int) override { Add("display failed " + u); }
    void OnRewardReceived(const std::string& u) override { Add("reward " + u); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    // Taken when the recorder is constructed, so it must be made on the test's own thread, as the
    // fixture member and the loop in the heavy test both do.
    const std::thread::id testThread_ = std::this_thread::get_id();
    bool onTestThread_ = false;
};

// Ends every advert as told, from a thread of its own (as the game's main thread would).
class EndingPresenter : public AdPresenter {
public:
    explicit EndingPresenter(AdCompletion c) : completion(c) {}
    AdCompletion completion;
    std::vector<AdKind> kinds;
    // The kind is noted before the ending thread starts. A test that has waited for the advert's
    // last event can therefore read the kinds without a lock.
    void Present(const AdShowRequest& request, std::function<void(AdCompletion)> done) override {
        kinds.push_back(request.kind);
        // The callback and the outcome are copied into the detached thread, since it may still run
        // after this call has returned and the presenter is gone. Calling back from another thread
        // also shows that the SDK does not need its answer before Present returns.
        std::thread([done, c = completion] { done(c); }).detach();
    }
};

// With no latency, answers come as soon as the worker gets to them. A fill rate of 1 makes each
// load succeed and 0 makes each one fail, which takes chance out of the tests.
AdSdkSettings Fast(float fill = 1.0f) {
    AdSdkSettings s;
    s.latencySeconds = 0.0f;
    s.fillRate = fill;
    return s;
}

class AdSdkStandInsTest : public ::testing::Test {
protected:
    // The presenter is set for the whole process, not for one SDK. Left in place, it would reach
    // the next test, and the case where nothing can draw an advert would find one.
    void TearDown() override { SetAdPresenter(nullptr); }
    std::shared_ptr<Recorder> events = std::make_shared<Recorder>();
};

TEST(AdSdkSettingsTest, FieldsAreLaidOverTheBaseAndBadOnesReported) {
    struct Case {
        const char* text;
        float latency, fill;
        bool present;
        bool problem;
    };
    // 0.3 and 1.0 are what a default AdSdkConfig holds, so they show which fields were left alone.
    // In the third row the bad fill rate keeps 1.0 while the valid "present": false beside it
    // still applies: one bad field does not discard the rest. A number out of range is clamped
    // without a report, but a wrong type is reported, even 1 for a boolean.
    const Case cases[] = {
        {R"({"lite": {"latencySeconds": 2, "fillRate": 0.25}})", 2.0f, 0.25f, true, false},
        {R"({"lite": {"fillRate": 7, "latencySeconds": -1}})", 0.0f, 1.0f, true, false},  // clamped
        {R"({"lite": {"fillRate": "half", "present": false}})", 0.3f, 1.0f, false, true},
        {R"({"lite": {"present": 1}})", 0.3f, 1.0f, true, true},
        {R"({"lite": [1, 2]})", 0.3f, 1.0f, true, true},
        {R"(not json)", 0.3f, 1.0f, true, true},
        {R"({"heavy": {"fillRate": 0}})", 0.3f, 1.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        const AdSdkConfig config = AdSdkConfig::FromJson(c.text, AdSdkConfig{}, &problem);
        EXPECT_FLOAT_EQ(config.lite.latencySeconds, c.latency);
        EXPECT_FLOAT_EQ(config.lite.fillRate, c.fill);
        EXPECT_EQ(config.lite.present, c.present);
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
    }
    // The last row above only shows that the lite half is untouched, so the heavy half is read
    // here. This call also leaves out the problem argument, which is optional.
    const AdSdkConfig heavyOnly = AdSdkConfig::FromJson(R"({"heavy": {"fillRate": 0}})", AdSdkConfig{});
    EXPECT_FLOAT_EQ(heavyOnly.heavy.fillRate, 0.0f);
}

TEST(AdSdkWorkerTest, TasksRunByDueTimeTheQueueIsBoundedAndStopDropsTheRest) {
    AdSdkWorker worker;
    std::mutex mutex;
    std::condition_variable ran;
    std::vector<int> order;
    // Makes a task that appends its number. The number is captured by value, because the parameter
    // is gone by the time the worker runs the task; the list, mutex and condition are shared by
    // reference.
    const auto record = [&](int i) {
        return [&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            ran.notify_all();
        };
    };
    // Held back until all three are queued, so due times alone decide.
    std::mutex gate;
    std::unique_lock hold(gate);
    // This task occupies the worker until the gate opens. Without it, a pause of more than 20 ms
    // after the next line could let task 2 run before tasks 1 and 0 were even queued. They are
    // queued in reverse, so plain queue order would give 2, 1, 0.
    ASSERT_TRUE(worker.Schedule(0.0f, [&] { std::lock_guard wait(gate); }));
    ASSERT_TRUE(worker.Schedule(0.02f, record(2)));
    ASSERT_TRUE(worker.Schedule(0.01f, record(1)));
    ASSERT_TRUE(worker.Schedule(0.0f, record(0)));
    hold.unlock();
    {
        std::unique_lock lock(mutex);
        ran.wait_for(lock, std::chrono::seconds(10), [&] { return order.size() == 3; });
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

    // A task that throws is counted and the next one runs.
    ASSERT_TRUE(worker.Schedule(0.0f, [] { throw std::runtime_error("broken listener"); }));
    // Queued after the throwing task with the same delay, so once 3 has been recorded the failure
    // has been counted too and can be read without another wait.
    ASSERT_TRUE(worker.Schedule(0.0f, record(3)));
    {
        std::unique_lock lock(mutex);
        ran.wait_for(lock, std::chrono::seconds(10), [&] { return order.size() == 4; });
    }
    EXPECT_EQ(order.back(), 3);
    EXPECT_EQ(worker.failedTasks(), 1u);

    // Due in ten minutes, these tasks cannot run during the test and only fill the queue. The loop
    // ends at the first refusal, and the earlier tasks, having run, take up no places in the
    // count.
    int late = 0;
    std::size_t accepted = 0;
    while (worker.Schedule(600.0f, [&] { ++late; })) ++accepted;
    EXPECT_EQ(accepted, AdSdkWorker::kMaxTasks);
    worker.Stop();
    // Would be above zero if Stop ran the waiting tasks instead of dropping them.
    EXPECT_EQ(late, 0);
    EXPECT_FALSE(worker.Schedule(0.0f, [] {}));
}

// On the stepped clock nothing runs until the clock is advanced; then the due
// tasks of every worker run on the advancing thread, by due time, and a task
// scheduled meanwhile waits for the next advance.
TEST(AdSdkWorkerTest, OnTheSteppedClockTasksRunOnlyWhenTheClockReachesThem) {
    // Must come before the workers are made, since each takes the clock in force at its
    // construction. It is switched back once both exist, so that workers made by later tests run
    // on the ordinary clock.
    AdSdkWorker::UseSteppedClock(true);
    std::vector<std::string> order;
    {
        AdSdkWorker first;
        AdSdkWorker second;
        AdSdkWorker::UseSteppedClock(false);  // workers keep the clock they were made with
        const std::thread::id here = std::this_thread::get_id();
        // A task that runs on any other thread gets " elsewhere" added to its name, so the
        // comparisons of the order below also check the thread.
        const auto record = [&](const std::string& name) {
            return [&, name] {
                order.push_back(std::this_thread::get_id() == here ? name : name + " elsewhere");
            };
        };
        // Delays count from the stepped time at scheduling. From 100.0 the tasks fall due at 100.5
        // (b0.5), 101.0 (a1), 100.25 (a0.25) and 100.0 (the one that throws).
        AdSdkWorker::AdvanceSteppedClock(100.0);
        ASSERT_TRUE(second.Schedule(0.5f, record("b0.5")));
        ASSERT_TRUE(first.Schedule(1.0f, record("a1")));
        ASSERT_TRUE(first.Schedule(0.25f, [&, record] {
            order.push_back("a0.25");
            first.Schedule(0.0f, record("a-again"));
        }));
        ASSERT_TRUE(first.Schedule(0.0f, [] { throw std::runtime_error("broken listener"); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(order.empty());  // wall time passing runs nothing

        // Reaches 100.0, 100.25 and 100.5 but not 101.0, and puts the tasks of both workers into
        // one order. The throwing task comes first and does not hold up the others. "a-again" is
        // due at once but was scheduled during this advance, so it is not in the list yet.
        AdSdkWorker::AdvanceSteppedClock(100.6);
        EXPECT_EQ(order, (std::vector<std::string>{"a0.25", "b0.5"}));
        EXPECT_EQ(first.failedTasks(), 1u);
        // The earlier time is ignored, yet the call still counts as an advance and runs what is
        // already due: "a-again", but not a1, which needs 101.0.
        AdSdkWorker::AdvanceSteppedClock(50.0);  // the clock does not go back
        EXPECT_EQ(order.back(), "a-again");
        AdSdkWorker::AdvanceSteppedClock(101.0);
        EXPECT_EQ(order.back(), "a1");
        // Due at 106.0, so the advance to 200.0 below would run it if its worker still existed.
        ASSERT_TRUE(second.Schedule(5.0f, record("late")));
    }
    // The workers are gone: an advance reaches neither, and their waiting task is dropped.
    AdSdkWorker::AdvanceSteppedClock(200.0);
    // The four are a0.25, b0.5, a-again and a1; "late" would have been a fifth.
    EXPECT_EQ(order.size(), 4u);
}

TEST_F(AdSdkStandInsTest, TheLiteNetworkAnswersOnItsOwnThread) {
    auto presenter = std::make_shared<EndingPresenter>(AdCompletion::Watched);
    SetAdPresenter(presenter);
    LiteAdSdk sdk(Fast());
    sdk.DeclarePlacement("Rewarded", AdKind::Rewarded);
    // An empty game id is refused by a throw to the caller, not through the listener. The exact
    // total of six events at the end leaves no room for one from this call.
    EXPECT_THROW(sdk.Initialize("", false, events), std::runtime_error);
    sdk.Load("Rewarded", events);  // before the start
    EXPECT_EQ(events->Wait(1).back(), "load failed Rewarded: not initialized");
    sdk.Initialize("game", true, events);
    // The start finishes on the worker, so the test waits for "init" before asking whether the SDK
    // is initialized.
    events->Wait(2);
    EXPECT_TRUE(sdk.IsInitialized());
    sdk.Show("Rewarded", events);  // nothing loaded
    EXPECT_EQ(events->Wait(3).back(), "show failed Rewarded: no advert is loaded");
    sdk.Load("Rewarded", events);
    EXPECT_EQ(events->Wait(4).back(), "loaded Rewarded");
    sdk.Show("Rewarded", events);
    // A successful show brings two events, the start and the completion, which takes the total
    // from four to six.
    const std::vector<std::string> all = events->Wait(6);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[4], "start Rewarded");
    EXPECT_EQ(all[5], "complete Rewarded completed");
    EXPECT_EQ(presenter->kinds, (std::vector<AdKind>{AdKind::Rewarded}));
    EXPECT_FALSE(events->anyOnTestThread());
}

TEST_F(AdSdkStandInsTest, NoFillNoPresenterAndAnAdvertClosedEarly) {
    {
        // The scope ends this SDK before the next one starts. The recorder carries on, so the next
        // start is event 3, not 1.
        LiteAdSdk empty(Fast(0.0f));
        empty.Initialize("game", false, events);
        events->Wait(1);
        empty.Load("Interstitial", events);
        EXPECT_EQ(events->Wait(2).back(), "load failed Interstitial: no fill");
    }
    LiteAdSdk sdk(Fast());
    sdk.Initialize("game", false, events);
    events->Wait(3);
    sdk.Load("Interstitial", events);
    events->Wait(4);
    sdk.Show("Interstitial", events);  // nothing draws adverts
    EXPECT_EQ(events->Wait(5).back(), "show failed Interstitial: nothing can draw the advert");
    SetAdPresenter(std::make_shared<EndingPresenter>(AdCompletion::ClosedEarly));
    sdk.Load("Interstitial", events);
    events->Wait(6);
    sdk.Show("Interstitial", events);
    // Event 7 is the start and event 8 the completion. An advert closed early still completes,
    // with the state "skipped", and is not a failure.
    EXPECT_EQ(events->Wait(8).back(), "complete Interstitial skipped");
}

TEST_F(AdSdkStandInsTest, TheHeavySdkStartsFailsAndRewardsInEitherOrder) {
    AdSdkSettings absent = Fast();
    absent.present = false;
    HeavyAdSdk missing(absent);
    EXPECT_FALSE(missing.IsPresent());
    // An SDK that is not present throws to the caller, while one whose start fails, as below,
    // returns normally and tells its listeners later.
    EXPECT_THROW(missing.Initialize(), std::runtime_error);

    AdSdkSettings failing = Fast();
    failing.initializationFails = true;
    HeavyAdSdk broken(failing);
    broken.AddListener(events);
    broken.SetSdkKey("key");
    broken.Initialize();
    EXPECT_EQ(events->Wait(1).back(), "sdk failed: the mediation did not start");
    EXPECT_FALSE(broken.IsInitialized());

    SetAdPresenter(std::make_shared<EndingPresenter>(AdCompletion::Watched));
    for (const bool rewardAfterHidden : {false, true}) {
        SCOPED_TRACE(rewardAfterHidden);
        // A new recorder for each pass, so the counts start from 1 again and the first order's
        // events cannot satisfy the waits of the second.
        auto recorder = std::make_shared<Recorder>();
        AdSdkSettings s = Fast();
        s.rewardAfterHidden = rewardAfterHidden;
        HeavyAdSdk sdk(s);
        sdk.AddListener(recorder);
        sdk.SetSdkKey("key");
        sdk.Initialize();
        recorder->Wait(1);
        sdk.Load(AdKind::Rewarded, "unit");
        recorder->Wait(2);
        EXPECT_TRUE(sdk.IsReady(AdKind::Rewarded, "unit"));
        sdk.Show(AdKind::Rewarded, "unit");
        // The four are "sdk ready", "loaded unit", then the reward and the hiding in the order the
        // setting asks for.
        const std::vector<std::string> all = recorder->Wait(4);
        ASSERT_EQ(all.size(), 4u);
        EXPECT_EQ(all[2], rewardAfterHidden ? "hidden unit" : "reward unit");
        EXPECT_EQ(all[3], rewardAfterHidden ? "reward unit" : "hidden unit");
        // One show uses up the advert: the unit was ready before it and must be loaded again.
        EXPECT_FALSE(sdk.IsReady(AdKind::Rewarded, "unit"));
    }
}

}  // namespace
