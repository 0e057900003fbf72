// The physics components in scenes run by the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "tests/platform/physics/PhysicsFixture.h"

namespace dt {
namespace {

using test::Calls;
using test::Strings;

// Records contact and trigger calls as "<own name>.<call> <other object>".
class Listener : public Component {
public:
    // A copy of each entered contact, in the order delivered. The log keeps only names, so tests
    // read normals, impulses and velocities from here.
    std::vector<Contact> contacts;
    // Optional hook, empty unless a test sets it. It runs last, after the call has been logged and
    // the contact stored, so a handler that destroys objects cannot remove its own call from the
    // record.
    std::function<void(const Contact&)> onEnter;
    std::function<void(Collider&)> onTriggerEnter;

    void OnContactEnter(const Contact& c) override {
        Record("enter", c.otherObject);
        contacts.push_back(c);
        if (onEnter) onEnter(c);
    }
    void OnContactStay(const Contact& c) override { Record("stay", c.otherObject); }
    void OnContactExit(const Contact& c) override { Record("exit", c.otherObject); }
    void OnTriggerEnter(Collider& other) override {
        Record("trigger enter", other.gameObject());
        if (onTriggerEnter) onTriggerEnter(other);
    }
    void OnTriggerStay(Collider& other) override { Record("trigger stay", other.gameObject()); }
    void OnTriggerExit(Collider& other) override { Record("trigger exit", other.gameObject()); }

private:
    // Writes to the one log shared by all listeners, which lets a test compare the order of calls
    // across objects. Both objects must still exist here, since their names are read; the other
    // one must not be null.
    void Record(const char* call, const GameObject* other) {
        Calls().push_back(gameObject()->name() + "." + call + " " + other->name());
    }
};

// Scene builders and a log filter for the tests below. Objects made here are not deleted by the
// tests themselves.
class PhysicsComponentTest : public test::PhysicsTest {
protected:
    // A static box whose top is at y = 0.
    GameObject* Ground() {
        // The centre at -0.5 and a height of 1 put the top face at 0. With no Rigidbody the box is
        // static, so a unit crate at rest has its centre at y = 0.5.
        GameObject* g = GameObject::Create("ground");
        g->transform()->SetPosition(Vec3(0.0f, -0.5f, 0.0f));
        g->AddComponent<BoxCollider>()->SetSize(Vec3(40.0f, 1.0f, 40.0f));
        return g;
    }
    // The collider keeps its default size, a unit box: half extent 0.5 about the given position.
    GameObject* Crate(const std::string& name, const Vec3& position, float mass = 1.0f) {
        GameObject* o = GameObject::Create(name);
        o->transform()->SetPosition(position);
        o->AddComponent<BoxCollider>();
        o->AddComponent<Rigidbody>()->SetMass(mass);
        return o;
    }
    // The calls since the last Take, each stay call kept once until the next enter or exit.
    Strings Collapsed() {
        // Empties the log through Take, so a second call returns only what came later. The number
        // of stay calls depends on how many steps a contact lasts; collapsing them lets a test
        // compare exact lists. Example: enter, stay A, stay B, stay A, stay B, exit becomes enter,
        // stay A, stay B, exit.
        Strings out;
        // An index and not an iterator, because push_back may move the storage of the vector.
        std::size_t since = 0;  // where the current run of stays began
        for (const auto& c : Take()) {
            // The whole string is searched, object names included, so an object whose name
            // contains "stay" would have its enter and exit calls taken for stays.
            if (c.find("stay") == std::string::npos) {
                out.push_back(c);
                // An enter or exit closes the run: later stays are compared only with those after
                // it, so the same stay line can appear again in the next run.
                since = out.size();
            } else if (std::find(out.begin() + static_cast<std::ptrdiff_t>(since), out.end(), c) ==
                       out.end()) {
                out.push_back(c);
            }
        }
        return out;
    }
};

// ---------------------------------------------------------------- bodies and transforms

TEST_F(PhysicsComponentTest, AFallingBodyComesToRestOnAStaticBox) {
    Ground();
    GameObject* crate = Crate("crate", Vec3(0.0f, 3.0f, 0.0f));
    Steps(150);
    // The crate's half height above the ground's top at 0. The tolerance leaves room for the small
    // overlap or gap of a resting contact.
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.02f);
    EXPECT_LT(crate->GetComponent<Rigidbody>()->sqrSpeed(), 0.01f);
}

TEST_F(PhysicsComponentTest, ForcesAndImpulsesActAsPhysicsSays) {
    // Without gravity the only changes of velocity are those the test causes, so the results can
    // be worked out by hand.
    Physics::SetGravity(Vec3(0.0f));
    Rigidbody* body = Crate("crate", Vec3(0.0f), 4.0f)->GetComponent<Rigidbody>();
    body->AddImpulse(Vec3(8.0f, 0.0f, 0.0f));
    // Impulse over mass: 8 / 4 = 2. It is read before any step, so an impulse must change the
    // velocity at once.
    EXPECT_NEAR(body->velocity().x, 2.0f, 1e-5f);
    // A force added in a component's physics-step call acts in that step.
    class Pusher : public Component {
    public:
        Rigidbody* body = nullptr;
        void OnFixedStep() override { body->AddForce(Vec3(0.0f, 20.0f, 0.0f)); }
    };
    body->gameObject()->AddComponent<Pusher>()->body = body;
    Steps(10);
    // An acceleration of 20 / 4 = 5 over ten steps. If the force took effect one step late, only
    // nine would count and the result would be a tenth too small, far outside the tolerance.
    EXPECT_NEAR(body->velocity().y, 10 * 20.0f * Time::fixedDeltaTime() / 4.0f, 1e-4f);
    // The push along y leaves x alone: the speed of 2 from the impulse carries on unchanged for
    // ten steps.
    EXPECT_NEAR(body->transform()->position().x, 10 * Time::fixedDeltaTime() * 2.0f, 1e-4f);
}

TEST_F(PhysicsComponentTest, FreezeRotationKeepsTheBodyUpright) {
    Ground();
    // A tall box tipped over would fall on its side; frozen, it lands upright.
    GameObject* post = GameObject::Create("post");
    post->transform()->SetPosition(Vec3(0.0f, 2.0f, 0.0f));
    // The tilt makes the landing off centre, on one lower edge, which would turn a body free to
    // rotate.
    post->transform()->SetEulerAngles(Vec3(0.0f, 0.0f, 20.0f));
    post->AddComponent<BoxCollider>()->SetSize(Vec3(0.2f, 2.0f, 0.2f));
    Rigidbody* body = post->AddComponent<Rigidbody>();
    body->SetFreezeRotation(true);
    EXPECT_TRUE(body->freezeRotation());
    Steps(100);
    // Frozen means the starting rotation is kept, here the 20 degrees of tilt; the body is not
    // straightened to zero.
    EXPECT_NEAR(post->transform()->eulerAngles().z, 20.0f, 0.01f);
    EXPECT_LT(glm::length(body->angularVelocity()), 1e-5f);
}

TEST_F(PhysicsComponentTest, AKinematicBodyFollowsItsTransformAndPushes) {
    Physics::SetGravity(Vec3(0.0f));
    GameObject* pusher = Crate("pusher", Vec3(0.0f));
    Rigidbody* k = pusher->GetComponent<Rigidbody>();
    // From here on the transform drives the body: forces and contacts do not move it.
    k->SetKinematic(true);
    GameObject* ball = GameObject::Create("ball");
    ball->transform()->SetPosition(Vec3(1.2f, 0.0f, 0.0f));
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    // One step for each move of 0.05, so that every step sees the same displacement and the
    // velocity derived from it is constant. After 30 moves the pusher is at 1.5.
    for (int i = 1; i <= 30; ++i) {
        pusher->transform()->SetPosition(Vec3(0.05f * static_cast<float>(i), 0.0f, 0.0f));
        Steps(1);
    }
    PhysicsWorld& world = PhysicsSystem::Instance().world();
    EXPECT_NEAR(world.BodyPosition(k->bodyId()).x, 1.5f, 1e-5f);
    // Nobody sets this velocity; it is the distance moved in the last step divided by the step's
    // length.
    EXPECT_NEAR(k->velocity().x, 0.05f / Time::fixedDeltaTime(), 1e-3f);
    // The pusher's front face ends at 1.5 + 0.5 = 2, and the centre of a ball in front of it must
    // lie beyond that.
    EXPECT_GT(ball->transform()->position().x, 2.0f);
}

TEST_F(PhysicsComponentTest, MovingADynamicBodysTransformTeleportsIt) {
    Physics::SetGravity(Vec3(0.0f));
    GameObject* crate = Crate("crate", Vec3(0.0f));
    Rigidbody* body = crate->GetComponent<Rigidbody>();
    body->SetVelocity(Vec3(1.0f, 0.0f, 0.0f));
    Steps(5);
    crate->transform()->SetPosition(Vec3(10.0f, 0.0f, 0.0f));
    Steps(1);
    // The step after the jump still moves the body at its old speed of 1, hence one step's length
    // past 10.
    EXPECT_NEAR(crate->transform()->position().x, 10.0f + Time::fixedDeltaTime(), 1e-4f);
    // The jump of about 10 units must not turn into velocity, as a move of a kinematic body's
    // transform does.
    EXPECT_NEAR(body->velocity().x, 1.0f, 1e-5f);
}

// Looks, from a vehicle's place in the physics step, at what the world holds
// for its body: where the body is, and what a ray cast down from its
// transform's position hits.
class PoseProbe : public Component {
public:
    // Puts the call at the point in the step where vehicles run, which is the moment whose view of
    // the world the test is about.
    FixedStepOrder fixedStepOrder() const override { return FixedStepOrder::Vehicle; }
    void OnFixedStep() override {
        const Rigidbody* body = gameObject()->GetComponent<Rigidbody>();
        // Read from the world and not from the transform, since the two can differ until the pose
        // has been passed on.
        worldX.push_back(PhysicsSystem::Instance().world().BodyPosition(body->bodyId()).x);
        RaycastHit hit;
        const Vec3 above = transform()->position() + Vec3(0.0f, 5.0f, 0.0f);
        // The ray starts 5 above the transform and is 10 long, so it meets the crate only if the
        // world holds its collider where the transform says it is. The hit is read only when the
        // cast succeeded.
        hitsItself.push_back(Physics::Raycast(above, Vec3(0.0f, -1.0f, 0.0f), 10.0f, kAllLayers, hit) &&
                             hit.collider->gameObject() == gameObject());
    }
    // One entry for each step, in step with hitsItself: index 0 is the first step after the probe
    // was added.
    std::vector<float> worldX;
    std::vector<bool> hitsItself;
};

// A pose written to a body's transform between frames (a car placed by code)
// is the world's before the next step's vehicles compute their forces from it.
TEST_F(PhysicsComponentTest, APoseWrittenBetweenFramesIsTheWorldsInTheNextStepsVehicleCall) {
    Physics::SetGravity(Vec3(0.0f));
    GameObject* car = Crate("car", Vec3(0.0f));
    auto* probe = car->AddComponent<PoseProbe>();
    Steps(2);
    // Written after the second step, so entry 1 must still show 0 and entry 2 must already show
    // 10.
    car->transform()->SetPosition(Vec3(10.0f, 0.0f, 0.0f));
    Steps(1);
    // Asserted and not merely expected, because the lines below index up to entry 2.
    ASSERT_EQ(probe->worldX.size(), 3u);
    EXPECT_NEAR(probe->worldX[1], 0.0f, 1e-5f);
    EXPECT_NEAR(probe->worldX[2], 10.0f, 1e-5f);
    EXPECT_TRUE(probe->hitsItself[1]);
    EXPECT_TRUE(probe->hitsItself[2]);
}

TEST_F(PhysicsComponentTest, CollidersOfChildrenJoinTheBodyAndOthersAreStatic) {
    Ground();
    GameObject* car = GameObject::Create("car");
    car->transform()->SetPosition(Vec3(0.0f, 3.0f, 0.0f));
    GameObject* wheel = GameObject::Create("wheel", car->transform());
    wheel->transform()->SetLocalPosition(Vec3(0.0f, -1.0f, 0.0f));
    auto* wheelCollider = wheel->AddComponent<SphereCollider>();
    EXPECT_EQ(wheelCollider->attachedRigidbody(), nullptr);  // static until the body comes
    // Adding a body to the parent takes over colliders that already exist below it; the order of
    // creation does not matter.
    Rigidbody* body = car->AddComponent<Rigidbody>();
    EXPECT_EQ(wheelCollider->attachedRigidbody(), body);
    // The wheel is the only collider, so the centre of mass is at its centre: 3 - 1 = 2, not at
    // the car's origin.
    EXPECT_NEAR(body->worldCenterOfMass().y, 2.0f, 1e-4f);
    Steps(150);
    EXPECT_NEAR(car->transform()->position().y, 1.5f, 0.03f);  // resting on the child's sphere

    // Without the body the collider stays where it is, as static geometry.
    GameObject::Destroy(body);
    // Destroy takes effect at the end of the frame, so the collider is let go only after a step
    // has run.
    Steps(1);
    EXPECT_EQ(wheelCollider->attachedRigidbody(), nullptr);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), 10.0f, kAllLayers, hit));
    EXPECT_EQ(hit.collider, wheelCollider);
    // The car rested at 1.5, so the wheel's centre is at 0.5 and the top of its sphere, of radius
    // 0.5, is at 1.
    EXPECT_NEAR(hit.point.y, 1.0f, 0.03f);
}

TEST_F(PhysicsComponentTest, ValuesSetBeforeEnablingAreKept) {
    Physics::SetGravity(Vec3(0.0f));
    GameObject* o = GameObject::Create("o");
    // Inactive before the components are added, so that the setters below run while no body exists
    // in the world.
    o->SetActive(false);
    o->AddComponent<SphereCollider>();
    Rigidbody* body = o->AddComponent<Rigidbody>();
    body->SetMass(5.0f);
    body->SetVelocity(Vec3(0.0f, 0.0f, 3.0f));
    body->SetCenterOfMass(Vec3(0.0f, -0.25f, 0.0f));
    // No body yet: the values above are held by the component and handed over when the object is
    // switched on.
    EXPECT_TRUE(body->bodyId().IsNone());
    o->SetActive(true);
    PhysicsWorld& world = PhysicsSystem::Instance().world();
    EXPECT_FLOAT_EQ(world.Mass(body->bodyId()), 5.0f);
    EXPECT_NEAR(body->velocity().z, 3.0f, 1e-5f);
    EXPECT_NEAR(body->centerOfMass().y, -0.25f, 1e-5f);
    // Enabled again, a body starts at rest.
    o->SetActive(false);
    o->SetActive(true);
    // The 3 set before the first enabling is used once and not applied again.
    EXPECT_EQ(body->velocity(), Vec3(0.0f));
}

// ---------------------------------------------------------------- contacts and triggers

TEST_F(PhysicsComponentTest, ContactCallsGoToBothObjectsInOrder) {
    Ground()->AddComponent<Listener>();
    // The bottom starts at 0.5, so the crate falls half a metre and meets the ground with a clear
    // speed.
    GameObject* crate = Crate("crate", Vec3(0.0f, 1.0f, 0.0f), 2.0f);
    auto* listener = crate->AddComponent<Listener>();
    Steps(40);
    // Lifting the crate away ends the contact, which brings the exit calls within the next steps.
    crate->transform()->SetPosition(Vec3(0.0f, 5.0f, 0.0f));
    Steps(2);
    EXPECT_EQ(Collapsed(), (Strings{"ground.enter crate", "crate.enter ground", "ground.stay crate",
                                    "crate.stay ground", "ground.exit crate", "crate.exit ground"}));
    ASSERT_FALSE(listener->contacts.empty());
    const Contact& c = listener->contacts.front();
    EXPECT_EQ(c.thisCollider, crate->GetComponent<Collider>());
    // The ground has a collider but no body, so a handler must expect null here.
    EXPECT_EQ(c.otherRigidbody, nullptr);
    EXPECT_NEAR(c.normal.y, 1.0f, 1e-3f);   // away from the ground, towards the crate
    EXPECT_GT(c.relativeVelocity.y, 2.0f);  // the ground "comes up" at the falling crate
    // Stopping 2 kg that arrives at more than 2 m/s takes an impulse of more than 4.
    EXPECT_GT(c.impulseMagnitude, 2.0f * 2.0f);
    EXPECT_GT(c.impulse.y, 0.0f);
    EXPECT_GE(c.contactCount, 1);
}

TEST_F(PhysicsComponentTest, ContactsOfAChildColliderAlsoReachTheBodysObject) {
    Ground();
    GameObject* car = Crate("car", Vec3(0.0f, 2.0f, 0.0f));
    car->AddComponent<Listener>();
    GameObject* bumper = GameObject::Create("bumper", car->transform());
    // Places the bumper's bottom 1 below the car's own, so it is the bumper that lands. It has no
    // body of its own and belongs to the car's.
    bumper->transform()->SetLocalPosition(Vec3(0.0f, -1.0f, 0.0f));
    bumper->AddComponent<BoxCollider>();
    bumper->AddComponent<Listener>();
    Steps(60);
    const Strings calls = Collapsed();
    ASSERT_GE(calls.size(), 2u);
    // The object holding the collider is called first, then the object holding the body.
    EXPECT_EQ(calls[0], "bumper.enter ground");
    EXPECT_EQ(calls[1], "car.enter ground");
}

TEST_F(PhysicsComponentTest, TheLayerMatrixStopsContacts) {
    Ground()->SetLayer(8);
    GameObject* ghost = Crate("ghost", Vec3(0.0f, 1.0f, 0.0f));
    ghost->SetLayer(9);
    Physics::IgnoreLayerCollision(8, 9);
    // Asked with the layers swapped: the setting is symmetric.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    Steps(50);
    EXPECT_LT(ghost->transform()->position().y, -1.0f);
    EXPECT_TRUE(Take().empty());
    // The object's layer is read at every step.
    GameObject* crate = Crate("crate", Vec3(5.0f, 0.5f, 0.0f));
    crate->AddComponent<Listener>();
    Steps(5);
    // The change comes while the crate is resting, so the contact must end with an exit call and
    // the crate must start to fall.
    crate->SetLayer(9);
    Steps(30);
    EXPECT_EQ(Collapsed(), (Strings{"crate.enter ground", "crate.stay ground", "crate.exit ground"}));
    EXPECT_LT(crate->transform()->position().y, 0.0f);
}

class PhysicsTriggerComponentTest : public PhysicsComponentTest {
protected:
    GameObject* zone = nullptr;
    GameObject* ball = nullptr;
    void SetUp() override {
        PhysicsComponentTest::SetUp();
        // Without gravity the ball stays where a test puts it, or moves in a straight line.
        Physics::SetGravity(Vec3(0.0f));
        zone = GameObject::Create("zone");
        auto* box = zone->AddComponent<BoxCollider>();
        // The zone reaches from -1 to 1 on each axis. The ball, of radius 0.25, starts at x = -3,
        // well outside.
        box->SetSize(Vec3(2.0f));
        box->SetTrigger(true);
        zone->AddComponent<Listener>();
        ball = GameObject::Create("ball");
        ball->transform()->SetPosition(Vec3(-3.0f, 0.0f, 0.0f));
        ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
        ball->AddComponent<Rigidbody>();
        ball->AddComponent<Listener>();
    }
};

TEST_F(PhysicsTriggerComponentTest, EnterStayExitReachBothSidesWithTheRightCounterpart) {
    // To leave the zone the ball's centre has to go from -3 to 1.25, which at 5 m/s takes 0.85 s.
    ball->GetComponent<Rigidbody>()->SetVelocity(Vec3(5.0f, 0.0f, 0.0f));
    Steps(80);
    EXPECT_EQ(Collapsed(),
              (Strings{"zone.trigger enter ball", "ball.trigger enter zone", "zone.trigger stay ball",
                       "ball.trigger stay zone", "zone.trigger exit ball", "ball.trigger exit zone"}));
}

TEST_F(PhysicsTriggerComponentTest, DisablingOrDestroyingReportsTheExitAtOnce) {
    ball->transform()->SetPosition(Vec3(0.0f));
    Steps(2);
    // Drops the enter and stay calls of the setup, so that the next Take shows only what disabling
    // causes.
    Take();
    zone->GetComponent<BoxCollider>()->SetEnabled(false);
    // No step has run since the collider was disabled: the exit calls are made inside SetEnabled.
    EXPECT_EQ(Take(), (Strings{"zone.trigger exit ball", "ball.trigger exit zone"}));
    Steps(2);
    EXPECT_TRUE(Take().empty());
    // Re-enabled, what is inside enters again; destroyed, what was inside leaves.
    zone->GetComponent<BoxCollider>()->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(Take(), (Strings{"zone.trigger enter ball", "ball.trigger enter zone"}));
    // Destroyed, it is still there (and inside) until the end of the frame.
    GameObject::Destroy(ball);
    Steps(1);
    // The ball, already marked as destroyed, gets no calls itself, while the zone gets a last stay
    // and then the exit.
    EXPECT_EQ(Take(), (Strings{"zone.trigger stay ball", "zone.trigger exit ball"}));
}

TEST_F(PhysicsTriggerComponentTest, ObjectsDestroyedOrSwitchedOffDuringDeliveryAreSkipped) {
    ball->transform()->SetPosition(Vec3(0.0f));
    // Destroyed in the zone's enter call: the ball's own enter call is skipped,
    // and the exit its removal causes at the end of the frame reaches the zone only.
    zone->GetComponent<Listener>()->onTriggerEnter = [](Collider& other) {
        GameObject::Destroy(other.gameObject());
    };
    Steps(2);
    EXPECT_EQ(Take(), (Strings{"zone.trigger enter ball", "zone.trigger exit ball"}));

    // Switched off in the zone's enter call: the exit comes at once and the rest
    // of the enter delivery is dropped.
    GameObject* second = GameObject::Create("second");
    second->AddComponent<SphereCollider>()->SetRadius(0.25f);
    second->AddComponent<Rigidbody>();
    second->AddComponent<Listener>();
    zone->GetComponent<Listener>()->onTriggerEnter = [](Collider& other) {
        // Unlike Destroy, this acts at once, so the exit is delivered from within the enter call
        // that is still running.
        other.gameObject()->SetActive(false);
    };
    Steps(2);
    EXPECT_EQ(Take(), (Strings{"zone.trigger enter second", "zone.trigger exit second"}));
    // Switching an object off in the middle of a delivery must not leave its pair behind in the
    // world.
    EXPECT_EQ(PhysicsSystem::Instance().world().triggerPairCount(), 0);

    // A listener destroyed in a call is gone by the next step; the rest go on.
    GameObject* third = GameObject::Create("third");
    third->AddComponent<SphereCollider>()->SetRadius(0.25f);
    third->AddComponent<Rigidbody>();
    Listener* doomed = third->AddComponent<Listener>();
    doomed->onTriggerEnter = [doomed](Collider&) { GameObject::Destroy(doomed); };
    // Removes the handler that would otherwise switch the third object off as well.
    zone->GetComponent<Listener>()->onTriggerEnter = nullptr;
    Steps(2);
    // Moved out of the zone to cause an exit, which the zone must still log and the destroyed
    // listener must not.
    third->transform()->SetPosition(Vec3(5.0f, 0.0f, 0.0f));
    Steps(2);
    const Strings calls = Collapsed();
    EXPECT_EQ(calls.back(), "zone.trigger exit third");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "third.trigger enter zone"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "third.trigger exit zone"), 0);

    // A component destroyed in an earlier call of the same delivery is skipped.
    GameObject* fourth = GameObject::Create("fourth");
    fourth->AddComponent<SphereCollider>()->SetRadius(0.25f);
    fourth->AddComponent<Rigidbody>();
    fourth->AddComponent<Listener>();
    zone->GetComponent<Listener>()->onTriggerEnter = [](Collider& other) {
        // Destroys only the listener; the object and its collider stay, so the pair itself goes
        // on.
        GameObject::Destroy(other.gameObject()->GetComponent<Listener>());
    };
    Take();
    Steps(2);
    // The plain log and not Collapsed, so that every call of both steps is checked.
    const Strings fourthCalls = Take();
    EXPECT_EQ(fourthCalls.front(), "zone.trigger enter fourth");
    EXPECT_EQ(std::count(fourthCalls.begin(), fourthCalls.end(), "fourth.trigger enter zone"), 0);
}

TEST_F(PhysicsComponentTest, ContactHandlersMayDestroyEitherSide) {
    Ground();
    std::vector<GameObject*> crates;
    for (int i = 0; i < 4; ++i) {
        // Spaced 2 apart and 1 wide, the crates touch only the ground, and all have the same 0.1
        // to fall.
        GameObject* c = Crate("crate" + std::to_string(i), Vec3(2.0f * static_cast<float>(i), 0.6f, 0.0f));
        auto* l = c->AddComponent<Listener>();
        // Each crate destroys the next one and itself on its first contact.
        l->onEnter = [c, i, &crates](const Contact&) {
            // The vector is captured by reference and is complete by the time a handler runs. The
            // last crate has no next one, which the index test covers.
            if (i + 1 < static_cast<int>(crates.size()))
                GameObject::Destroy(crates[static_cast<std::size_t>(i + 1)]);
            // A crate may be destroyed both by its neighbour and by itself in one step; this has
            // to be harmless. Whatever the order of the calls, none of the four remains.
            GameObject::Destroy(c);
        };
        crates.push_back(c);
    }
    Steps(10);
    // The ground has no body and so does not count.
    EXPECT_EQ(PhysicsSystem::Instance().world().bodyCount(), 0);
    EXPECT_EQ(PhysicsSystem::Instance().world().contactPairCount(), 0);
}

// ---------------------------------------------------------------- queries

class PhysicsQueryComponentTest : public PhysicsComponentTest {
protected:
    // posts[i] stands at x = 5 * (i + 1) and is a unit box, so its faces are 0.5 to each side.
    std::vector<Collider*> posts;
    // Posts at x = 5, 10, 15 on layers 1, 2, 1.
    void SetUp() override {
        PhysicsComponentTest::SetUp();
        const int layers[] = {1, 2, 1};
        for (int i = 0; i < 3; ++i) {
            GameObject* o = GameObject::Create("post" + std::to_string(i));
            o->SetLayer(layers[i]);
            o->transform()->SetPosition(Vec3(5.0f * static_cast<float>(i + 1), 0.0f, 0.0f));
            posts.push_back(o->AddComponent<BoxCollider>());
        }
    }
};

TEST_F(PhysicsQueryComponentTest, RaycastsHonourTheLayerMask) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), 100.0f, kAllLayers, hit));
    EXPECT_EQ(hit.collider, posts[0]);
    // The distance is to the near face: 5 - 0.5 = 4.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_EQ(hit.transform(), posts[0]->transform());
    // The first post stands in the way but is on layer 1: the mask lets the ray through it to the
    // one behind.
    ASSERT_TRUE(Physics::Raycast(Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), 100.0f, LayerBit(2), hit));
    EXPECT_EQ(hit.collider, posts[1]);
    EXPECT_FALSE(Physics::Raycast(Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), 100.0f, LayerBit(3)));

    std::vector<RaycastHit> hits;
    ASSERT_EQ(
        Physics::RaycastAll(Vec3(20.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f), 100.0f, LayerBit(1), hits), 2);
    // The hits come in order along the ray, which here runs from x = 20 backwards, so the post at
    // 15 precedes the one at 5. The post at 10 is on layer 2 and is left out.
    EXPECT_EQ(hits[0].collider, posts[2]);
    EXPECT_EQ(hits[1].collider, posts[0]);
}

TEST_F(PhysicsQueryComponentTest, OverlapIntoATooSmallBufferReportsFull) {
    // The caller's loop: double the buffer while the query fills it.
    std::vector<Collider*> buffer(1);
    bool full = true;
    int count = 0;
    int rounds = 0;
    while (full) {
        // The sphere reaches from x = 4 to 16 and touches all three posts. A count from a full
        // buffer may be short, so only the last round's is used.
        count = Physics::OverlapSphere(Vec3(10.0f, 0.0f, 0.0f), 6.0f, buffer, kAllLayers, &full);
        if (full) buffer.resize(buffer.size() * 2);
        ++rounds;
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(rounds, 3);  // 1 (full), 2 (full), 4
    // The post made first comes first, although the sphere is centred on the second: the results
    // are not sorted by distance.
    EXPECT_EQ(buffer[0], posts[0]);
    // The second argument is half the size, so the box covers x = 14 to 16 and reaches only the
    // last post.
    EXPECT_EQ(Physics::OverlapBox(Vec3(15.0f, 0.0f, 0.0f), Vec3(1.0f), IdentityQuat(), buffer, LayerBit(1)),
              1);
    EXPECT_EQ(buffer[0], posts[2]);
}

TEST_F(PhysicsQueryComponentTest, MovedCollidersAreFoundAfterASync) {
    posts[0]->transform()->SetPosition(Vec3(0.0f, 10.0f, 0.0f));
    // No step runs in this test, so the world would still hold the post at its old place without
    // this call.
    Physics::SyncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0.0f, 20.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), 100.0f, kAllLayers, hit));
    EXPECT_EQ(hit.collider, posts[0]);
}

// ---------------------------------------------------------------- joints

class PhysicsJointComponentTest : public PhysicsComponentTest {
protected:
    GameObject* car = nullptr;
    GameObject* trailer = nullptr;
    ConfigurableJoint* joint = nullptr;
    void SetUp() override {
        PhysicsComponentTest::SetUp();
        Physics::SetGravity(Vec3(0.0f));
        car = Crate("car", Vec3(0.0f));
        trailer = Crate("trailer", Vec3(0.0f, 0.0f, -2.0f));
        joint = trailer->AddComponent<ConfigurableJoint>();
        // One metre ahead of the trailer at z = -2 is z = -1, the same point as the car's anchor
        // one metre behind its centre. The joint starts without strain and does not pull the
        // bodies together.
        joint->SetAnchor(Vec3(0.0f, 0.0f, 1.0f));
        joint->SetConnectedBody(car->GetComponent<Rigidbody>());
        joint->SetConnectedAnchor(Vec3(0.0f, 0.0f, -1.0f));
        // Only the three linear motions are locked here; each test decides about the angular ones.
        joint->SetXMotion(JointMotion::Locked);
        joint->SetYMotion(JointMotion::Locked);
        joint->SetZMotion(JointMotion::Locked);
    }
    // Where the trailer is, in the car's axes.
    Vec3 Offset() const {
        // Undoing the car's rotation makes the offset independent of which way the car has turned.
        return glm::inverse(car->transform()->rotation()) *
               (trailer->transform()->position() - car->transform()->position());
    }
};

TEST_F(PhysicsJointComponentTest, ALockedJointTowsTheTrailer) {
    joint->SetAngularXMotion(JointMotion::Locked);
    joint->SetAngularYMotion(JointMotion::Locked);
    joint->SetAngularZMotion(JointMotion::Locked);
    Rigidbody* body = car->GetComponent<Rigidbody>();
    for (int i = 0; i < 50; ++i) {
        // Added anew before each step, as a force acts for one step only.
        body->AddForce(Vec3(0.0f, 0.0f, 10.0f));
        Steps(1);
    }
    EXPECT_GT(trailer->transform()->position().z, 0.0f);  // pulled 2 m and more
    // With all six motions locked the trailer keeps its place and its angle behind the car, so the
    // starting offset must still hold to 3 cm.
    EXPECT_NEAR(glm::length(Offset() - Vec3(0.0f, 0.0f, -2.0f)), 0.0f, 0.03f);
    EXPECT_FALSE(joint->jointId().IsNone());
}

TEST_F(PhysicsJointComponentTest, FreeAxesLetItSwingAndDisablingLetsGo) {
    // Angular motions free: knocked sideways, the trailer swings about the hitch
    // behind the heavy car.
    car->GetComponent<Rigidbody>()->SetMass(100.0f);
    // Acts on the trailer's centre, one metre behind the hitch, so it turns the trailer about the
    // hitch.
    trailer->GetComponent<Rigidbody>()->AddImpulse(Vec3(1.0f, 0.0f, 0.0f));
    Steps(20);
    const Vec3 hitchOnTrailer = trailer->transform()->TransformPoint(Vec3(0.0f, 0.0f, 1.0f));
    const Vec3 hitchOnCar = car->transform()->TransformPoint(Vec3(0.0f, 0.0f, -1.0f));
    // Both points are the hitch, each computed from its own body; the distance between them is the
    // joint's error.
    EXPECT_LT(glm::length(hitchOnTrailer - hitchOnCar), 0.02f);
    // Rounding can take the dot product of two unit vectors slightly past 1, where acos gives NaN;
    // the clamp prevents that.
    const float swing = glm::degrees(std::acos(
        std::clamp(glm::dot(trailer->transform()->forward(), car->transform()->forward()), -1.0f, 1.0f)));
    EXPECT_GT(swing, 5.0f);

    joint->SetEnabled(false);
    // Checked before any step: disabling removes the joint from the world at once.
    EXPECT_TRUE(joint->jointId().IsNone());
    // Drives the trailer away from the car. Were the joint still there, the gap between the two
    // anchors would stay near zero.
    trailer->GetComponent<Rigidbody>()->SetVelocity(Vec3(0.0f, 0.0f, -3.0f));
    Steps(20);
    EXPECT_GT(glm::length(trailer->transform()->TransformPoint(Vec3(0.0f, 0.0f, 1.0f)) -
                          car->transform()->TransformPoint(Vec3(0.0f, 0.0f, -1.0f))),
              0.5f);
}

TEST_F(PhysicsJointComponentTest, AGoneConnectedBodyHoldsNothing) {
    GameObject::Destroy(car);
    // Gives the destruction, which waits for the end of the frame, time to happen.
    Steps(2);
    EXPECT_TRUE(joint->jointId().IsNone());
    // The joint must answer null for a destroyed body and not hand out a stale pointer.
    EXPECT_EQ(joint->connectedBody(), nullptr);
}

}  // namespace
}  // namespace dt
