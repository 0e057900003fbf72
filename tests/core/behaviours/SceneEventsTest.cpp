// RoutineUtility, TimedEvents, TimedObjectDisabler and ObjectEvents.
#include <gtest/gtest.h>

#include <string>

#include "BehaviourTestSupport.h"
#include "core/behaviours/ObjectEvents.h"
#include "core/behaviours/RoutineUtility.h"
#include "core/behaviours/TimedEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"

using namespace drivetown;

namespace {

// An empty component to own routines, so that a test can disable it, or deactivate or destroy its
// object, with nothing else reacting.
struct Owner : dt::Component {};

class SceneEventsTest : public BehaviourTest {};

TEST_F(SceneEventsTest, DelayedActionRunsOnceAfterItsDelayOfGameTime) {
    auto* owner = dt::GameObject::Create("Owner")->AddComponent<Owner>();
    int runs = 0;
    const dt::RoutineHandle handle = RoutineUtility::Do(
        owner, [&] { ++runs; }, 1.0f);
    EXPECT_TRUE(handle.IsRunning());
    // A frame here lasts 0.25 s, so three make 0.75 s, still short of the 1 s delay.
    Frames(3);
    EXPECT_EQ(runs, 0);
    dt::Time::SetTimeScale(0.0f);  // a paused game holds it
    // Ten frames would be 2.5 s at normal speed; with a time scale of zero they add nothing to the
    // delay.
    Frames(10);
    EXPECT_EQ(runs, 0);
    dt::Time::SetTimeScale(1.0f);
    // The fourth frame at normal speed completes the second: 0.75 s from before the pause plus
    // 0.25 s.
    Frames(1);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(handle.IsRunning());
    Frames(8);
    EXPECT_EQ(runs, 1);
}

TEST_F(SceneEventsTest, DelayedActionStopsWithoutRunningWhenItsOwnerGoes) {
    struct Case {
        const char* what;
        // Plain function pointers are enough, since the lambdas in the table capture nothing and
        // get the owner as an argument.
        void (*end)(Owner*);
        void (*revive)(Owner*);  // coming back does not bring the action back
    };
    const Case cases[] = {
        {"object deactivated", [](Owner* o) { o->gameObject()->SetActive(false); },
         [](Owner* o) { o->gameObject()->SetActive(true); }},
        {"owner disabled", [](Owner* o) { o->SetEnabled(false); }, [](Owner* o) { o->SetEnabled(true); }},
        {"object destroyed", [](Owner* o) { dt::GameObject::Destroy(o->gameObject()); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* owner = dt::GameObject::Create("Owner")->AddComponent<Owner>();
        int runs = 0;
        const dt::RoutineHandle handle = RoutineUtility::Do(
            owner, [&] { ++runs; }, 1.0f);
        Frames(2);
        c.end(owner);
        // Destroying takes effect only at the end of a frame, so one frame must pass before the
        // handle is asked.
        Frames(1);
        EXPECT_FALSE(handle.IsRunning());
        // The destroyed case has no revive, because its owner pointer must not be used any more.
        if (c.revive) c.revive(owner);
        // Two more seconds, well past the 1 s delay, so an action that had merely been held back
        // would run here.
        Frames(8);
        EXPECT_EQ(runs, 0);
    }
}

TEST_F(SceneEventsTest, DelayedActionWithoutAnOwnerOrOnAnInactiveOneDoesNotRun) {
    dt::LogCapture log;
    int runs = 0;
    EXPECT_FALSE(RoutineUtility::Do(
                     nullptr, [&] { ++runs; }, 0.5f)
                     .IsRunning());
    auto* owner = dt::GameObject::Create("Owner")->AddComponent<Owner>();
    owner->gameObject()->SetActive(false);
    EXPECT_FALSE(RoutineUtility::Do(
                     owner, [&] { ++runs; }, 0.5f)
                     .IsRunning());
    Frames(4);
    EXPECT_EQ(runs, 0);
    // Two refused calls, one without an owner and one with an inactive owner, leave two log lines.
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(SceneEventsTest, TimedEventsNotifyStartAtOnceAndFinishAfterTheDuration) {
    dt::GameObject* object = dt::GameObject::Create("Timer");
    // The object stays inactive while the listeners are attached, because activating it raises
    // onStart at once and a later listener would miss it.
    object->SetActive(false);
    auto* timed = object->AddComponent<TimedEvents>();
    timed->duration = 1.0f;
    int starts = 0, finishes = 0;
    timed->onStart.AddListener([&] { ++starts; });
    timed->onFinish.AddListener([&] { ++finishes; });
    object->SetActive(true);
    EXPECT_EQ(starts, 1);
    Frames(3);
    EXPECT_EQ(finishes, 0);
    Frames(1);
    EXPECT_EQ(finishes, 1);
}

TEST_F(SceneEventsTest, TimedEventsDropTheFinishWhenDisabledFirst) {
    dt::GameObject* object = dt::GameObject::Create("Timer");
    object->SetActive(false);
    // The duration is left at its default, which the frame counts below show to be 1 s, or four
    // frames.
    auto* timed = object->AddComponent<TimedEvents>();
    int starts = 0, finishes = 0;
    timed->onStart.AddListener([&] { ++starts; });
    timed->onFinish.AddListener([&] { ++finishes; });
    object->SetActive(true);
    Frames(2);
    // Half of the duration has passed at this point.
    timed->SetEnabled(false);
    Frames(8);
    EXPECT_EQ(finishes, 0);
    timed->SetEnabled(true);  // starts over with a full duration
    EXPECT_EQ(starts, 2);
    // Had the first 0.5 s been kept, the finish would already come in the second of these frames.
    Frames(3);
    EXPECT_EQ(finishes, 0);
    Frames(1);
    EXPECT_EQ(finishes, 1);
}

TEST_F(SceneEventsTest, TimedObjectDisablerDeactivatesItsObjectUnlessDisabledFirst) {
    dt::GameObject* object = dt::GameObject::Create("Smoke");
    object->SetActive(false);
    auto* disabler = object->AddComponent<TimedObjectDisabler>();
    disabler->time = 0.5f;
    object->SetActive(true);
    // The time of 0.5 s is two frames, so the object must survive the first and go in the second.
    Frames(1);
    EXPECT_TRUE(object->activeSelf());
    Frames(1);
    EXPECT_FALSE(object->activeSelf());

    object->SetActive(true);  // a pooled object used again counts afresh
    Frames(1);
    disabler->SetEnabled(false);
    // The disabler was stopped at 0.25 s; four frames are far more than the 0.25 s that remained.
    Frames(4);
    EXPECT_TRUE(object->activeSelf());
}

TEST_F(SceneEventsTest, ObjectEventsFollowTheObject) {
    dt::GameObject* object = dt::GameObject::Create("Marker");
    object->SetActive(false);
    auto* events = object->AddComponent<ObjectEvents>();
    std::string seen;
    events->onEnabled.AddListener([&] { seen += "on "; });
    events->onDisabled.AddListener([&] { seen += "off "; });
    object->SetActive(true);
    object->SetActive(false);
    object->SetActive(true);
    // The object is active when destroyed, so its going adds the second "off".
    dt::GameObject::Destroy(object);
    Frames(1);
    EXPECT_EQ(seen, "on off on off ");
}

}  // namespace
