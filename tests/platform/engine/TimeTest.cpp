// Frame time, the physics-step count, the time scale and the UTC clock.
#include <cmath>

#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {
namespace {

struct StepCounter : EngineSystem {
    int steps = 0;
    float lastDelta = 0.0f;
    bool inStep = false;
    void OnFixedStep(float dt) override {
        ++steps;
        lastDelta = dt;
        // During a step deltaTime has to read as the step length and not as the frame time. The
        // field is overwritten in every step, so the test sees the answer of the last one.
        inStep = Time::inFixedStep() && Time::deltaTime() == dt;
    }
};

TEST_F(EngineTest, PhysicsStepCountForAFrameTime) {
    struct Case {
        const char* name;
        int frames;
        float frameSeconds;
        float timeScale;
        // Whole steps of 0.02 s that fit into the scaled time. Three frames of 1/30 s make 0.1 s,
        // so 5 steps; a stall of 3 s is cut to 0.25 s, which holds 12 steps and leaves 0.01 s
        // over.
        int steps;
    };
    const Case cases[] = {
        {"60 frames per second for a second", 60, 1.0f / 60.0f, 1.0f, 50},
        {"one step per frame", 10, 0.02f, 1.0f, 10},
        {"30 frames per second", 3, 1.0f / 30.0f, 1.0f, 5},
        {"half speed", 10, 0.02f, 0.5f, 5},
        {"paused", 10, 0.02f, 0.0f, 0},
        {"a long stall catches up at most a quarter second", 1, 3.0f, 1.0f, 12},
        {"zero frame time", 5, 0.0f, 1.0f, 0},
        {"negative frame time counts as zero", 5, -1.0f, 1.0f, 0},
        {"NaN frame time counts as zero", 5, NAN, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start each row from a fresh engine, since step time left over from the row before would
        // shift the count.
        engine.ResetForTests();
        StepCounter counter;
        engine.AddSystem(&counter);
        Time::SetTimeScale(c.timeScale);
        engine.RunFrames(c.frames, c.frameSeconds);
        EXPECT_EQ(counter.steps, c.steps);
        // Rows without steps never ran OnFixedStep, so there is nothing to check in the other two
        // fields.
        if (c.steps > 0) {
            EXPECT_FLOAT_EQ(counter.lastDelta, 0.02f);
            EXPECT_TRUE(counter.inStep);
        }
        engine.RemoveSystem(&counter);
    }
}

TEST_F(EngineTest, TimeScaleChangesGameTimeOnly) {
    Frames(10, 0.1f);
    Time::SetTimeScale(0.5f);
    Frames(10, 0.1f);
    // One second at full speed plus one second at half speed; the unscaled clock counts both in
    // full.
    EXPECT_NEAR(Time::time(), 1.5, 1e-5);
    EXPECT_NEAR(Time::unscaledTime(), 2.0, 1e-5);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    EXPECT_EQ(Time::frameCount(), 20);
    EXPECT_FALSE(Time::inFixedStep());
    Frames(1, 2.0f);  // a stall: real time counts in full, game time is clamped
    EXPECT_NEAR(Time::unscaledTime(), 4.0, 1e-5);
    // The limit of 0.25 s applies before the scale: 0.25 times 0.5 gives 0.125. Scaling first
    // would give 1 s, cut to 0.25.
    EXPECT_NEAR(Time::time(), 1.5 + 0.125, 1e-5);
}

TEST_F(EngineTest, TimeScaleAndStepLengthOutOfRangeAreClamped) {
    LogCapture log;
    Time::SetTimeScale(-2.0f);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Time::SetTimeScale(1000.0f);
    EXPECT_EQ(Time::timeScale(), Time::kMaxTimeScale);
    // NaN has no nearest bound, so it falls back to normal speed instead of either end of the
    // range.
    Time::SetTimeScale(NAN);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // One line for each of the three values that were not accepted.
    EXPECT_EQ(log.Lines().size(), 3u);
    Time::SetFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    Time::SetFixedDeltaTime(0.01f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);
}

TEST_F(EngineTest, UtcClockCanBeSetByTests) {
    using namespace std::chrono;
    const auto fixed = sys_days{year{2024} / 2 / 29} + hours{12};
    Clock::SetSource([fixed] { return fixed; });
    EXPECT_EQ(Clock::UtcNow(), fixed);
    // An empty source brings back the running clock, which is later than the fixed moment.
    Clock::SetSource({});
    EXPECT_GT(Clock::UtcNow(), fixed);
}

}  // namespace
}  // namespace dt::test
