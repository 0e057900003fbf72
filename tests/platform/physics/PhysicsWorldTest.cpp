// The physics world on its own: bodies, colliders, events, queries, joints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/LogCapture.h"
#include "platform/physics/PhysicsWorld.h"

namespace dt {
namespace {

// Fifty steps make a second, so step counts below read as time: 250 steps are 5 s. Expected values
// such as force * kStep / mass are built from it too.
constexpr float kStep = 0.02f;

// Records every event as "<phase> <userA>-<userB>" (triggers: trigger first).
class Recorder : public PhysicsListener {
public:
    std::vector<std::string> events;
    // Holds contact pairs only, so once trigger events are mixed in, an index here no longer
    // matches the same index in `events`.
    std::vector<ContactPair> contacts;
    // Optional hooks that let a test act from inside a delivery, for example by removing a
    // collider while its own event is being reported.
    std::function<void(PairPhase, const ContactPair&)> onContact;
    std::function<void(PairPhase, const TriggerPair&)> onTrigger;

    void OnContact(PairPhase phase, const ContactPair& pair) override {
        events.push_back(Name(phase) + " " + std::to_string(pair.userA) + "-" + std::to_string(pair.userB));
        contacts.push_back(pair);
        // The hook runs last. If it removes a collider, the exit that this sets off re-enters the
        // recorder and lands after the event that caused it.
        if (onContact) onContact(phase, pair);
    }
    void OnTrigger(PairPhase phase, const TriggerPair& pair) override {
        events.push_back("trigger " + Name(phase) + " " + std::to_string(pair.userTrigger) + "-" +
                         std::to_string(pair.userOther));
        if (onTrigger) onTrigger(phase, pair);
    }
    static std::string Name(PairPhase p) {
        return p == PairPhase::Enter ? "enter" : p == PairPhase::Stay ? "stay" : "exit";
    }
    // The events with consecutive repeats collapsed ("stay" x 20 -> one "stay").
    std::vector<std::string> Collapsed() const {
        // Only neighbours are compared, so two pairs that take turns ("stay 1-2", "stay 1-3",
        // "stay 1-2") keep all three entries. Tests that use this have one pair, or few enough
        // steps for the order to be written out.
        std::vector<std::string> out;
        for (const auto& e : events)
            if (out.empty() || out.back() != e) out.push_back(e);
        return out;
    }
};

ShapeSettings Box(const Vec3& half) {
    ShapeSettings s;
    s.kind = ShapeKind::Box;
    s.halfExtents = half;
    return s;
}

ShapeSettings Sphere(float radius) {
    ShapeSettings s;
    s.kind = ShapeKind::Sphere;
    s.radius = radius;
    return s;
}

// Gives each test its own world, with a recorder attached as the listener. Objects are told apart
// by their user data, which is what the recorded event names show. Derived fixtures must call this
// SetUp first, or no events reach the recorder.
class PhysicsWorldTest : public ::testing::Test {
protected:
    PhysicsWorld world;
    Recorder recorder;

    void SetUp() override { world.SetListener(&recorder); }

    // A static box whose top face is at y = 0.
    ColliderId Ground(std::uint64_t user = 1, int layer = 0) {
        // No body is set, which makes the collider static and its position a world position. The
        // centre lies 0.5 below zero and the half height is 0.5, hence the top at 0.
        ColliderSettings c;
        c.shape = Box(Vec3(20.0f, 0.5f, 20.0f));
        c.position = Vec3(0.0f, -0.5f, 0.0f);
        c.userData = user;
        c.layer = layer;
        return world.AddCollider(c);
    }
    // Adds a body with one collider centred on it. Both get the same user id, but events report
    // the collider's, as the compound test shows with a body that has no id of its own.
    BodyId Body(const Vec3& position, const ShapeSettings& shape, std::uint64_t user = 2, float mass = 1.0f,
                int layer = 0) {
        BodySettings b;
        b.position = position;
        b.mass = mass;
        b.userData = user;
        const BodyId id = world.AddBody(b);
        ColliderSettings c;
        c.shape = shape;
        c.body = id;
        c.userData = user;
        c.layer = layer;
        world.AddCollider(c);
        return id;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            // The step moves the world and the dispatch then hands its events to the recorder.
            // Tests that call world.Step by themselves look at motion alone and get no step events
            // recorded.
            world.Step(kStep);
            world.DispatchEvents();
        }
    }
};

// ---------------------------------------------------------------- bodies

TEST_F(PhysicsWorldTest, FallingBoxComesToRestOnTheGround) {
    Ground();
    const BodyId box = Body(Vec3(0.0f, 3.0f, 0.0f), Box(Vec3(0.5f)));
    // At 9.81 m/s² the 2.5 m drop takes about 36 steps. The rest of the 5 s lets the box settle
    // and fall asleep, which the last check needs.
    Steps(250);
    EXPECT_NEAR(world.BodyPosition(box).y, 0.5f, 0.02f);
    EXPECT_LT(glm::length(world.Velocity(box)), 0.05f);
    EXPECT_TRUE(world.IsSleeping(box));
}

TEST_F(PhysicsWorldTest, ImpulsesAndForcesChangeVelocityByNewtonsLaw) {
    // Without gravity, every change of velocity below comes from the impulse or force just
    // applied.
    world.SetGravity(Vec3(0.0f));
    const BodyId b = Body(Vec3(0.0f), Sphere(0.5f), 2, 2.0f);
    world.AddImpulse(b, Vec3(4.0f, 0.0f, 0.0f));
    EXPECT_NEAR(world.Velocity(b).x, 2.0f, 1e-5f);  // J / m, at once

    // 10 N for 0.02 s on 2 kg gives 0.1 m/s. Unlike the impulse, the force shows in the velocity
    // only after a step. If it stayed on for the second step, the check after that would read 0.2.
    world.AddForce(b, Vec3(0.0f, 10.0f, 0.0f));
    world.Step(kStep);
    EXPECT_NEAR(world.Velocity(b).y, 10.0f * kStep / 2.0f, 1e-5f);  // F dt / m
    world.Step(kStep);                                              // a force lasts one step
    EXPECT_NEAR(world.Velocity(b).y, 10.0f * kStep / 2.0f, 1e-5f);

    // Off the centre, a force also turns the body; its push on the centre is the same.
    const Vec3 before = world.Velocity(b);
    // The lever arm is 0.5 m along x and the force 10 N along z, so the torque is 5 N·m about the
    // y axis, while the centre still gains the same 0.1 m/s.
    world.AddForceAtPosition(b, Vec3(0.0f, 0.0f, 10.0f), world.WorldCenterOfMass(b) + Vec3(0.5f, 0.0f, 0.0f));
    world.Step(kStep);
    EXPECT_NEAR(world.Velocity(b).z - before.z, 10.0f * kStep / 2.0f, 1e-5f);
    EXPECT_GT(glm::length(world.AngularVelocity(b)), 0.01f);
}

TEST_F(PhysicsWorldTest, FrozenAxesDoNotTurn) {
    world.SetGravity(Vec3(0.0f));
    const BodyId b = Body(Vec3(0.0f), Box(Vec3(0.5f, 0.2f, 1.0f)));
    // X and Z are frozen and Y is left free. The torque is equal on all three axes, so only the
    // freeze can explain the different results.
    world.SetFreezeRotation(b, true, false, true);
    for (int i = 0; i < 20; ++i) {
        world.AddTorque(b, Vec3(5.0f, 5.0f, 5.0f));
        world.Step(kStep);
    }
    const Vec3 w = world.AngularVelocity(b);
    // The frozen axes are held to zero, not merely slowed; the tolerance of this check around zero
    // is next to nothing.
    EXPECT_FLOAT_EQ(w.x, 0.0f);
    EXPECT_FLOAT_EQ(w.z, 0.0f);
    EXPECT_GT(w.y, 0.1f);
}

TEST_F(PhysicsWorldTest, KinematicBodyMovesOnlyWhereItIsPutAndPushes) {
    world.SetGravity(Vec3(0.0f));
    BodySettings k;
    k.kinematic = true;
    const BodyId pusher = world.AddBody(k);
    ColliderSettings c;
    c.shape = Box(Vec3(0.5f));
    c.body = pusher;
    world.AddCollider(c);
    // The ball's near side is at x = 0.7 and the pusher's face at 0.5. At 0.05 m a step the gap of
    // 0.2 closes after about four steps, and the other steps push.
    const BodyId ball = Body(Vec3(1.2f, 0.0f, 0.0f), Sphere(0.5f));

    world.AddForce(pusher, Vec3(1000.0f, 0.0f, 0.0f));  // ignored
    for (int i = 1; i <= 30; ++i) {
        world.SetBodyPose(pusher, Vec3(0.05f * static_cast<float>(i), 0.0f, 0.0f), IdentityQuat());
        world.Step(kStep);
    }
    EXPECT_NEAR(world.BodyPosition(pusher).x, 1.5f, 1e-5f);
    // The velocity of a kinematic body follows from how far its pose moved in the step: 0.05 m in
    // 0.02 s is 2.5 m/s.
    EXPECT_NEAR(world.Velocity(pusher).x, 0.05f / kStep, 1e-3f);
    EXPECT_GT(world.BodyPosition(ball).x, 2.0f);  // pushed ahead of the pusher's face
}

TEST_F(PhysicsWorldTest, CentreOfMassFollowsTheCollidersUntilSet) {
    world.SetGravity(Vec3(0.0f));
    BodySettings bs;
    bs.position = Vec3(10.0f, 0.0f, 0.0f);
    const BodyId b = world.AddBody(bs);
    ColliderSettings c;
    c.body = b;
    c.shape = Box(Vec3(0.5f));
    c.position = Vec3(-1.0f, 0.0f, 0.0f);
    world.AddCollider(c);
    c.shape = Box(Vec3(1.0f));  // eight times the volume
    c.position = Vec3(1.0f, 0.0f, 0.0f);
    world.AddCollider(c);
    // The volumes are 1 and 8, so the centre is (-1 * 1 + 1 * 8) / 9 = 0.778. It is given in the
    // body's own space; the body's position of x = 10 does not enter.
    EXPECT_NEAR(world.CenterOfMass(b).x, (-1.0f + 8.0f) / 9.0f, 1e-5f);

    world.SetCenterOfMass(b, Vec3(0.0f, -0.5f, 0.0f));
    EXPECT_NEAR(world.WorldCenterOfMass(b).y, -0.5f, 1e-5f);
    EXPECT_NEAR(world.BodyPosition(b).x, 10.0f, 1e-5f);  // the pose stays
    // An impulse at the centre of mass pushes without turning.
    world.AddImpulseAtPosition(b, Vec3(0.0f, 0.0f, 1.0f), world.WorldCenterOfMass(b));
    EXPECT_LT(glm::length(world.AngularVelocity(b)), 1e-5f);
    // Goes back to the centre worked out from the colliders. Both boxes sit at y = 0, so the -0.5
    // set by hand must be gone.
    world.ResetCenterOfMass(b);
    EXPECT_NEAR(world.CenterOfMass(b).y, 0.0f, 1e-5f);
}

TEST_F(PhysicsWorldTest, BadValuesAreRefusedWithAWarning) {
    // Captures from before the body is made, so the count of five also proves that the valid
    // set-up calls give no warning.
    LogCapture log;
    const BodyId b = Body(Vec3(0.0f), Sphere(0.5f), 2, 3.0f);
    world.SetMass(b, -1.0f);
    world.SetMass(b, NAN);
    EXPECT_FLOAT_EQ(world.Mass(b), 3.0f);
    world.SetBodyPose(b, Vec3(NAN), IdentityQuat());
    EXPECT_TRUE(std::isfinite(world.BodyPosition(b).x));
    world.Step(0.0f);
    world.SetLayerCollision(3, 40, false);
    int warnings = 0;
    for (const auto& l : log.Lines()) warnings += l.level == LogLevel::Warning;
    // One warning for each refused call: negative mass, NaN mass, NaN position, a step of zero
    // length and a layer index of 40.
    EXPECT_EQ(warnings, 5);
}

TEST_F(PhysicsWorldTest, StaleHandlesAnswerNothing) {
    const BodyId first = Body(Vec3(0.0f), Sphere(0.5f));
    world.RemoveBody(first);
    const BodyId second = Body(Vec3(5.0f, 0.0f, 0.0f), Sphere(0.5f));
    // Slots are recycled, so a slot number alone does not identify a body. The handles must differ
    // in something else for the old one to stay dead.
    EXPECT_EQ(first.slot, second.slot);  // the slot is reused ...
    EXPECT_FALSE(world.IsAlive(first));  // ... but the old handle stays dead
    EXPECT_TRUE(world.IsAlive(second));
    // An impulse through the old handle must not reach the body that now lives in the same slot.
    world.AddImpulse(first, Vec3(100.0f, 0.0f, 0.0f));
    EXPECT_EQ(world.Velocity(second), Vec3(0.0f));
    // A dead handle reads as zero. The second body is at x = 5, so a zero also shows that its
    // position was not returned by mistake.
    EXPECT_EQ(world.BodyPosition(first), Vec3(0.0f));
}

TEST_F(PhysicsWorldTest, RemovingABodyLeavesItsCollidersAsStaticGeometry) {
    const BodyId b = Body(Vec3(0.0f, 3.0f, 0.0f), Box(Vec3(0.5f)), 7);
    ColliderId collider;
    {
        // Body() returns only the body's handle, so the ray from above is used to get hold of the
        // collider's.
        RayHit hit;
        ASSERT_TRUE(world.Raycast(Vec3(0.0f, 10.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), 20.0f, kAllLayers, &hit));
        collider = hit.collider;
    }
    // No step has run yet, so the box is still at y = 3 when it loses its body and becomes static
    // there.
    world.RemoveBody(b);
    EXPECT_TRUE(world.IsAlive(collider));
    EXPECT_TRUE(world.ColliderBody(collider).IsNone());
    // A ball dropped on it rests on top.
    const BodyId ball = Body(Vec3(0.0f, 6.0f, 0.0f), Sphere(0.5f), 8);
    Steps(200);
    // There is no ground in this test. The box's top is at 3 + 0.5, and the ball's radius adds
    // another 0.5.
    EXPECT_NEAR(world.BodyPosition(ball).y, 4.0f, 0.03f);
}

// ---------------------------------------------------------------- contacts

TEST_F(PhysicsWorldTest, ContactEntersStaysAndExitsWithTheRightCounterpart) {
    Ground(1);
    // The box falls 0.5 m and lands at about 3.1 m/s. With 4 kg that takes an impulse of about
    // 12.5 to stop, well over the limits of 2 m/s and 8 checked below.
    const BodyId box = Body(Vec3(0.0f, 1.0f, 0.0f), Box(Vec3(0.5f)), 2, 4.0f);
    Steps(60);
    ASSERT_FALSE(recorder.contacts.empty());
    // Refers into the recorder's vector, which grows as further events arrive. Finish reading it
    // before the next Steps call, as a push may move the elements.
    const ContactPair& hit = recorder.contacts.front();
    EXPECT_EQ(recorder.events.front(), "enter 1-2");
    // Seen from the ground (a): the normal points from the box down into it, the
    // box came down, and the impulse on the ground points down too.
    EXPECT_NEAR(hit.normal.y, -1.0f, 1e-3f);
    EXPECT_LT(hit.relativeVelocity.y, -2.0f);
    EXPECT_GT(hit.impulseMagnitude, 4.0f * 2.0f);
    EXPECT_LT(hit.impulse.y, 0.0f);
    EXPECT_NEAR(hit.point.y, 0.0f, 0.02f);

    // The teleport lifts the box clear of the ground, and two steps of falling from y = 5 cannot
    // bring it back. The pair therefore ends with an exit, which carries no impulse.
    world.SetBodyPose(box, Vec3(0.0f, 5.0f, 0.0f), IdentityQuat());
    Steps(2);
    EXPECT_EQ(recorder.Collapsed(), (std::vector<std::string>{"enter 1-2", "stay 1-2", "exit 1-2"}));
    EXPECT_EQ(recorder.contacts.back().impulseMagnitude, 0.0f);
}

TEST_F(PhysicsWorldTest, SleepingPairsStayTouchingWithoutStayEvents) {
    Ground(1);
    // Starts exactly at its resting height, so there is no fall to settle before it can sleep.
    const BodyId box = Body(Vec3(0.0f, 0.5f, 0.0f), Box(Vec3(0.5f)));
    Steps(200);
    ASSERT_TRUE(world.IsSleeping(box));
    recorder.events.clear();
    Steps(10);
    EXPECT_TRUE(recorder.events.empty());
    // The pair is still counted while both sides are quiet. A missing stay event therefore does
    // not mean that the contact has ended; only an exit does.
    EXPECT_EQ(world.contactPairCount(), 1);
}

TEST_F(PhysicsWorldTest, TheLayerMatrixDecidesWhatCollides) {
    Ground(1, 3);
    const BodyId ghostly = Body(Vec3(-2.0f, 1.0f, 0.0f), Sphere(0.5f), 2, 1.0f, 4);
    const BodyId solid = Body(Vec3(2.0f, 1.0f, 0.0f), Sphere(0.5f), 3, 1.0f, 5);
    // The matrix is symmetric: it is set here as (3, 4) and read back as (4, 3). Further down (5,
    // 3) is cleared the other way round.
    world.SetLayerCollision(3, 4, false);
    EXPECT_FALSE(world.LayersCollide(4, 3));
    Steps(60);
    // In 60 steps (1.2 s) the ball falls about 7 m from y = 1, so it has gone right through the
    // ground, which is 1 m thick.
    EXPECT_LT(world.BodyPosition(ghostly).y, -1.0f);
    EXPECT_NEAR(world.BodyPosition(solid).y, 0.5f, 0.03f);
    EXPECT_EQ(recorder.Collapsed(), (std::vector<std::string>{"enter 1-3", "stay 1-3"}));

    // Turned off while touching: the pair ends and the body falls through.
    world.SetLayerCollision(5, 3, false);
    // 0.6 s of free fall is about 1.8 m, which takes the ball from 0.5 to roughly -1.3.
    Steps(30);
    EXPECT_EQ(recorder.Collapsed().back(), "exit 1-3");
    EXPECT_LT(world.BodyPosition(solid).y, -0.5f);
}

TEST_F(PhysicsWorldTest, CompoundContactsNameTheColliderThatTouches) {
    Ground(1);
    BodySettings bs;
    bs.position = Vec3(0.0f, 2.0f, 0.0f);
    const BodyId b = world.AddBody(bs);
    ColliderSettings c;
    c.body = b;
    c.shape = Box(Vec3(0.5f));
    // The ids are set on the colliders and not on the body, so the expected "1-10" shows that a
    // contact names the part that touches.
    c.userData = 10;  // the lower part
    c.position = Vec3(0.0f, -1.0f, 0.0f);
    world.AddCollider(c);
    c.userData = 11;  // above it, never touching the ground
    c.position = Vec3(0.0f, 0.0f, 0.0f);
    world.AddCollider(c);
    Steps(100);
    // The lower box reaches 1 + 0.5 below the body's origin, so the body rests at 1.5.
    EXPECT_NEAR(world.BodyPosition(b).y, 1.5f, 0.03f);
    EXPECT_EQ(recorder.Collapsed(), (std::vector<std::string>{"enter 1-10", "stay 1-10"}));
}

// A touch zone added to a car: a solid child collider is made a trigger and then
// resized. It must leave the body's compound at once (the body rests on its box,
// not on the sphere below it), and the resize must not leave the compound with
// the old, freed shape.
TEST_F(PhysicsWorldTest, AChildColliderMadeATriggerLeavesTheBodyShape) {
    Ground(1);
    BodySettings bs;
    bs.position = Vec3(0.0f, 3.0f, 0.0f);
    const BodyId b = world.AddBody(bs);
    ColliderSettings c;
    c.body = b;
    c.shape = Box(Vec3(0.5f));
    c.userData = 10;
    world.AddCollider(c);
    c.shape = Sphere(0.5f);
    c.position = Vec3(0.0f, -1.0f, 0.0f);
    c.userData = 11;
    const ColliderId zone = world.AddCollider(c);
    // As a solid part the sphere would reach 1.5 below the body and hold it at y = 1.5. As a
    // trigger it sinks into the ground and the box alone carries the body, at 0.5.
    world.SetColliderTrigger(zone, true);
    world.SetColliderShape(zone, Sphere(0.8f));
    Steps(250);
    EXPECT_NEAR(world.BodyPosition(b).y, 0.5f, 0.03f);
    // A second resize, now with the body at rest, must not change what it stands on either.
    world.SetColliderShape(zone, Sphere(0.3f));
    Steps(5);
    EXPECT_NEAR(world.BodyPosition(b).y, 0.5f, 0.03f);
}

TEST_F(PhysicsWorldTest, RemovingAColliderEndsItsPairsAtOnce) {
    Ground(1);
    Body(Vec3(-2.0f, 0.5f, 0.0f), Box(Vec3(0.5f)), 2);
    Body(Vec3(2.0f, 0.5f, 0.0f), Box(Vec3(0.5f)), 3);
    // Gets the enter events out of the way, so that the list cleared next begins with stays.
    Steps(5);
    recorder.events.clear();
    // Removing the other box from inside an enter or stay callback: the exit comes at
    // once, and nothing more of that pair follows in the same delivery.
    bool removed = false;
    recorder.onContact = [&](PairPhase, const ContactPair& pair) {
        if (!removed && pair.userB == 2) {
            // Must be set before the removal: the exit is delivered from inside RemoveCollider and
            // calls this hook again with the same userB, which would otherwise remove the collider
            // a second time.
            removed = true;
            world.RemoveCollider(pair.b);
        }
    };
    Steps(2);
    // The first step gives the stay, the exit it provokes, and the stay of the other box. The
    // second step has only the other box left to report.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"stay 1-2", "exit 1-2", "stay 1-3", "stay 1-3"}));
}

TEST_F(PhysicsWorldTest, StaticMeshHoldsBodiesAndBadMeshesAreRefused) {
    auto mesh = std::make_shared<TriangleMesh>();
    mesh->vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    // This winding makes both triangles face up, towards the falling ball. For the first, (20, 0,
    // 20) x (20, 0, 0) points along +y.
    mesh->indices = {0, 2, 1, 0, 3, 2};
    ColliderSettings c;
    c.shape.kind = ShapeKind::Mesh;
    c.shape.mesh = mesh;
    c.userData = 1;
    world.AddCollider(c);
    const BodyId ball = Body(Vec3(0.0f, 2.0f, 0.0f), Sphere(0.5f));
    Steps(150);
    EXPECT_NEAR(world.BodyPosition(ball).y, 0.5f, 0.03f);

    LogCapture log;
    auto broken = std::make_shared<TriangleMesh>(*mesh);
    broken->indices.push_back(9);  // past the vertices, and not a whole triangle
    c.shape.mesh = broken;
    // Set well away from the good mesh, which ends at x = 10, so the ray below could hit nothing
    // but the broken one.
    c.position = Vec3(50.0f, 0.0f, 0.0f);
    const ColliderId bad = world.AddCollider(c);
    // A refused mesh still yields a live handle, but with no shape behind it. The two faults in
    // the indices give one log line together.
    EXPECT_TRUE(world.IsAlive(bad));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_FALSE(world.Raycast(Vec3(50.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), 10.0f, kAllLayers, nullptr));
}

// ---------------------------------------------------------------- triggers

class PhysicsTriggerTest : public PhysicsWorldTest {
protected:
    // A static sphere of radius 1 at the origin with user id 100. With gravity off, bodies stay
    // where a test puts them or keep their set velocity.
    ColliderId trigger;
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        world.SetGravity(Vec3(0.0f));
        ColliderSettings c;
        c.shape = Sphere(1.0f);
        c.trigger = true;
        c.userData = 100;
        trigger = world.AddCollider(c);
    }
};

TEST_F(PhysicsTriggerTest, ABodyPassingThroughEntersStaysAndExits) {
    const BodyId b = Body(Vec3(-3.0f, 0.0f, 0.0f), Sphere(0.25f), 2);
    // At 0.1 m a step the ball overlaps while its centre is within 1 + 0.25 of the origin, from
    // about step 18 to step 43. After 100 steps it is at x = 7.
    world.SetVelocity(b, Vec3(5.0f, 0.0f, 0.0f));
    Steps(100);
    EXPECT_GT(world.BodyPosition(b).x, 5.0f);  // a trigger does not stop anything
    EXPECT_EQ(recorder.Collapsed(),
              (std::vector<std::string>{"trigger enter 100-2", "trigger stay 100-2", "trigger exit 100-2"}));
}

TEST_F(PhysicsTriggerTest, OverlapIsExactNotTheBoundingBox) {
    // Inside the trigger's bounding box, outside the sphere.
    Body(Vec3(0.8f, 0.8f, 0.0f), Sphere(0.1f), 2);
    // The centres are 1.13 apart and the radii add up to 1.1, so the spheres just miss each other,
    // although 0.8 is within the trigger's box of 1.0 on each axis.
    Steps(5);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(PhysicsTriggerTest, DisablingWhileSomethingIsInsideReportsTheExitAtOnce) {
    Body(Vec3(0.0f), Sphere(0.25f), 2);
    Steps(3);
    recorder.events.clear();
    // No step or dispatch lies between this call and the check: the exit is delivered from inside
    // the call. The steps after it must not report it again.
    world.SetColliderEnabled(trigger, false);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"trigger exit 100-2"}));
    Steps(3);
    EXPECT_EQ(recorder.events.size(), 1u);
    world.SetColliderEnabled(trigger, true);
    Steps(1);
    EXPECT_EQ(recorder.events.back(), "trigger enter 100-2");
}

// A parked car inside a mission trigger that is switched on, or moved over it,
// must still be reported although it sleeps.
TEST_F(PhysicsTriggerTest, ASleepingBodyIsReportedByATriggerThatAppearsOrMovesOverIt) {
    world.SetGravity(Vec3(0.0f, -9.81f, 0.0f));
    // The trigger has to be off while the car comes to rest, so that it later appears over a body
    // that is already asleep.
    world.SetColliderEnabled(trigger, false);
    world.SetColliderPose(trigger, Vec3(0.0f, 0.25f, 0.0f), IdentityQuat());
    Ground(1);
    const BodyId car = Body(Vec3(0.0f, 0.25f, 0.0f), Sphere(0.25f), 2);
    Steps(300);
    // Without this the test could pass on an awake body and prove nothing about sleeping ones.
    ASSERT_TRUE(world.IsSleeping(car));
    recorder.events.clear();

    world.SetColliderEnabled(trigger, true);
    Steps(2);
    // Looks for the one event instead of comparing the list, since the car's contact with the
    // ground may add events of its own.
    EXPECT_THAT(recorder.events, ::testing::Contains("trigger enter 100-2"));

    world.SetColliderPose(trigger, Vec3(30.0f, 0.25f, 0.0f), IdentityQuat());
    // Gives the car time to be asleep again before the trigger returns, whether or not the earlier
    // changes woke it. Clearing the list afterwards also drops the exit.
    Steps(300);
    ASSERT_TRUE(world.IsSleeping(car));
    recorder.events.clear();
    world.SetColliderPose(trigger, Vec3(0.0f, 0.25f, 0.0f), IdentityQuat());
    Steps(2);
    EXPECT_THAT(recorder.events, ::testing::Contains("trigger enter 100-2"));
}

TEST_F(PhysicsTriggerTest, StaticGeometryIsNotReportedButTriggersOnBodiesAre) {
    ColliderSettings wall;
    wall.shape = Box(Vec3(0.5f));
    wall.userData = 3;
    world.AddCollider(wall);  // static, inside the static trigger: nothing
    // A trigger carried by a kinematic body, moved over the static wall.
    BodySettings k;
    k.kinematic = true;
    k.position = Vec3(5.0f, 0.0f, 0.0f);
    const BodyId carrier = world.AddBody(k);
    ColliderSettings sensor;
    sensor.body = carrier;
    sensor.shape = Sphere(0.5f);
    sensor.trigger = true;
    sensor.userData = 4;
    world.AddCollider(sensor);
    Steps(2);
    EXPECT_TRUE(recorder.events.empty());
    // Brings the sensor over both the static trigger and the wall. The first of the two steps
    // gives the enters, the second the stays.
    world.SetBodyPose(carrier, Vec3(0.0f, 0.0f, 0.0f), IdentityQuat());
    Steps(2);
    // Two triggers meet once (the static one in the lower slot); the wall counts for the sensor.
    EXPECT_EQ(recorder.Collapsed(), (std::vector<std::string>{"trigger enter 100-4", "trigger enter 4-3",
                                                              "trigger stay 100-4", "trigger stay 4-3"}));
}

// ---------------------------------------------------------------- queries

class PhysicsQueryTest : public PhysicsWorldTest {
protected:
    // Boxes on the x axis at 5 (layer 1), 10 (layer 2), 15 (layer 1), and a trigger at 2.
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        // With a half size of 0.5 the near faces seen from the origin are at 4.5, 9.5 and 14.5,
        // and the trigger's at 1.5. User ids 1 to 3 follow the order of creation.
        const float xs[] = {5.0f, 10.0f, 15.0f};
        const int layers[] = {1, 2, 1};
        for (int i = 0; i < 3; ++i) {
            ColliderSettings c;
            c.shape = Box(Vec3(0.5f));
            c.position = Vec3(xs[i], 0.0f, 0.0f);
            c.layer = layers[i];
            c.userData = static_cast<std::uint64_t>(i + 1);
            world.AddCollider(c);
        }
        ColliderSettings t;
        t.shape = Box(Vec3(0.5f));
        t.position = Vec3(2.0f, 0.0f, 0.0f);
        t.trigger = true;
        t.userData = 9;
        world.AddCollider(t);
    }
};

TEST_F(PhysicsQueryTest, RaycastFindsTheFirstHitOnTheMask) {
    RayHit hit;
    // The direction has length 2, yet the distance comes out as 4.5: it is measured in metres, not
    // in multiples of the direction. The trigger at x = 2 lies in the way and is skipped by
    // default.
    ASSERT_TRUE(world.Raycast(Vec3(0.0f), Vec3(2.0f, 0.0f, 0.0f), 100.0f, kAllLayers, &hit));
    EXPECT_EQ(hit.userData, 1u);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);

    // The mask lets the ray pass through the nearer box on layer 1 and reach the one behind it.
    ASSERT_TRUE(world.Raycast(Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), 100.0f, LayerBit(2), &hit));
    EXPECT_EQ(hit.userData, 2u);
    ASSERT_TRUE(
        world.Raycast(Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), 100.0f, kAllLayers, &hit, TriggerQuery::Collide));
    EXPECT_EQ(hit.userData, 9u);
    // The ray ends at 4.0, short of the first face at 4.5. The check after it shows that a
    // direction of zero length counts as a miss.
    EXPECT_FALSE(world.Raycast(Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), 4.0f, kAllLayers, &hit));
    EXPECT_FALSE(world.Raycast(Vec3(0.0f), Vec3(0.0f), 100.0f, kAllLayers, &hit));
}

TEST_F(PhysicsQueryTest, RaycastAllSortsByDistance) {
    std::vector<RayHit> hits;
    // From the far end, so that the order of creation and of distance differ.
    ASSERT_EQ(world.RaycastAll(Vec3(20.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f), 100.0f, kAllLayers, hits),
              3);
    EXPECT_EQ(hits[0].userData, 3u);
    EXPECT_EQ(hits[1].userData, 2u);
    EXPECT_EQ(hits[2].userData, 1u);
    EXPECT_LT(hits[0].distance, hits[1].distance);
    EXPECT_EQ(world.RaycastAll(Vec3(20.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f), 100.0f, LayerBit(1), hits),
              2);
    EXPECT_EQ(world.RaycastAll(Vec3(20.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f), 100.0f, kAllLayers, hits,
                               TriggerQuery::Collide),
              4);
    // Seen from x = 20 the trigger is the farthest hit, so it comes last, although asking for
    // triggers adds it to the same sorted list.
    EXPECT_EQ(hits.back().userData, 9u);
}

TEST_F(PhysicsQueryTest, OverlapFillsTheBufferAndSaysWhenItWasTooSmall) {
    // The size of the buffer is the limit. The sphere spans x = 4 to 16 and touches all three
    // boxes, so with room for two the call returns 2 and sets the flag.
    std::vector<ColliderId> buffer(2);
    bool full = false;
    EXPECT_EQ(world.OverlapSphere(Vec3(10.0f, 0.0f, 0.0f), 6.0f, buffer, kAllLayers, &full), 2);
    EXPECT_TRUE(full);
    EXPECT_EQ(world.ColliderUserData(buffer[0]), 1u);  // creation order
    EXPECT_EQ(world.ColliderUserData(buffer[1]), 2u);
    buffer.resize(4);
    EXPECT_EQ(world.OverlapSphere(Vec3(10.0f, 0.0f, 0.0f), 6.0f, buffer, kAllLayers, &full), 3);
    EXPECT_FALSE(full);
    EXPECT_EQ(world.OverlapSphere(Vec3(10.0f, 0.0f, 0.0f), 6.0f, buffer, LayerBit(1), &full), 2);
    // Exact shapes: the box corner region of a sphere query does not count.
    EXPECT_EQ(world.OverlapSphere(Vec3(5.9f, 0.9f, 0.9f), 0.5f, buffer, kAllLayers), 0);
    EXPECT_EQ(world.OverlapBox(Vec3(2.0f, 0.0f, 0.0f), Vec3(1.0f), IdentityQuat(), buffer, kAllLayers), 0);
    EXPECT_EQ(world.OverlapBox(Vec3(2.0f, 0.0f, 0.0f), Vec3(1.0f), IdentityQuat(), buffer, kAllLayers,
                               nullptr, TriggerQuery::Collide),
              1);
}

TEST_F(PhysicsQueryTest, QueriesSeeBodiesWhereTheStepLeftThem) {
    world.SetGravity(Vec3(0.0f));
    const BodyId b = Body(Vec3(0.0f, 5.0f, 0.0f), Sphere(0.5f), 20);
    world.SetVelocity(b, Vec3(0.0f, 0.0f, 50.0f));
    // 50 m/s for 0.1 s. The ray goes down at z = 5, so it finds the ball only if queries use the
    // position after the step and not the one at creation.
    Steps(5);  // 5 m along z
    RayHit hit;
    ASSERT_TRUE(world.Raycast(Vec3(0.0f, 10.0f, 5.0f), Vec3(0.0f, -1.0f, 0.0f), 20.0f, kAllLayers, &hit));
    EXPECT_EQ(hit.userData, 20u);
}

// ---------------------------------------------------------------- joints

class PhysicsJointTest : public PhysicsWorldTest {
protected:
    BodyId a, b;
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        world.SetGravity(Vec3(0.0f));
        a = Body(Vec3(0.0f), Box(Vec3(0.5f)), 1);
        b = Body(Vec3(2.0f, 0.0f, 0.0f), Box(Vec3(0.5f)), 2);
    }
    // The anchors are in each body's own space: 1 to the right of a and 1 to the left of b both
    // mean the point (1, 0, 0), so the joint starts without strain. Index 0 of the axis arrays is
    // x.
    JointSettings Joint(JointMotion linear, JointMotion angular) {
        JointSettings j;
        j.body = a;
        j.connectedBody = b;
        j.anchor = Vec3(1.0f, 0.0f, 0.0f);
        j.connectedAnchor = Vec3(-1.0f, 0.0f, 0.0f);
        for (auto& axis : j.linear) axis.motion = linear;
        for (auto& axis : j.angular) axis.motion = angular;
        return j;
    }
    // Where b is, in a's axes.
    Vec3 Offset() const {
        // Taking out a's rotation keeps a turn of the whole pair from looking like a change in
        // distance. The starting value is (2, 0, 0).
        return glm::inverse(world.BodyRotation(a)) * (world.BodyPosition(b) - world.BodyPosition(a));
    }
};

TEST_F(PhysicsJointTest, ALockedJointHoldsTwoBodiesTogether) {
    ASSERT_FALSE(world.AddJoint(Joint(JointMotion::Locked, JointMotion::Locked)).IsNone());
    for (int i = 0; i < 100; ++i) {
        // Only a is pushed, so b can move only through the joint. The push misses the pair's
        // common centre and turns both, which is why the offset is compared in a's axes.
        world.AddForce(a, Vec3(0.0f, 20.0f, 10.0f));
        world.Step(kStep);
    }
    EXPECT_GT(world.BodyPosition(b).y, 3.0f);  // carried along
    EXPECT_NEAR(glm::length(Offset() - Vec3(2.0f, 0.0f, 0.0f)), 0.0f, 0.05f);
}

TEST_F(PhysicsJointTest, AFreeAxisLetsThemMoveApartAlongIt) {
    JointSettings j = Joint(JointMotion::Locked, JointMotion::Locked);
    j.linear[0].motion = JointMotion::Free;
    world.AddJoint(j);
    // Both lifted alike, b also pulled away along x.
    for (int i = 0; i < 50; ++i) {
        world.AddForce(a, Vec3(0.0f, 10.0f, 0.0f));
        world.AddForce(b, Vec3(20.0f, 10.0f, 0.0f));
        world.Step(kStep);
    }
    const Vec3 offset = Offset();
    // On the free axis nothing ties a to b: 20 N on 1 kg for 1 s moves b 10 m, from an offset of 2
    // to about 12.
    EXPECT_GT(offset.x, 4.0f);           // free: they drift apart along x
    EXPECT_NEAR(offset.y, 0.0f, 0.05f);  // locked: y and z stay shared
    EXPECT_NEAR(offset.z, 0.0f, 0.05f);
    EXPECT_GT(world.BodyPosition(a).y, 1.0f);
}

TEST_F(PhysicsJointTest, ALimitedAxisStopsAtItsLimit) {
    JointSettings j = Joint(JointMotion::Locked, JointMotion::Locked);
    // The limits count from where the two anchors meet, not from the distance between the bodies:
    // the offset of 2 at rest plus 0.5 gives the 2.5 expected below.
    j.linear[0] = {JointMotion::Limited, -0.5f, 0.5f};
    world.AddJoint(j);
    for (int i = 0; i < 100; ++i) {
        world.AddForce(b, Vec3(20.0f, 0.0f, 0.0f));
        world.Step(kStep);
    }
    EXPECT_NEAR(Offset().x, 2.5f, 0.05f);
}

TEST_F(PhysicsJointTest, AJointToTheWorldHangsABodyAtItsAnchor) {
    world.SetGravity(Vec3(0.0f, -9.81f, 0.0f));
    JointSettings j;
    j.body = b;
    j.anchor = Vec3(0.0f, 1.0f, 0.0f);
    // With no connected body, this anchor is a point in the world. It matches b's own anchor, 1
    // above its centre at (2, 0, 0), so b should hang where it started instead of falling about 20
    // m in 2 s.
    j.connectedAnchor = Vec3(2.0f, 1.0f, 0.0f);
    for (auto& axis : j.linear) axis.motion = JointMotion::Locked;
    world.AddJoint(j);
    Steps(100);
    EXPECT_NEAR(world.BodyPosition(b).y, 0.0f, 0.05f);
    // Removing the body takes its joint.
    const JointId other = world.AddJoint(j);
    world.RemoveBody(b);
    EXPECT_FALSE(world.IsAlive(other));
}

TEST_F(PhysicsJointTest, JointsNeedTwoDifferentLiveBodies) {
    LogCapture log;
    JointSettings j = Joint(JointMotion::Locked, JointMotion::Locked);
    // Both ends are now body a. The second attempt replaces one end with a handle that was not
    // handed out, and each refusal logs one line.
    j.connectedBody = a;
    EXPECT_TRUE(world.AddJoint(j).IsNone());
    j.body = BodyId{77, 1};
    EXPECT_TRUE(world.AddJoint(j).IsNone());
    EXPECT_EQ(log.Lines().size(), 2u);
}

// ---------------------------------------------------------------- determinism

std::uint64_t RunScene(int steps) {
    PhysicsWorld w;
    ColliderSettings ground;
    ground.shape = Box(Vec3(20.0f, 0.5f, 20.0f));
    ground.position = Vec3(0.0f, -0.5f, 0.0f);
    w.AddCollider(ground);
    for (int i = 0; i < 24; ++i) {
        BodySettings b;
        b.position = Vec3(static_cast<float>(i % 3) * 0.6f, 1.0f + static_cast<float>(i) * 1.1f,
                          static_cast<float>(i % 4) * 0.3f);
        b.rotation = glm::angleAxis(0.3f * static_cast<float>(i), glm::normalize(Vec3(1.0f, 2.0f, 3.0f)));
        b.angularVelocity = Vec3(0.1f * static_cast<float>(i), 0.0f, 1.0f);
        const BodyId id = w.AddBody(b);
        ColliderSettings c;
        c.body = id;
        c.shape = i % 2 ? Sphere(0.4f) : Box(Vec3(0.3f, 0.4f, 0.5f));
        w.AddCollider(c);
    }
    for (int i = 0; i < steps; ++i) w.Step(kStep);
    return w.StateHash();
}

TEST(PhysicsDeterminism, TheSameSceneGivesTheSameState) {
    const std::uint64_t first = RunScene(500);
    EXPECT_EQ(first, RunScene(500));
    // A hash that ignored the state would pass the comparison above, so one step less has to give
    // a different value.
    EXPECT_NE(first, RunScene(499));
}

}  // namespace
}  // namespace dt
