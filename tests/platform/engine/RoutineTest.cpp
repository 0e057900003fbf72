// Routines: each kind of wait, where in the frame it wakes, stopping with the
// owner, handles, nested routines.
#include <memory>
#include <stdexcept>

#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {
namespace {

// Runs the routines the tests give it; records its frame calls so that wake-ups can be placed.
struct Host : Component {
    void OnFrame() override { Calls().push_back("host.frame"); }
    void OnLateFrame() override { Calls().push_back("host.late"); }
};

// Sets a flag when destroyed: shows that a stopped routine's frame was destroyed.
struct Sentinel {
    // Points at a flag in the test. The flag must outlive the coroutine frame, because the
    // destructor writes through this pointer.
    bool* destroyed;
    ~Sentinel() { *destroyed = true; }
};

// A coroutine whose parameters are all taken by value, so its frame holds its own copies; a
// reference to the caller's temporary lambda would dangle after the first co_await. wait is called
// anew in each round to get a fresh wait. With times 2 it suspends, logs, suspends, logs and
// finishes.
Routine Waits(std::string name, int times, auto wait) {
    for (int i = 0; i < times; ++i) {
        co_await wait();
        Calls().push_back(name);
    }
}

// Gives each test one object with a Host that has already been through a frame, so the recorded
// strings hold only what happens after the test begins.
class RoutineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        object = GameObject::Create("Host");
        host = object->AddComponent<Host>();
        // Get the start-up frame over with and drop its strings; otherwise they would lead every
        // expected list below.
        Frames(1);
        Take();
    }
    GameObject* object = nullptr;
    Host* host = nullptr;
};

TEST_F(RoutineTest, NextFrameWakesAfterFrameCallsBeforeLateFrame) {
    // The second wait begins inside the first wake-up. One "woke" per frame shows that it is not
    // served again in the same frame.
    host->StartRoutine(Waits("woke", 2, [] { return NextFrame(); }));
    Frames(2, 0.01f);
    EXPECT_EQ(Take(), (Strings{"host.frame", "woke", "host.late", "host.frame", "woke", "host.late"}));
}

TEST_F(RoutineTest, EndOfFrameWakesAfterRendering) {
    RecordingSystem system;
    engine.AddSystem(&system);
    host->StartRoutine(Waits("woke", 1, [] { return EndOfFrame(); }));
    Frames(1, 0.01f);
    EXPECT_EQ(Take(),
              (Strings{"system.step", "host.frame", "host.late", "system.render", "woke", "system.end"}));
    // The engine was given a pointer to a local, so it has to be taken out before the local goes
    // out of scope.
    engine.RemoveSystem(&system);
}

TEST_F(RoutineTest, NextFixedStepWakesAfterThePhysicsHook) {
    RecordingSystem system;
    engine.AddSystem(&system);
    // A frame of 0.04 s holds two steps of 0.02 s, both before the frame call. The second wait
    // begins during the first step and wakes in the second, so both wake-ups fall within one
    // frame.
    host->StartRoutine(Waits("woke", 2, [] { return NextFixedStep(); }));
    Frames(1, 0.04f);  // two steps
    EXPECT_EQ(Take(), (Strings{"system.step", "woke", "system.step", "woke", "host.frame", "host.late",
                               "system.render", "system.end"}));
    engine.RemoveSystem(&system);
}

// Four frames of 0.1 s reach 0.4 s, short of the 0.45 s asked for; the fifth reaches 0.5 s and
// wakes the routine. A time halfway between two frames keeps float rounding from deciding the
// result.
TEST_F(RoutineTest, WaitSecondsWakesInTheFrameThatReachesTheTime) {
    int wakes = 0;
    // The counter comes in as a parameter because parameters are copied into the coroutine frame.
    // Captures stay in the lambda object and are valid only as long as that object lives.
    auto counter = [](int* n) -> Routine {
        co_await WaitSeconds(0.45f);
        ++*n;
        co_await WaitSeconds(0.0f);  // zero still waits for the next frame
        ++*n;
    };
    host->StartRoutine(counter(&wakes));
    Frames(4, 0.1f);
    EXPECT_EQ(wakes, 0);
    Frames(1, 0.1f);
    EXPECT_EQ(wakes, 1);
    Frames(1, 0.1f);
    EXPECT_EQ(wakes, 2);
}

TEST_F(RoutineTest, TimeScaleHoldsGameTimeWaitsButNotRealTimeWaits) {
    host->StartRoutine(Waits("game", 1, [] { return WaitSeconds(0.15f); }));
    host->StartRoutine(Waits("real", 1, [] { return WaitRealSeconds(0.15f); }));
    Time::SetTimeScale(0.0f);
    // Three frames are 0.3 s of real time, past the 0.15 s wait, while game time stands still at
    // scale 0.
    Frames(3, 0.1f);
    Strings calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "real"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "game"), 0);
    // One frame of 0.1 s at scale 2 adds 0.2 s of game time, enough for the 0.15 s wait that has
    // made no progress so far.
    Time::SetTimeScale(2.0f);
    Frames(1, 0.1f);
    calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "game"), 1);
}

TEST_F(RoutineTest, RoutineRunsAtOnceUpToItsFirstWait) {
    auto immediate = []() -> Routine {
        Calls().push_back("before");
        co_await NextFrame();
        Calls().push_back("after");
    };
    RoutineHandle handle = host->StartRoutine(immediate());
    // No frame has run yet, so "before" can only have been logged inside StartRoutine.
    EXPECT_EQ(Take(), (Strings{"before"}));
    EXPECT_TRUE(handle.IsRunning());
    Frames(1, 0.01f);
    EXPECT_EQ(Take(), (Strings{"host.frame", "after", "host.late"}));
    EXPECT_FALSE(handle.IsRunning());
}

// Every way of losing the owner stops the routine and destroys its frame.
TEST_F(RoutineTest, RoutinesStopWithTheirOwner) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. Each row uses the
        // argument it needs and ignores the other.
        void (*lose)(GameObject* object, Host* host);
    };
    const Case cases[] = {
        {"disabled", [](GameObject*, Host* h) { h->SetEnabled(false); }},
        {"deactivated", [](GameObject* o, Host*) { o->SetActive(false); }},
        {"parent deactivated",
         [](GameObject* o, Host*) { o->transform()->parent()->gameObject()->SetActive(false); }},
        {"destroyed", [](GameObject* o, Host*) { GameObject::Destroy(o); }},
        {"component removed", [](GameObject* o, Host* h) { o->RemoveComponent(h); }},
        {"stopped", [](GameObject*, Host* h) { h->StopAllRoutines(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case builds its own tree, because the step under test leaves the owner disabled,
        // inactive or gone. The parent is there for the row that deactivates it.
        GameObject* parent = GameObject::Create("Parent");
        GameObject* o = GameObject::Create("Owner", parent->transform());
        Host* h = o->AddComponent<Host>();
        bool destroyed = false;
        auto guarded = [](bool* flag) -> Routine {
            // Lives in the coroutine frame. The loop below has no exit, so the destructor runs
            // only when the suspended frame is destroyed from outside.
            Sentinel sentinel{flag};
            for (;;) {
                co_await NextFrame();
                Calls().push_back("tick");
            }
        };
        RoutineHandle handle = h->StartRoutine(guarded(&destroyed));
        // Lets the routine pass its first wait, so that it is stopped in the middle of its loop
        // rather than before it.
        Frames(1);
        Take();
        c.lose(o, h);
        // Two frames give a destroy at the frame end time to take effect. A routine that survived
        // would tick twice, over the limit of one below.
        Frames(2);
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_TRUE(destroyed);
        const Strings calls = Take();
        EXPECT_LE(std::count(calls.begin(), calls.end(), "tick"),
                  1);  // a frame-end destroy lets one more through
        // Destroys the parent and not o, which the "destroyed" case has already got rid of. The
        // frame after it lets this destroy take effect before the next case.
        GameObject::Destroy(parent);
        Frames(1);
    }
}

TEST_F(RoutineTest, StopOneRoutineKeepsTheOthers) {
    RoutineHandle a = host->StartRoutine(Waits("a", 3, [] { return NextFrame(); }));
    RoutineHandle b = host->StartRoutine(Waits("b", 3, [] { return NextFrame(); }));
    // Copied before the stop and checked after it: a handle has to report the state of the
    // routine, not a state saved when the handle was made.
    RoutineHandle copy = a;
    host->StopRoutine(a);
    EXPECT_FALSE(copy.IsRunning());
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    Frames(3, 0.01f);
    const Strings calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "b"), 3);
    EXPECT_FALSE(b.IsRunning());
}

TEST_F(RoutineTest, NestedRoutineRunsInsideItsCallerAndStopsWithIt) {
    bool childDestroyed = false;
    auto child = [](bool* flag) -> Routine {
        Sentinel sentinel{flag};
        Calls().push_back("child begins");
        co_await NextFrame();
        co_await NextFrame();
        Calls().push_back("child ends");
    };
    // Captures child by reference, and the capture stays in the lambda object. Both lambdas are
    // locals of the test, so they outlive the routine that uses them.
    auto parent = [&](bool* flag) -> Routine {
        Calls().push_back("parent begins");
        // Awaiting a Routine runs its body at once up to its first wait, and the caller resumes in
        // the same wake-up in which the child ends. So the second frame logs "child ends", "parent
        // resumes" and "child begins" in one go.
        co_await child(flag);
        Calls().push_back("parent resumes");
        co_await child(flag);
        Calls().push_back("never");
    };
    RoutineHandle handle = host->StartRoutine(parent(&childDestroyed));
    EXPECT_EQ(Take(), (Strings{"parent begins", "child begins"}));
    Frames(2, 0.01f);
    EXPECT_EQ(Take(), (Strings{"host.frame", "host.late", "host.frame", "child ends", "parent resumes",
                               "child begins", "host.late"}));
    EXPECT_TRUE(childDestroyed);  // the first child's frame is gone
    // The first child has already set the flag. The second one is now suspended in its first wait,
    // and stopping the parent's handle must destroy it too, without waiting for a frame.
    childDestroyed = false;
    host->StopRoutine(handle);
    EXPECT_TRUE(childDestroyed);
    Frames(3, 0.01f);
    const Strings calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "never"), 0);
}

// A routine that deactivates its own object is stopped at its next wait.
struct SelfDisabler : Component {
    void OnStart() override {
        // The object is passed as a parameter because this lambda is a temporary that is gone when
        // the statement ends; a captured this would be read from a dead object after the wait.
        StartRoutine([](GameObject* o) -> Routine {
            co_await WaitSeconds(0.05f);
            // The routine is running while its owner goes inactive, so its frame must stay alive
            // through this call: the next line still has to log.
            o->SetActive(false);
            Calls().push_back("deactivated");
            co_await NextFrame();
            Calls().push_back("never");
        }(gameObject()));
    }
};

TEST_F(RoutineTest, RoutineMayStopItsOwnOwner) {
    GameObject* timer = GameObject::Create("Timer");
    timer->AddComponent<SelfDisabler>();
    // Ten frames make 0.2 s, well past the 0.05 s wait, and leave several frames in which a
    // routine that was not stopped would log "never".
    Frames(10, 0.02f);
    const Strings calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "deactivated"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "never"), 0);
    EXPECT_FALSE(timer->activeSelf());
}

TEST_F(RoutineTest, StartingOnAnInactiveComponentIsRefused) {
    LogCapture log;
    host->SetEnabled(false);
    // A refused start still gives back a handle that can be asked; it reports that nothing is
    // running.
    RoutineHandle handle = host->StartRoutine(Waits("x", 1, [] { return NextFrame(); }));
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(log.Contains(
        LogLevel::Warning, "Routine not started: a component of 'Host' is not enabled on an active object"));
}

TEST_F(RoutineTest, ExceptionStopsTheRoutineAndIsLogged) {
    LogCapture log;
    auto thrower = []() -> Routine {
        co_await NextFrame();
        // Thrown after a wait, so it arises inside Frames and not inside StartRoutine. The checks
        // below are reached only if the engine catches it.
        throw std::runtime_error("wheel fell off");
    };
    RoutineHandle handle = host->StartRoutine(thrower());
    Frames(1);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Routine of a component of 'Host' stopped by an exception: wheel fell off"));
}

TEST_F(RoutineTest, RoutinesDueInTheSameFrameWakeInTimeOrder) {
    // Started from the longest wait to the shortest, so waking in start order would give 9 down to
    // 0. The waits run from 0.005 s to 0.095 s and all fall within the single frame of 0.2 s.
    for (int i = 9; i >= 0; --i)
        host->StartRoutine([](int n) -> Routine {
            co_await WaitSeconds(0.01f * static_cast<float>(n) + 0.005f);
            Calls().push_back(std::to_string(n));
        }(i));
    Frames(1, 0.2f);
    EXPECT_EQ(Take(), (Strings{"host.frame", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "host.late"}));
}

}  // namespace
}  // namespace dt::test
