// ColliderTrigger and ColliderEventTrigger in a real physics scene: a box
// trigger volume and a ball body that floats (no gravity) where it is put.
#include "core/behaviours/ColliderTrigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BehaviourTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

using namespace drivetown;

namespace {

// Records what reaches the three listener lists, subscribed as components do.
struct Recorder {
    std::vector<std::string> heard;
    void Enter(dt::Collider& c) { heard.push_back("enter " + c.gameObject()->name()); }
    void Stay(dt::Collider&) {}
    void Exit(dt::Collider& c) { heard.push_back("exit " + c.gameObject()->name()); }
    void Attach(ColliderTrigger* t) {
        // The listeners are bound to this recorder's address, so it must stay in place for as long
        // as the trigger can call it.
        t->onTriggerEnter.Subscribe(ColliderTrigger::Listener::Bind<&Recorder::Enter>(this));
        t->onTriggerStay.Subscribe(ColliderTrigger::Listener::Bind<&Recorder::Stay>(this));
        t->onTriggerExit.Subscribe(ColliderTrigger::Listener::Bind<&Recorder::Exit>(this));
    }
    // Counts whole strings that match exactly, such as "enter Ball", so repeated entries can be
    // told apart from a single one.
    int Count(const std::string& what) const {
        return static_cast<int>(std::count(heard.begin(), heard.end(), what));
    }
};

// A trigger that extends the base handling, as the mission and pickup triggers do.
struct DerivedTrigger : ColliderTrigger {
    // Must be set before the first collider enters, since the handler uses it without a null
    // check.
    std::vector<std::string>* order = nullptr;
    void OnTriggerEnter(dt::Collider& other) override {
        // The base call is what tells the listeners, so putting it first makes them run before the
        // line below records the derived handling.
        ColliderTrigger::OnTriggerEnter(other);
        order->push_back("derived " + other.gameObject()->name());
    }
};

class ColliderTriggerTest : public BehaviourTest {
protected:
    // The base fixture clears the engine first, then physics is reset and installed on the empty
    // scene. Gravity is zeroed last, so that the reset cannot undo it and the ball stays where a
    // test puts it.
    void SetUp() override {
        BehaviourTest::SetUp();
        dt::PhysicsSystem::Instance().ResetForTests();
        dt::PhysicsSystem::Install();
        dt::Physics::SetGravity(dt::Vec3(0.0f));
    }
    void TearDown() override {
        // The engine's objects are cleared while physics is still up, and physics is reset after
        // them.
        BehaviourTest::TearDown();
        dt::PhysicsSystem::Instance().ResetForTests();
    }

    // The volume: a 4 m box at the origin with its trigger component.
    template <class Trigger = ColliderTrigger>
    Trigger* MakeZone(bool logCollisions = false) {
        dt::GameObject* zone = dt::GameObject::Create("Zone");
        // Creation has to find the collider and the logging flag already in place, so the object
        // stays inactive until both are set.
        zone->SetActive(false);  // fields first, then creation, as scene data does
        zone->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(4.0f));
        auto* trigger = zone->AddComponent<Trigger>();
        trigger->logCollisions = logCollisions;
        zone->SetActive(true);
        return trigger;
    }
    static dt::GameObject* MakeBall(const dt::Vec3& position) {
        dt::GameObject* ball = dt::GameObject::Create("Ball");
        // The position is set before the body and collider are added, so they start out at the
        // requested place.
        ball->transform()->SetPosition(position);
        ball->AddComponent<dt::Rigidbody>();
        ball->AddComponent<dt::SphereCollider>()->SetRadius(0.5f);
        return ball;
    }
};

TEST_F(ColliderTriggerTest, CreationMakesTheColliderATriggerThatArmsOneSecondLater) {
    dt::GameObject* ball = MakeBall(dt::Vec3(0.0f));
    auto* trigger = MakeZone();
    Recorder recorder;
    // Attaching after creation misses nothing, because no frame has run yet and the collider is
    // still off.
    recorder.Attach(trigger);
    EXPECT_TRUE(trigger->gameObject()->GetComponent<dt::Collider>()->isTrigger());
    Frames(3);  // 0.75 s: still off
    EXPECT_TRUE(recorder.heard.empty());
    Frames(3);  // 1.5 s
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"enter Ball"});
    EXPECT_TRUE(ball->transform()->position() == dt::Vec3(0.0f));  // a trigger pushes nothing
}

TEST_F(ColliderTriggerTest, BodyAlreadyInsideWhenEnabledEntersAgainAboutOneSecondLater) {
    dt::GameObject* ball = MakeBall(dt::Vec3(0.0f));
    auto* trigger = MakeZone();
    Recorder recorder;
    recorder.Attach(trigger);
    // Three seconds pass with the ball inside, yet a single entry is expected: staying does not
    // count as entering again.
    Frames(12);
    ASSERT_EQ(recorder.heard, std::vector<std::string>{"enter Ball"});

    trigger->SetEnabled(false);
    Frames(2);
    // The body must be asleep here, so that the second entry shows the trigger also finds a body
    // that physics has stopped moving.
    ASSERT_TRUE(ball->GetComponent<dt::Rigidbody>()->IsSleeping());  // a parked car, say
    trigger->SetEnabled(true);  // the collider goes off: what is inside leaves
    // Checked before any frame runs, so the exit has to come from within SetEnabled itself.
    EXPECT_EQ(recorder.Count("exit Ball"), 1);
    // The one-second wait starts afresh: at 0.75 s the count is still the old 1, and at 1.5 s it
    // becomes 2.
    Frames(3);
    EXPECT_EQ(recorder.Count("enter Ball"), 1);
    Frames(3);
    EXPECT_EQ(recorder.Count("enter Ball"), 2);
}

TEST_F(ColliderTriggerTest, DisablingDuringTheSecondKeepsTheColliderOff) {
    MakeBall(dt::Vec3(0.0f));
    auto* trigger = MakeZone();
    Recorder recorder;
    recorder.Attach(trigger);
    // Half a second in, the switch-on is still pending. The three seconds that follow go well past
    // its due time, so a wait that was not cancelled would show up as an enabled collider or a
    // recorded entry.
    Frames(2);
    trigger->SetEnabled(false);
    Frames(12);
    EXPECT_FALSE(trigger->gameObject()->GetComponent<dt::Collider>()->enabled());
    EXPECT_TRUE(recorder.heard.empty());
}

TEST_F(ColliderTriggerTest, LogsEachEventNamingBothObjectsWhenAsked) {
    dt::LogCapture log;
    dt::GameObject* ball = MakeBall(dt::Vec3(0.0f));
    auto* trigger = MakeZone(true);
    Frames(6);
    // The box reaches x = 2 and the ball's radius is 0.5, so they stop touching beyond 2.5; at 20
    // the ball is well outside. The next frame notices the move and sends the exit.
    ball->transform()->SetPosition(dt::Vec3(20.0f, 0.0f, 0.0f));
    Frames(1);
    EXPECT_TRUE(log.Contains(dt::LogLevel::Debug, "Trigger [Zone] enter [Ball]"));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Debug, "Trigger [Zone] stay [Ball]"));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Debug, "Trigger [Zone] exit [Ball]"));

    log.Clear();
    // The flag is changed on a running trigger, so it must be read for each event and not just at
    // creation. The ball then comes back in, which would have logged an entry.
    trigger->logCollisions = false;
    ball->transform()->SetPosition(dt::Vec3(0.0f));
    Frames(2);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ColliderTriggerTest, ListenersHearTheColliderBeforeTheDerivedHandlingAndUnsubscribeCleanly) {
    std::vector<std::string> order;
    auto* trigger = MakeZone<DerivedTrigger>();
    trigger->order = &order;
    struct First {
        std::vector<std::string>* order;
        void Enter(dt::Collider& c) { order->push_back("listener " + c.gameObject()->name()); }
    } first{&order};
    // Kept in a variable because Unsubscribe below needs the same binding to find the entry.
    const auto listener = ColliderTrigger::Listener::Bind<&First::Enter>(&first);
    trigger->onTriggerEnter.Subscribe(listener);
    MakeBall(dt::Vec3(0.0f));
    Frames(6);
    EXPECT_EQ(order, (std::vector<std::string>{"listener Ball", "derived Ball"}));

    trigger->onTriggerEnter.Unsubscribe(listener);
    // Switching off and on restarts the wait, so the ball inside enters a second time. Only the
    // derived line is added, which shows the listener is gone while the handling goes on.
    trigger->SetEnabled(false);
    trigger->SetEnabled(true);
    Frames(6);
    EXPECT_EQ(order, (std::vector<std::string>{"listener Ball", "derived Ball", "derived Ball"}));
}

TEST_F(ColliderTriggerTest, EventTriggerPassesEveryCallWithoutRearming) {
    dt::GameObject* zone = dt::GameObject::Create("Zone");
    zone->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(4.0f));
    // The collider is made a trigger by hand here, whereas ColliderTrigger does that itself on
    // creation.
    zone->GetComponent<dt::Collider>()->SetTrigger(true);
    auto* events = zone->AddComponent<ColliderEventTrigger>();
    std::vector<std::string> heard;
    int stays = 0;
    events->onEnter.AddListener([&](dt::Collider& c) { heard.push_back("enter " + c.gameObject()->name()); });
    events->onStay.AddListener([&](dt::Collider&) { ++stays; });
    events->onExit.AddListener([&](dt::Collider& c) { heard.push_back("exit " + c.gameObject()->name()); });
    dt::GameObject* ball = MakeBall(dt::Vec3(0.0f));
    Frames(1);  // at once: nothing switches the collider off
    EXPECT_EQ(heard, std::vector<std::string>{"enter Ball"});
    Frames(1);
    EXPECT_GT(stays, 0);
    // Deactivating the ball delivers the exit at once, with no frame in between.
    ball->SetActive(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"enter Ball", "exit Ball"}));
}

}  // namespace
