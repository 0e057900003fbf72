// Trailers on a flat road: coupling and uncoupling by the trailer's button,
// the hitch refusing a second trailer, towing through corners, and the
// anti-roll over axles of both sides.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/vehicle/WheelCollider.h"
#include "tests/platform/vehicle/VehicleFixture.h"
#include "ui/UIPopup.h"
#include "vehicle/trailer/Trailer.h"
#include "vehicle/trailer/TrailerConnection.h"
#include "vehicle/trailer/TrailerInteractiveThumb.h"

using namespace drivetown;

namespace {

// Builds a car with a hitch and a simple trailer and follows a coupling from button press to
// release. The trailer's button searches the car layer for a hitch; coupling hangs the trailer
// under the car, ties its joint to the car's body and wakes its wheels, and a second press undoes
// this. A parked trailer is disabled, has a scaled mass and has its wheels off. Tests give the
// bodies half a second to settle before coupling, because poses and gaps are compared closely
// afterwards.
constexpr int kCarLayer = 9;
// The towed mass. Parked, the body weighs this times Trailer::kParkedMassFactor, and coupling must
// restore the full value.
constexpr float kTrailerMass = 400.0f;
// The hitch behind the car's rear bumper, in the car's axes.
const dt::Vec3 kHitch{0.0f, 0.45f, -2.4f};

class TrailerTest : public dt::test::VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        // The UI system is one shared instance, so it is reset before and after each test to keep
        // a popup from reaching the next.
        dt::UiSystem::Instance().ResetForTests();
        FlatRoad();
    }
    void TearDown() override {
        VehicleTest::TearDown();
        dt::UiSystem::Instance().ResetForTests();
    }

    // Plain pointers to components owned by the scene; they are no longer valid once it is torn
    // down or restarted.
    struct Towing {
        dt::VehicleController* car;
        TrailerConnection* hitch;
    };
    // The hitch is a child object with its own small collider on the car layer. With the car at
    // the origin it lies at z = -2.4, behind the body.
    Towing MakeCar(const dt::Vec3& at) {
        dt::VehicleController* car = Car(at);
        car->gameObject()->SetLayer(kCarLayer);
        dt::GameObject* hitch = dt::GameObject::Create("Hitch", car->transform());
        hitch->transform()->SetLocalPosition(kHitch);
        hitch->SetLayer(kCarLayer);
        hitch->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(0.1f));  // what the trailer's button finds
        return {car, hitch->AddComponent<TrailerConnection>()};
    }

    struct Built {
        Trailer* trailer;
        TrailerInteractiveThumb* thumb;
    };
    // A two-wheeled trailer whose origin is its coupling eye; its body lies
    // behind it along -Z. `left` and `right` wheels, in pairs from the front.
    Built MakeTrailer(const dt::Vec3& at, int left = 1, int right = 1) {
        dt::GameObject* root = dt::GameObject::Create("Trailer");
        // Inactive while it is put together, so that its components come alive only when the
        // wheels, centre of mass and button settings are all in place.
        root->SetActive(false);
        root->transform()->SetPosition(at);
        auto* box = root->AddComponent<dt::BoxCollider>();
        box->SetSize(dt::Vec3(1.6f, 0.5f, 2.6f));
        // The body reaches from z = -3.6 to -1.0, which leaves a metre between it and the coupling
        // eye for the car's rear and for swinging in corners.
        box->SetCenter(dt::Vec3(0.0f, 0.25f, -2.3f));
        root->AddComponent<dt::Rigidbody>()->SetMass(kTrailerMass);
        root->AddComponent<dt::ConfigurableJoint>();
        dt::GameObject* com = dt::GameObject::Create("COM", root->transform());
        // Midway along the body and level with its underside, which helps the trailer stay
        // upright.
        com->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.0f, -2.3f));
        const auto wheel = [&](float x, int axle) {
            dt::GameObject* w = dt::GameObject::Create("Wheel", root->transform());
            // Each further axle is 0.9 m nearer the coupling: z is -2.6 for axle 0 and -1.7 for
            // axle 1.
            w->transform()->SetLocalPosition(dt::Vec3(x, -0.1f, -2.6f + 0.9f * static_cast<float>(axle)));
            auto* collider = w->AddComponent<dt::WheelCollider>();
            collider->radius = 0.35f;
            collider->suspensionDistance = 0.25f;
            collider->spring = 25000.0f;
            collider->damper = 2500.0f;
        };
        // The sides are counted separately, so a test can ask for an axle with a wheel on one side
        // only.
        for (int i = 0; i < left; ++i) wheel(-0.95f, i);
        for (int i = 0; i < right; ++i) wheel(0.95f, i);
        auto* trailer = root->AddComponent<Trailer>();
        trailer->COM = com->transform();
        dt::GameObject* button = dt::GameObject::Create("Coupling", root->transform());
        // For a trailer built at z = -4.5 the button is at z = -5.0, 2.6 m behind the hitch of a
        // car at the origin.
        button->transform()->SetLocalPosition(dt::Vec3(0.0f, 1.0f, -0.5f));
        auto* thumb = button->AddComponent<TrailerInteractiveThumb>();
        // This is a bit mask, not a layer number: layer 9 becomes 512.
        thumb->carLayer = 1u << kCarLayer;
        thumb->popupTitleTextId = "trailer_title";
        thumb->noCarsNearMessageTextId = "trailer_no_car";
        root->SetActive(true);
        return {trailer, thumb};
    }
    dt::Text* MakePopup() {
        dt::GameObject* root = dt::GameObject::Create("Popup");
        root->SetActive(false);
        auto* popup = root->AddComponent<UIPopup>();
        dt::GameObject* element = dt::GameObject::Create("Element", root->transform());
        // Hidden at first, so finding the message active in the hierarchy proves that the popup
        // was opened.
        element->SetActive(false);
        popup->popupTransform = element;
        popup->message = dt::GameObject::Create("Message", element->transform())->AddComponent<dt::Text>();
        root->SetActive(true);
        return popup->message.get();
    }
    static std::vector<dt::WheelCollider*> Wheels(Trailer* t) {
        return t->gameObject()->GetComponentsInChildren<dt::WheelCollider>(true);
    }
    // Stops at the first wheel that differs. With no wheels it would return true, but the trailers
    // here have at least one on each side.
    static bool AllWheels(Trailer* t, bool enabled) {
        for (dt::WheelCollider* w : Wheels(t))
            if (w->enabled() != enabled) return false;
        return true;
    }
    // The change of heading from a to b, radians in -pi..pi.
    static float Turn(float a, float b) {
        const float pi = 3.14159265f;
        // The plain difference can jump by a full circle: from 3.0 to -3.0 it is -6.0, and adding
        // 2 pi gives the real turn of about 0.28.
        float d = b - a;
        while (d > pi) d -= 2.0f * pi;
        while (d < -pi) d += 2.0f * pi;
        return d;
    }
    // How far the trailer's coupling eye is from the car's hitch, metres.
    static float Gap(const Towing& c, Trailer* t) {
        return glm::length(t->transform()->position() - c.car->transform()->TransformPoint(kHitch));
    }
};

TEST_F(TrailerTest, TheButtonCouplesToAHitchInReachAndUncouplesWithASlideBack) {
    Towing towing = MakeCar(dt::Vec3(0.0f, 0.6f, 0.0f));
    // Built 0.3 m to the side and 2.1 m behind the hitch, so the tiny gap expected after coupling
    // can only come from the snap.
    Built b = MakeTrailer(dt::Vec3(0.3f, 0.05f, -4.5f));
    std::vector<bool> told;
    // Records every change in order, so a missing or repeated notification fails the comparisons
    // below.
    b.trailer->onConnectionStateChanged.AddListener([&](Trailer* t, bool on) {
        EXPECT_EQ(t, b.trailer);
        told.push_back(on);
    });
    Seconds(0.5f);
    dt::Rigidbody* body = b.trailer->rigid.get();
    ASSERT_TRUE(body);
    EXPECT_FALSE(b.trailer->enabled()) << "parked";
    EXPECT_FLOAT_EQ(body->mass(), Trailer::kParkedMassFactor * kTrailerMass);
    EXPECT_TRUE(AllWheels(b.trailer, false));

    b.thumb->OnInteract();
    ASSERT_TRUE(b.trailer->IsConnected());
    EXPECT_EQ(b.trailer->Connection(), towing.hitch);
    EXPECT_EQ(b.trailer->transform()->parent(), towing.car->transform());
    EXPECT_LT(Gap(towing, b.trailer), 1e-3f) << "snapped to the hitch";
    dt::ConfigurableJoint* joint = b.trailer->joint.get();
    EXPECT_EQ(joint->connectedBody(), Body(towing.car));
    // The eye may not slide along the car and the trailer may not roll against it, but yaw is only
    // limited so that it can swing in corners.
    EXPECT_EQ(joint->zMotion(), dt::JointMotion::Locked);
    EXPECT_EQ(joint->angularZMotion(), dt::JointMotion::Locked);
    EXPECT_EQ(joint->angularYMotion(), dt::JointMotion::Limited);
    EXPECT_TRUE(b.trailer->enabled());
    EXPECT_FLOAT_EQ(body->mass(), kTrailerMass);
    EXPECT_TRUE(AllWheels(b.trailer, true));
    EXPECT_EQ(told, std::vector<bool>{true});

    // Half throttle: every trailer wheel helps with a tenth of the engine's torque.
    towing.car->SetInput({0.5f, 0.0f, 0.0f, 0.0f});
    // The torque reaches the wheels while the simulation steps, not when the input is set.
    Steps(2);
    // An engine with a maximum torque of 200, for example, would give each trailer wheel 0.5 * 200
    // / 10 = 10.
    const float torque = 0.5f * towing.car->settings().engine.maxTorque / 10.0f;
    ASSERT_GT(torque, 0.0f);
    for (dt::WheelCollider* w : Wheels(b.trailer)) EXPECT_FLOAT_EQ(w->motorTorque, torque);
    // The last input is the handbrake. Bringing the car to rest first means that movement after
    // the release is the slide and not leftover speed.
    towing.car->SetInput({0.0f, 0.0f, 0.0f, 1.0f});  // handbrake: held still
    Seconds(2.0f);

    const dt::Vec3 before = b.trailer->transform()->position();
    // Taken before uncoupling, because the slide is measured against the pose the trailer had on
    // the hitch.
    const dt::Vec3 back = -b.trailer->transform()->forward();
    b.thumb->OnInteract();
    EXPECT_FALSE(b.trailer->IsConnected());
    EXPECT_FALSE(towing.hitch->IsTrailerConnected());
    EXPECT_EQ(b.trailer->transform()->parent(), nullptr);
    EXPECT_EQ(joint->connectedBody(), nullptr);
    EXPECT_EQ(joint->zMotion(), dt::JointMotion::Free);
    EXPECT_FALSE(b.trailer->enabled());
    EXPECT_FLOAT_EQ(body->mass(), Trailer::kParkedMassFactor * kTrailerMass);
    EXPECT_TRUE(AllWheels(b.trailer, false));
    // Torque left over from towing would otherwise still be set when the wheels are switched on
    // again.
    for (dt::WheelCollider* w : Wheels(b.trailer)) EXPECT_EQ(w->motorTorque, 0.0f);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    Seconds(0.5f);
    // Along the ground (it also settles onto the road from the hitch's height).
    const dt::Vec3 moved = b.trailer->transform()->position() - before;
    const dt::Vec3 flatBack = glm::normalize(dt::Vec3(back.x, 0.0f, back.z));
    // Projecting onto the backward direction leaves out any sideways drift and measures only the
    // slide itself.
    EXPECT_NEAR(glm::dot(dt::Vec3(moved.x, 0.0f, moved.z), flatBack), TrailerConnection::kSlideBack, 0.1f)
        << "slid half a metre back";
}

TEST_F(TrailerTest, WithNoCarInReachTheButtonShowsThePopupAndChangesNothing) {
    dt::Text* message = MakePopup();
    // The hitch ends up about 28 m from the trailer's button, far out of reach.
    MakeCar(dt::Vec3(0.0f, 0.6f, 30.0f));
    Built b = MakeTrailer(dt::Vec3(0.0f, 0.05f, 0.0f));
    Seconds(0.5f);
    const dt::Vec3 at = b.trailer->transform()->position();
    b.thumb->OnInteract();
    EXPECT_FALSE(b.trailer->IsConnected());
    EXPECT_EQ(b.trailer->transform()->parent(), nullptr);
    EXPECT_LT(glm::length(b.trailer->transform()->position() - at), 1e-3f);
    // The message shows the text id itself, so the id set in MakeTrailer is what is compared.
    EXPECT_EQ(message->text(), "trailer_no_car");
    EXPECT_TRUE(message->gameObject()->activeInHierarchy());
}

TEST_F(TrailerTest, AHitchHoldsOneTrailerAndADriveAwayIsNotCoupledFromAfar) {
    Towing towing = MakeCar(dt::Vec3(0.0f, 0.6f, 0.0f));
    Built first = MakeTrailer(dt::Vec3(0.0f, 0.05f, -4.5f));
    // Its button is about 4 m from the hitch, diagonally, which is still within the search range,
    // as the later search shows.
    Built second = MakeTrailer(dt::Vec3(3.0f, 0.05f, -4.5f));
    Seconds(0.5f);
    first.thumb->OnInteract();
    ASSERT_TRUE(first.trailer->IsConnected());
    // Called on the hitch directly, past the button, to show that the hitch itself refuses a
    // second trailer.
    towing.hitch->Connect(second.trailer);
    EXPECT_FALSE(second.trailer->IsConnected());
    EXPECT_EQ(towing.hitch->trailer.get(), first.trailer);
    EXPECT_EQ(second.trailer->transform()->parent(), nullptr);

    // The second trailer's last look found the hitch; the car then leaves.
    first.thumb->OnInteract();
    // This leaves the hitch remembered in connectionNear. The car is then moved 60 m away, so a
    // press that trusted the remembered hitch would pull the trailer across the map.
    second.thumb->SearchConnection();
    ASSERT_EQ(second.thumb->connectionNear.get(), towing.hitch);
    towing.car->transform()->SetPosition(dt::Vec3(0.0f, 0.6f, 60.0f));
    // Lets the physics world take in the car's new place before the button searches again.
    Steps(1);
    second.thumb->OnInteract();
    EXPECT_FALSE(second.trailer->IsConnected());
}

TEST_F(TrailerTest, ATowedTrailerFollowsThroughTwoCornersWithoutBreakingLoose) {
    Towing towing = MakeCar(dt::Vec3(0.0f, 0.6f, 0.0f));
    Built b = MakeTrailer(dt::Vec3(0.0f, 0.05f, -4.5f));
    Seconds(0.5f);
    b.thumb->OnInteract();
    ASSERT_TRUE(b.trailer->IsConnected());
    const dt::Vec3 start = b.trailer->transform()->position();
    float worstGap = 0.0f, lowestUp = 1.0f;
    std::vector<float> headings;
    // Drives one leg with constant throttle and steering. The worst gap and tilt are sampled after
    // every step, so a brief jolt counts even if the trailer recovers; the heading is stored once,
    // at the end of the leg.
    const auto drive = [&](float steer, float seconds) {
        towing.car->SetInput({0.6f, 0.0f, steer, 0.0f});
        for (int i = 0; i < StepsFor(seconds); ++i) {
            Steps(1);
            worstGap = std::max(worstGap, Gap(towing, b.trailer));
            lowestUp = std::min(lowestUp, b.trailer->transform()->up().y);
        }
        const dt::Vec3 f = b.trailer->transform()->forward();
        // Zero along +Z and growing towards +X; with the legs below, the list gets five entries.
        headings.push_back(std::atan2(f.x, f.z));
    };
    drive(0.0f, 3.0f);
    drive(-0.4f, 2.5f);  // first corner
    // A straight leg between the corners lets the swing die down, so the second turn is measured
    // from a fresh heading.
    drive(0.0f, 1.0f);
    drive(0.4f, 2.5f);  // second corner, the other way
    drive(0.0f, 1.5f);

    EXPECT_TRUE(b.trailer->IsConnected());
    EXPECT_LT(worstGap, 0.25f) << "the joint holds the eye at the hitch";
    EXPECT_GT(lowestUp, 0.9f) << "stays on its wheels";
    // The straight-line distance covered over 10.5 seconds of driving, which rules out a car that
    // is merely dragging or stuck.
    EXPECT_GT(glm::length(b.trailer->transform()->position() - start), 30.0f);
    // It turned one way and then the other.
    ASSERT_EQ(headings.size(), 5u);
    // Entries 0 and 1 are the headings before and after the first corner, 2 and 3 those around the
    // second.
    const float firstTurn = Turn(headings[0], headings[1]);
    const float secondTurn = Turn(headings[2], headings[3]);
    EXPECT_GT(std::abs(firstTurn), 0.3f);
    EXPECT_GT(std::abs(secondTurn), 0.3f);
    // A negative product means that the two turns have opposite signs.
    EXPECT_LT(firstTurn * secondTurn, 0.0f);
    // And the trailer points the way the car does, give or take the swing.
    EXPECT_GT(glm::dot(b.trailer->transform()->forward(), towing.car->transform()->forward()), 0.8f);
}

TEST_F(TrailerTest, ATowedTrailersWheelsTurnAsFarAsTheyRollAndAParkedOnesStayPut) {
    Towing towing = MakeCar(dt::Vec3(0.0f, 0.6f, 0.0f));
    Built b = MakeTrailer(dt::Vec3(0.0f, 0.05f, -4.5f));
    std::vector<dt::Transform*> looks;
    for (dt::WheelCollider* w : Wheels(b.trailer)) {
        dt::GameObject* look = dt::GameObject::Create("Tyre", w->transform());
        // The look starts with a rotation of its own, which rolling must add to and not replace.
        look->transform()->SetLocalEulerAngles(dt::Vec3(0.0f, 0.0f, 90.0f));  // a cylinder on its side
        w->model = look->transform();
        looks.push_back(look->transform());
    }
    Seconds(0.5f);
    towing.car->SetInput({0.0f, 0.0f, 0.0f, 0.0f});
    Seconds(1.0f);
    for (dt::WheelCollider* w : Wheels(b.trailer)) EXPECT_FLOAT_EQ(w->rollAngle(), 0.0f) << "parked";

    b.thumb->OnInteract();
    ASSERT_TRUE(b.trailer->IsConnected());
    towing.car->SetInput({0.3f, 0.0f, 0.0f, 0.0f});
    // A short roll (under half a turn), measured on the wheels' own axes.
    float before = b.trailer->transform()->position().z;
    // Stops after 0.9 m, which at a radius of 0.35 m is about 2.6 radians. That is below pi, so
    // the angle read back by atan2 is unambiguous. The step limit ends the loop if the car does
    // not move.
    for (int i = 0; i < StepsFor(4.0f) && b.trailer->transform()->position().z - before < 0.9f; ++i) Steps(1);
    const float rolled = b.trailer->transform()->position().z - before;
    // Enough travel, about 0.86 radians, for the ten percent tolerance below to mean something.
    ASSERT_GT(rolled, 0.3f);
    for (std::size_t i = 0; i < looks.size(); ++i) {
        // Wheels lists them in the same order as when the looks were made, so equal indices belong
        // together.
        dt::WheelCollider* w = Wheels(b.trailer)[i];
        EXPECT_NEAR(w->rollAngle(), rolled / w->radius, 0.1f * rolled / w->radius);
        // The look turned about the wheel's axle, forward at its top, on its own pose.
        const dt::Vec3 up = looks[i]->localRotation() *
                            glm::inverse(glm::quat(glm::radians(dt::Vec3(0.0f, 0.0f, 90.0f)))) *
                            dt::Vec3(0.0f, 1.0f, 0.0f);
        // Once the look's own rotation is taken out, its up vector leans forward by exactly the
        // rolled angle.
        EXPECT_NEAR(std::atan2(up.z, up.y), w->rollAngle(), 1e-3f);
        // A sideways part would mean that the look wobbles instead of turning about the axle.
        EXPECT_NEAR(up.x, 0.0f, 1e-4f);
    }
}

TEST_F(TrailerTest, AntiRollPairsAxlesOnlyAsFarAsBothSidesHaveWheels) {
    struct Case {
        int left, right;
        float rightStep;  // height of the ground under the right wheels
    };
    // The uneven counts come on flat ground and once with a step, so pairing is checked both
    // without and with a force at work.
    const Case cases[] = {{1, 1, 0.0f}, {2, 1, 0.0f}, {1, 2, 0.0f}, {2, 1, 0.15f}, {2, 2, 0.15f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " left, " + std::to_string(c.right) + " right, step " +
                     std::to_string(c.rightStep));
        // Each case starts in a fresh world, so the road has to be laid again and nothing of the
        // previous trailer remains.
        Restart();
        FlatRoad();
        if (c.rightStep > 0.0f) {
            dt::GameObject* kerb = dt::GameObject::Create("Kerb");
            // The kerb covers x from 0.9 to 3.5 and z from -9 to -3, with its top at the step
            // height. That puts it under the right wheels at x = 0.95, before and after coupling,
            // while the left ones stay on the road.
            kerb->transform()->SetPosition(dt::Vec3(2.2f, c.rightStep * 0.5f, -6.0f));
            kerb->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(2.6f, c.rightStep, 6.0f));
        }
        Towing towing = MakeCar(dt::Vec3(0.0f, 0.6f, 0.0f));
        Built b = MakeTrailer(dt::Vec3(0.0f, 0.05f, -4.5f), c.left, c.right);
        Seconds(0.5f);
        b.thumb->OnInteract();
        towing.car->SetInput({0.0f, 0.0f, 0.0f, 1.0f});  // handbrake: held still
        Seconds(1.5f);
        ASSERT_TRUE(b.trailer->IsConnected());
        const std::vector<float>& forces = b.trailer->antiRollForces();
        // One force for each complete pair: two wheels on the left and one on the right give a
        // single entry.
        ASSERT_EQ(forces.size(), static_cast<std::size_t>(std::min(c.left, c.right)));
        for (float f : forces) {
            // Both limits are fractions of the trailer's own antiRoll, so they still fit if that
            // value is retuned.
            if (c.rightStep == 0.0f)
                EXPECT_NEAR(f, 0.0f, 0.05f * b.trailer->antiRoll) << "even ground, even travel";
            else
                EXPECT_GT(f, 0.1f * b.trailer->antiRoll) << "the left wheel hangs lower: pushed down";
        }
        // Allows a lean of about 18 degrees; the step alone, 0.15 m across a 1.9 m track, accounts
        // for roughly 4.5.
        EXPECT_GT(b.trailer->transform()->up().y, 0.95f);
    }
}

}  // namespace
