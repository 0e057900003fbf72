// The animator's parameters, transitions and hooks, and the clips it poses a
// figure with.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Transform.h"
#include "tests/platform/engine/EngineFixture.h"
#include "tests/support/CountingAllocator.h"

namespace dt::test {
namespace {

using Op = Animator::Condition::Op;
constexpr std::uint32_t kStage = Animator::Hash("stage");
constexpr std::uint32_t kSpeed = Animator::Hash("speed");
constexpr std::uint32_t kFire = Animator::Hash("fire");

// The angle of the rotation between two unit quaternions. The absolute value is there because q
// and -q are the same rotation, and the minimum keeps a dot product rounded just above 1 from
// making acos return NaN. Quarter-turn example: the dot is 0.707, its acos 45 degrees, doubled 90.
float AngleBetween(const Quat& a, const Quat& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

// A pedestrian's machine: idle, walk and run by speed, a strike on "fire"
// (back to idle when done), a fall from any state at stage 1, then getting up.
class AnimatorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* g = GameObject::Create("pedestrian");
        figure = g->AddComponent<JointedFigure>();
        figure->Build(1.8f);
        a = g->AddComponent<Animator>();
        // Parameters and states come before the transitions, because AddTransition refuses one
        // that names a parameter or state not yet added.
        a->AddFloat("speed");
        a->AddInt("stage");
        a->AddTrigger("fire");
        idle = a->AddState("idle", clips::Idle());
        walk = a->AddState("walk", clips::Walk());
        run = a->AddState("run", clips::Run());
        strike = a->AddState("strike", clips::Strike());
        fall = a->AddState("fall", clips::Fall());
        getUp = a->AddState("get up", clips::GetUp());
        // The fields are the state left, the state entered, the conditions, the fade in seconds
        // and, where given, the exit time.
        EXPECT_TRUE(a->AddTransition({idle, walk, {{kSpeed, Op::Greater, 0.1f}}, 0.2f}));
        EXPECT_TRUE(a->AddTransition({walk, idle, {{kSpeed, Op::Less, 0.1f}}, 0.2f}));
        EXPECT_TRUE(a->AddTransition({walk, run, {{kSpeed, Op::Greater, 2.5f}}, 0.2f}));
        EXPECT_TRUE(a->AddTransition({run, walk, {{kSpeed, Op::Less, 2.5f}}, 0.2f}));
        EXPECT_TRUE(a->AddTransition({idle, strike, {{kFire, Op::Trigger}}, 0.05f}));
        // With no conditions, the exit time alone decides: at 1.0 the strike is left once its clip
        // has played through.
        EXPECT_TRUE(a->AddTransition({strike, idle, {}, 0.1f, 1.0f}));
        EXPECT_TRUE(a->AddTransition({Animator::kAnyState, fall, {{kStage, Op::Equals, 1}}, 0.1f}));
        EXPECT_TRUE(a->AddTransition({fall, getUp, {{kStage, Op::Equals, 2}}, 0.1f}));
        EXPECT_TRUE(a->AddTransition({getUp, idle, {}, 0.2f, 1.0f}));
        a->SetFigure(figure);
        for (int s = 0; s < a->stateCount(); ++s)
            a->OnStateEnter(s, [this](Animator&, int state) { entered.push_back(state); });
        // Room is made up front so that the recording hook does not allocate, which would spoil
        // the count in FramesAllocateNothing.
        entered.reserve(256);
    }
    // Updates of 1/30 s for `seconds`.
    void Run(float seconds) {
        // Rounds to whole updates, so 0.1 s is 3 and 0.5 s is 15. Truncating could lose an update
        // when the product falls just short of a whole number.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 30.0f)); ++i) a->Update(1.0f / 30.0f);
    }
    JointedFigure* figure = nullptr;
    Animator* a = nullptr;
    int idle = 0, walk = 0, run = 0, strike = 0, fall = 0, getUp = 0;
    std::vector<int> entered;
};

TEST_F(AnimatorTest, ParametersByHashedNameAndUnknownOnesLoggedOnce) {
    a->SetInteger(kStage, 3);
    a->SetFloat(kSpeed, 1.5f);
    // NaN is turned away and the earlier 1.5 stays, as the read below shows.
    a->SetFloat(kSpeed, NAN);  // refused
    EXPECT_EQ(a->GetInteger(Animator::Hash("stage")), 3);
    EXPECT_EQ(a->GetFloat(kSpeed), 1.5f);
    a->SetTrigger(kFire);
    EXPECT_TRUE(a->GetTrigger(kFire));
    a->ResetTrigger(kFire);
    EXPECT_FALSE(a->GetTrigger(kFire));

    LogCapture log;
    a->SetInteger(Animator::Hash("stgae"), 1);
    a->SetInteger(Animator::Hash("stgae"), 2);
    EXPECT_EQ(a->GetInteger(Animator::Hash("stgae")), 0);
    a->SetInteger(kSpeed, 2);  // a float, set as an int
    EXPECT_EQ(a->GetFloat(kSpeed), 1.5f);
    // Three calls with the unknown name log one line between them, and setting the float as an int
    // logs the second.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);

    // Two names of one hash cannot both be parameters.
    static_assert(Animator::Hash("costarring") == Animator::Hash("liquid"));
    a->AddInt("costarring", 4);
    a->AddInt("costarring", 5);  // again: kept as it was, quietly
    // Only hashes are compared, so a second parameter here could not be told from the first. It is
    // refused with a log line, and reading by "liquid" finds the 4 stored for "costarring".
    a->AddFloat("liquid", 1.0f);
    EXPECT_EQ(a->GetInteger(Animator::Hash("liquid")), 4);
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_NE(log.Lines()[2].text.find("share a hash"), std::string::npos);

    // Transitions naming what is not there are refused.
    EXPECT_FALSE(a->AddTransition({idle, 99, {}}));
    EXPECT_FALSE(a->AddTransition({idle, run, {{Animator::Hash("nope"), Op::Greater, 1}}}));
    // The parameter exists but is a float, and a trigger condition needs a trigger.
    EXPECT_FALSE(a->AddTransition({idle, run, {{kSpeed, Op::Trigger}}}));
}

TEST_F(AnimatorTest, SpeedPicksIdleWalkAndRunThroughCrossFades) {
    Run(0.1f);
    EXPECT_EQ(a->currentState(), idle);
    a->SetFloat(kSpeed, 1.4f);
    a->Update(1.0f / 30.0f);
    EXPECT_TRUE(a->inTransition());
    EXPECT_EQ(a->nextState(), walk);
    Run(0.3f);
    EXPECT_EQ(a->currentState(), walk);
    EXPECT_FALSE(a->inTransition());
    a->SetFloat(kSpeed, 4.0f);
    Run(0.5f);
    EXPECT_EQ(a->currentState(), run);
    a->SetFloat(kSpeed, 0.0f);
    // No transition leads from run straight to idle, so slowing to zero passes through walk, with
    // a fade of 0.2 s each time. That is the second walk in the list of entered states.
    Run(1.0f);
    EXPECT_EQ(a->currentState(), idle);
    EXPECT_EQ(entered, (std::vector<int>{idle, walk, run, walk, idle}));
}

TEST_F(AnimatorTest, TriggerIsTakenOnceAndTheStrikeEndsByItsExitTime) {
    Run(0.1f);
    a->SetTrigger(kFire);
    a->Update(1.0f / 30.0f);
    EXPECT_EQ(a->nextState(), strike);
    // The trigger is cleared when its transition starts, not when the fade ends, so it cannot
    // start a second strike.
    EXPECT_FALSE(a->GetTrigger(kFire));  // consumed
    Run(0.3f);
    EXPECT_EQ(a->currentState(), strike);
    Run(0.5f);
    EXPECT_EQ(a->currentState(), idle);
    Run(1.0f);
    EXPECT_EQ(entered, (std::vector<int>{idle, strike, idle}));  // no second strike
    // A trigger set where no transition asks for it waits for one that does.
    a->SetFloat(kSpeed, 1.4f);
    Run(0.5f);
    // Set only once the figure is walking, since from idle the strike would take it. Walk has no
    // transition on "fire", so the trigger stays set.
    a->SetTrigger(kFire);
    Run(0.5f);
    EXPECT_EQ(a->currentState(), walk);
    EXPECT_TRUE(a->GetTrigger(kFire));
}

TEST_F(AnimatorTest, AnyStateTransitionEntersOnceWhileItsConditionHolds) {
    a->SetFloat(kSpeed, 4.0f);
    Run(1.0f);
    a->SetInteger(kStage, 1);
    // The stage stays at 1 for 60 updates while the any-state transition could match on each.
    // Being entered just once shows that it does not restart the state it leads to.
    Run(2.0f);
    EXPECT_EQ(a->currentState(), fall);
    EXPECT_GT(AngleBetween(figure->joint(Joint::Hips)->localRotation(), IdentityQuat()),
              80.0f);  // on its back
    // The figure was built 1.8 tall, so the hips must be below 0.72.
    EXPECT_LT(figure->joint(Joint::Hips)->localPosition().y, 0.4f * 1.8f);
    EXPECT_EQ(std::count(entered.begin(), entered.end(), fall), 1);
    a->SetInteger(kStage, 2);
    // Speed goes to zero as well, or idle would go straight on to walk after the getting up.
    a->SetFloat(kSpeed, 0.0f);
    Run(2.0f);
    EXPECT_EQ(a->currentState(), idle);
    EXPECT_EQ(entered.back(), idle);
    EXPECT_EQ(std::count(entered.begin(), entered.end(), getUp), 1);
    EXPECT_LT(AngleBetween(figure->joint(Joint::Hips)->localRotation(), IdentityQuat()),
              1.0f);  // standing again
}

TEST_F(AnimatorTest, HookMayJumpToAnotherState) {
    // Play runs inside the hook, during the update that starts the strike. It replaces the fade
    // with a direct jump, so that same update ends in fall with no transition under way.
    a->OnStateEnter(strike, [this](Animator& animator, int) { animator.Play(fall); });
    Run(0.1f);
    a->SetTrigger(kFire);
    a->Update(1.0f / 30.0f);
    EXPECT_EQ(a->currentState(), fall);
    EXPECT_FALSE(a->inTransition());
    LogCapture log;
    a->OnStateEnter(walk,
                    [this](Animator& animator, int) { animator.OnStateEnter(idle, [](Animator&, int) {}); });
    a->Play(walk);
    EXPECT_EQ(log.Lines().size(), 1u);  // a hook may not add hooks
}

// This pose and the next ignore the time, so any change in the thigh's angle comes from the fade
// alone.
void ThighAt0(float, Pose& p) {
    p[Joint::ThighLeft] = IdentityQuat();
}
void ThighAt90(float, Pose& p) {
    p[Joint::ThighLeft] = glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0));
}

TEST_F(AnimatorTest, CrossFadeBlendsThePosesOfBothStates) {
    static const AnimationClip down{"down", 1.0f, true, &ThighAt0};
    static const AnimationClip up{"up", 1.0f, true, &ThighAt90};
    GameObject* g = GameObject::Create("dancer");
    auto* f = g->AddComponent<JointedFigure>();
    f->Build();
    auto* b = g->AddComponent<Animator>();
    b->AddTrigger("fire");
    const int from = b->AddState("down", down);
    const int to = b->AddState("up", up);
    ASSERT_TRUE(b->AddTransition({from, to, {{kFire, Op::Trigger}}, 0.3f}));
    b->SetFigure(f);
    // An update of zero length enters the first state without moving time. The one after the
    // trigger starts the fade at zero in the same way, so the steps below measure it exactly.
    b->Update(0.0f);
    b->SetTrigger(kFire);
    b->Update(0.0f);  // the fade starts
    const Transform* thigh = f->joint(Joint::ThighLeft);
    // Each 0.1 s is a third of the 0.3 s fade, so the thigh goes a third of the way from 0 to 90
    // degrees: 30, 60, then 90 as the fade ends.
    for (float expected : {30.0f, 60.0f, 90.0f}) {
        b->Update(0.1f);
        EXPECT_NEAR(AngleBetween(thigh->localRotation(), IdentityQuat()), expected, 0.5f);
    }
    EXPECT_FALSE(b->inTransition());
    EXPECT_EQ(b->currentState(), to);
}

TEST_F(AnimatorTest, WalkAndRunSwingTheLegsOppositeAndRepeat) {
    for (const AnimationClip* clip : {&clips::Walk(), &clips::Run()}) {
        SCOPED_TRACE(clip->name);
        const Pose quarter = clip->Sample(clip->length * 0.25f);
        // The legs swing to opposite sides of straight down, by the same angle.
        const float left = AngleBetween(quarter[Joint::ThighLeft], IdentityQuat());
        const float right = AngleBetween(quarter[Joint::ThighRight], IdentityQuat());
        EXPECT_GT(left, 15.0f);
        EXPECT_NEAR(left, right, 0.1f);
        // Equal angles alone would also fit two legs swung to the same side, where the angle
        // between them would be 0. Twice the angle puts them on opposite sides.
        EXPECT_NEAR(AngleBetween(quarter[Joint::ThighLeft], quarter[Joint::ThighRight]), 2 * left, 0.1f);
        // A loop: one length on, the same pose.
        const Pose later = clip->Sample(clip->length * 1.25f);
        EXPECT_LT(AngleBetween(later[Joint::ShinLeft], quarter[Joint::ShinLeft]), 0.1f);
    }
    EXPECT_GT(AngleBetween(clips::Run().Sample(0.15f)[Joint::ThighLeft], IdentityQuat()),
              AngleBetween(clips::Walk().Sample(0.25f)[Joint::ThighLeft], IdentityQuat()));
    // A clip that does not loop holds its ends.
    EXPECT_EQ(clips::Fall().Sample(5.0f).hipsOffset, clips::Fall().Sample(0.8f).hipsOffset);
}

TEST_F(AnimatorTest, SpeedParameterScalesAStatesClip) {
    Animator* b = GameObject::Create("runner")->AddComponent<Animator>();
    b->AddFloat("speed", 2.0f);
    // The state's own speed of 0.5 is multiplied by the parameter. At 2 the clip runs at rate 1,
    // and 0.4 s gives 0.4 of its length. At 4 the rate is 2, so 0.1 s adds 0.2 and gives 0.6.
    b->AddState("walk", clips::Walk(), 0.5f, kSpeed);
    b->Update(0.0f);
    b->Update(0.4f);
    EXPECT_NEAR(b->normalizedTime(), 0.4f, 1e-4f);
    b->SetFloat(kSpeed, 4.0f);
    b->Update(0.1f);
    EXPECT_NEAR(b->normalizedTime(), 0.6f, 1e-4f);
}

TEST_F(AnimatorTest, FramesAllocateNothing) {
    a->SetFloat(kSpeed, 1.4f);
    // Uncounted frames first, so that whatever is allocated once at the start stays out of the
    // count.
    Frames(10);
    testsupport::allocations = 0;
    testsupport::counting = true;
    for (int i = 0; i < 60; ++i) {
        // Ten frames at 4.0, then ten at 0.5, swing the machine between run and walk. Both lie
        // above the 0.1 that leads to idle, so the trigger set at frame 30 finds no transition and
        // stays pending.
        a->SetFloat(kSpeed, i % 20 < 10 ? 4.0f : 0.5f);
        if (i == 30) a->SetTrigger(kFire);
        Frames(1);
    }
    // Counting stops before the checks, which may allocate themselves.
    testsupport::counting = false;
    EXPECT_EQ(testsupport::allocations.load(), 0);
    // The warm-up speed of 1.4 leads no further than idle and walk, so more than three entries
    // means that at least two changes fell within the counted frames.
    EXPECT_GT(entered.size(), 3u);  // the counted frames changed states
}

}  // namespace
}  // namespace dt::test
