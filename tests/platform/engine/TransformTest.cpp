// Poses, parenting, Euler angles, conversions between world and local space.
#include <cmath>

#include "platform/engine/LogCapture.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {
namespace {

// Compares each component with an absolute tolerance and labels a failure with its axis. Callers
// that loop over cases add a trace, because the failing line is reported in here.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

class TransformTest : public EngineTest {
protected:
    // A parent at (10, 0, 0), turned 90 degrees to the right, scaled by 2.
    Transform* MakeParent() {
        // A local point (x, y, z) under this parent lies at (10 + 2z, 2y, -2x) in the world. The
        // expected numbers below follow from that: (0, 0, 1) goes to (12, 0, 0) and (1, 0, 0) to
        // (10, 0, -2).
        Transform* p = GameObject::Create("Parent")->transform();
        p->SetPosition(Vec3(10, 0, 0));
        p->SetEulerAngles(Vec3(0, 90, 0));
        p->SetLocalScale(Vec3(2.0f));
        return p;
    }
};

TEST_F(TransformTest, AxesAreLeftHandedWithForwardZ) {
    Transform* t = GameObject::Create("T")->transform();
    ExpectNear(t->forward(), Vec3(0, 0, 1));
    ExpectNear(t->right(), Vec3(1, 0, 0));
    t->SetEulerAngles(Vec3(0, 90, 0));  // turning right
    ExpectNear(t->forward(), Vec3(1, 0, 0));
    ExpectNear(t->right(), Vec3(0, 0, -1));
    // Setting the angles replaces the earlier yaw and does not add to it, so the pitch starts
    // again from a transform that faces +Z.
    t->SetEulerAngles(Vec3(90, 0, 0));  // pitching down
    ExpectNear(t->forward(), Vec3(0, -1, 0));
    ExpectNear(t->up(), Vec3(0, 0, 1));
}

TEST_F(TransformTest, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        Vec3 set, expected;
    };
    // Angles outside the range wrap by full turns: -90 reads back as 270 and 370 as 10.
    const Case cases[] = {
        {{30, 45, 60}, {30, 45, 60}}, {{-90, 0, 0}, {270, 0, 0}},       {{0, 370, 0}, {0, 10, 0}},
        {{0, -30, 0}, {0, 330, 0}},   {{10, 200, 350}, {10, 200, 350}}, {{0, 0, 0}, {0, 0, 0}},
        {{90, 30, 0}, {90, 30, 0}},  // straight down: roll folds into yaw
    };
    Transform* t = GameObject::Create("T")->transform();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set.x << "," << c.set.y << "," << c.set.z);
        t->SetEulerAngles(c.set);
        const Vec3 e = t->eulerAngles();
        for (int i = 0; i < 3; ++i) {
            // The range is half open, so a full turn has to read as 0. The zero case would fail
            // here if rounding left a tiny negative angle.
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
        // The tolerance is wider than the default because these are degrees worked back out of a
        // rotation, where small rounding errors grow.
        ExpectNear(e, c.expected, 2e-3f);
    }
}

TEST_F(TransformTest, ParentingKeepsTheWorldPoseOrTheLocalPose) {
    Transform* parent = MakeParent();
    Transform* kept = GameObject::Create("Kept")->transform();
    kept->SetPosition(Vec3(1, 2, 3));
    kept->SetParent(parent, true);
    ExpectNear(kept->position(), Vec3(1, 2, 3));
    ExpectNear(kept->forward(), Vec3(0, 0, 1));
    ExpectNear(kept->lossyScale(), Vec3(1.0f));
    // Half, so that the parent's scale of 2 brings the world scale back to 1.
    ExpectNear(kept->localScale(), Vec3(0.5f));
    // Undoing the parent's move, turn and scale by hand gives (-1.5, 1, -4.5) for this point.
    ExpectNear(kept->localPosition(), parent->InverseTransformPoint(Vec3(1, 2, 3)));

    Transform* moved = GameObject::Create("Moved")->transform();
    moved->SetPosition(Vec3(0, 0, 1));
    moved->SetParent(parent, false);
    // With false the local values stay and the world pose changes instead, the reverse of the case
    // above.
    ExpectNear(moved->localPosition(), Vec3(0, 0, 1));
    ExpectNear(moved->position(), Vec3(12, 0, 0));  // 2 forward of a parent that faces +X
    ExpectNear(moved->forward(), Vec3(1, 0, 0));

    moved->SetParent(nullptr, true);  // detach keeping the world pose
    EXPECT_EQ(moved->parent(), nullptr);
    ExpectNear(moved->position(), Vec3(12, 0, 0));
    // The scale that came from the parent is now the object's own, or it would shrink on
    // detaching.
    ExpectNear(moved->lossyScale(), Vec3(2.0f));
}

TEST_F(TransformTest, ChildrenFollowTheirParentsAfterEachChange) {
    Transform* parent = MakeParent();
    Transform* child = GameObject::Create("Child", parent)->transform();
    child->SetLocalPosition(Vec3(0, 0, 1));
    ExpectNear(child->position(), Vec3(12, 0, 0));
    parent->SetPosition(Vec3(0, 5, 0));
    // The child still sits 2 units along +X from its parent, which is now at (0, 5, 0).
    ExpectNear(child->position(), Vec3(2, 5, 0));
    const auto version = child->poseVersion();
    parent->Rotate(Vec3(0, 90, 0));  // now facing -Z
    // Only the parent was turned, yet the child's version must change too; code that compares
    // versions to notice movement would otherwise miss it.
    EXPECT_NE(child->poseVersion(), version);
    ExpectNear(child->position(), Vec3(0, 5, -2));
    ExpectNear(child->forward(), Vec3(0, 0, -1));
}

TEST_F(TransformTest, PointsAreScaledDirectionsAreNot) {
    Transform* parent = MakeParent();
    const Vec3 world = parent->TransformPoint(Vec3(1, 0, 0));
    ExpectNear(world, Vec3(10, 0, -2));
    ExpectNear(parent->InverseTransformPoint(world), Vec3(1, 0, 0));
    // The parent's position and scale are left out: only the turn applies, so a direction of
    // length 1 keeps its length.
    ExpectNear(parent->TransformDirection(Vec3(1, 0, 0)), Vec3(0, 0, -1));
    ExpectNear(parent->InverseTransformDirection(Vec3(0, 0, -1)), Vec3(1, 0, 0));
}

TEST_F(TransformTest, LookAtTurnsForwardTowardsTheTarget) {
    Transform* t = GameObject::Create("Camera")->transform();
    t->SetPosition(Vec3(1, 1, 1));
    // The argument is a point in the world, not a direction: from (1, 1, 1) this one lies 10 units
    // along +Z.
    t->LookAt(Vec3(1, 1, 11));
    ExpectNear(t->forward(), Vec3(0, 0, 1));
    t->LookAt(Vec3(4, 5, 1));
    // The offset to the target is (3, 4, 0), of length 5, which gives (0.6, 0.8, 0). The up axis
    // at right angles to it is (-0.8, 0.6, 0), hence the 0.6 in the next check.
    ExpectNear(t->forward(), Vec3(0.6f, 0.8f, 0));
    EXPECT_NEAR(glm::dot(t->up(), Vec3(0, 1, 0)), 0.6f, 1e-4f);  // up stays as vertical as it can
    t->LookAt(Vec3(1, 9, 1));                                    // straight up: still a valid rotation
    ExpectNear(t->forward(), Vec3(0, 1, 0));
    // Looking straight up, the cross product of forward and world up is zero, so right cannot be
    // derived from it. A unit length here rules out a collapsed or NaN axis.
    EXPECT_NEAR(glm::length(t->right()), 1.0f, 1e-4f);
}

TEST_F(TransformTest, FindChildrenByNameAndPath) {
    Transform* car = GameObject::Create("Car")->transform();
    Transform* sources = GameObject::Create("All Audio Sources", car)->transform();
    GameObject::Create("Horn", sources);
    Transform* indicator = GameObject::Create("Indicator Sound AudioSource", sources)->transform();
    EXPECT_EQ(car->Find("All Audio Sources/Indicator Sound AudioSource"), indicator);
    EXPECT_EQ(car->FindChild("All Audio Sources"), sources);
    EXPECT_EQ(car->FindChild("Horn"), nullptr);  // not a direct child
    EXPECT_EQ(car->Find("All Audio Sources/Missing"), nullptr);
    // The empty part between the two slashes is not skipped; it matches no child, although "Horn"
    // exists.
    EXPECT_EQ(car->Find("All Audio Sources//Horn"), nullptr);
    EXPECT_EQ(car->Find(""), nullptr);
    EXPECT_EQ(sources->GetChild(0)->gameObject()->name(), "Horn");
    // There are two children, so 2 is the first index past the end; it gives null.
    EXPECT_EQ(sources->GetChild(2), nullptr);
    EXPECT_EQ(indicator->siblingIndex(), 1);
}

TEST_F(TransformTest, ParentingUnderItsOwnDescendantIsRefused) {
    LogCapture log;
    Transform* a = GameObject::Create("A")->transform();
    Transform* b = GameObject::Create("B", a)->transform();
    a->SetParent(b);
    // An object under itself is the shortest possible loop, and a loop would leave a walk up the
    // parents without an end.
    a->SetParent(a);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), a);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Cannot put 'A' under 'B': it is that object or one of its parents"));
}

TEST_F(TransformTest, ReparentingChangesEffectiveActivity) {
    GameObject* off = GameObject::Create("Off");
    off->SetActive(false);
    GameObject* o = GameObject::Create("O");
    o->AddComponent<Probe>("o");
    // Drop the strings from adding the probe, so that only the effects of the two parent changes
    // are left.
    Take();
    o->transform()->SetParent(off->transform());
    EXPECT_FALSE(o->activeInHierarchy());
    o->transform()->SetParent(nullptr);
    // The object's own active flag was never touched; leaving the inactive parent is enough to
    // make it active again.
    EXPECT_TRUE(o->activeInHierarchy());
    EXPECT_EQ(Take(), (Strings{"o.disable", "o.enable"}));
}

}  // namespace
}  // namespace dt::test
