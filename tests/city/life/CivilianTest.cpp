// Pedestrians on a flat square of sidewalk: walking to the sidewalk points
// ahead of them, knocked down by impacts for a time that grows with the
// impulse (or for good), only by a body that moves, by a weapon's strike
// without an event, a pedestrian spawned off the mesh that never asks for a
// destination, and the controller filling the points around the camera.
#include "city/life/Civilian.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Transform.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/vehicle/VehicleController.h"
#include "tests/city/life/CityLifeFixture.h"

using namespace drivetown;

namespace city_life_test {
namespace {

// Drives pedestrians through a simulated world and checks where they walk, when they fall and when
// they rise. The fixture lays one flat sidewalk mesh and records death events in two lists that
// the tests read back. Tests place points on a layer of their own, build a pedestrian while it is
// inactive, activate it, then step frames and look at its agent, collider, animator and distance
// walked. Nothing moves between frame steps, so a check right after an impact sees its immediate
// effect, while times on the ground are counted in frames of 1/64 s.
constexpr int kSidewalkPointLayer = 23;

class CivilianTest : public CityLifeTest {
protected:
    // The base SetUp has to come first, because it resets the engine and installs physics. The
    // subscribed callback captures this fixture, so the subscription must not outlive it; TearDown
    // resets the events before the fixture goes.
    void SetUp() override {
        CityLifeTest::SetUp();
        GlobalEvents::ResetForTests();
        GlobalEvents::onCivilianDead.Subscribe(
            GlobalEvents::GlobalDelegate<dt::GameObject*, dt::GameObject*>::Callable(
                &deaths, [this](dt::GameObject* civilian, dt::GameObject* attacker) {
                    deaths.push_back(civilian);
                    attackers.push_back(attacker);
                }));
        // 60 m of sidewalk, square.
        dt::NavBuildInput input;
        // Centre and half extents: y runs from -1 to 0, so the walking surface is at height 0, and
        // x and z run from -30 to 30. Positions in the tests must stay inside that square to be on
        // the mesh.
        input.AddBox(dt::Mat4(1.0f), dt::Vec3(0.0f, -0.5f, 0.0f), dt::Vec3(30.0f, 0.5f, 30.0f),
                     dt::NavArea::Sidewalk);
        ASSERT_TRUE(dt::Navigation::Instance().Build(input, dt::NavBuildSettings{}));
    }
    void TearDown() override {
        GlobalEvents::ResetForTests();
        dt::Navigation::Instance().ResetForTests();
        CityLifeTest::TearDown();
    }

    // Shared by MakePedestrian, the stairs test and the controller's template, so all of them get
    // the same walker. The object should be inactive when it comes here: the agent, collider and
    // animator are then in place, and the point mask set, before Civilian first becomes active.
    static void BuildPedestrian(dt::GameObject& object) {
        auto* agent = object.AddComponent<dt::NavMeshAgent>();
        agent->SetAreaMask(dt::NavAreaBit(dt::NavArea::Sidewalk));
        agent->SetRadius(0.3f);
        agent->SetSpeed(1.5f);
        agent->SetAcceleration(8.0f);
        auto* capsule = object.AddComponent<dt::CapsuleCollider>();
        capsule->SetRadius(0.3f);
        capsule->SetHeight(1.8f);
        auto* animator = object.AddComponent<dt::Animator>();
        animator->AddInt("stage");
        animator->AddFloat("speed");
        animator->AddState("walk", dt::clips::Walk());
        object.AddComponent<Civilian>()->pointMask = 1u << kSidewalkPointLayer;
    }
    // The position is set before activation, so the agent first comes on at its real place and not
    // at the origin. Settings such as nextPointMaxDistance are changed by the tests afterwards,
    // before the first frame runs.
    static Civilian* MakePedestrian(const dt::Vec3& at) {
        dt::GameObject* object = dt::GameObject::Create("Pedestrian");
        object->SetActive(false);
        object->transform()->SetPosition(at);
        BuildPedestrian(*object);
        object->SetActive(true);
        return object->GetComponent<Civilian>();
    }
    // The layer must match the bit BuildPedestrian puts in pointMask, or pedestrians would look
    // past the point.
    static dt::GameObject* MakePoint(const dt::Vec3& at) {
        dt::GameObject* object = dt::GameObject::Create("Sidewalk point");
        object->SetLayer(kSidewalkPointLayer);
        object->transform()->SetPosition(at);
        object->AddComponent<CivilianPoint>();
        return object;
    }
    // Measured on the ground plane: height is dropped, so an offset between the transform and the
    // surface does not count.
    static float Distance(const Civilian& c, const dt::Vec3& p) {
        dt::Vec3 d = c.transform()->position() - p;
        d.y = 0.0f;
        return glm::length(d);
    }
    // Seconds until the pedestrian is up again, at most `limit`; -1 when it stays down.
    static double TimeDown(const Civilian& c, double limit) {
        // Advances the world as it measures, so call it straight after the knockdown with no
        // frames between. A limit of 45 s gives 2880 frames, and the shortest time it can report
        // is one frame.
        for (int frame = 1; frame <= static_cast<int>(limit / kFrame); ++frame) {
            Frames();
            if (!c.IsKnockedOut()) return frame * static_cast<double>(kFrame);
        }
        return -1.0;
    }

    // Filled in pairs by the callback: the same index in both lists belongs to one event. The
    // attacker may be null.
    std::vector<dt::GameObject*> deaths;
    std::vector<dt::GameObject*> attackers;
};

TEST_F(CivilianTest, APedestrianWalksToThePointAheadAndChoosesAgainOnArrival) {
    const dt::Vec3 ahead(0.0f, 0.0f, 12.0f);
    MakePoint(ahead);
    // One behind, out of the sphere ahead of it.
    MakePoint(dt::Vec3(0.0f, 0.0f, -25.0f));
    Civilian* walker = MakePedestrian(dt::Vec3(0.0f));
    walker->nextPointMaxDistance = 10.0f;
    Seconds(1.0);
    // Exactly one choice after a second: a pedestrian on its way must not keep choosing anew.
    ASSERT_EQ(walker->destinationsChosen(), 1);
    EXPECT_NEAR(walker->agent->destination().z, 12.0f, 0.5f);
    float fastest = 0.0f;
    // About 11 m remain at 1.5 m/s, some 7 to 8 s, so 15 s of frames leave room for starting up;
    // the loop ends early on arrival.
    for (int i = 0; i < 15 * 64 && Distance(*walker, ahead) > 1.0f; ++i) {
        Frames();
        // The peak is kept because the speed at the end of the walk may already be falling.
        fastest = std::max(fastest, walker->animator->GetFloat(Civilian::SpeedHash));
    }
    EXPECT_LT(Distance(*walker, ahead), 1.0f);
    EXPECT_GT(fastest, 0.5f);
    // Arrived: the next check chooses again.
    Seconds(1.0);
    EXPECT_GE(walker->destinationsChosen(), 2);
}

TEST_F(CivilianTest, ImpactsKnockThePedestrianDownForATimeThatGrowsWithTheImpulse) {
    struct Case {
        float impulse;
        bool alwaysAllive;
        bool falls;
        double down;  // seconds on the ground; < 0: until reused
    };
    // The times follow 0.015 s per unit of impulse: 1000 gives 15 s, 1999 gives 29.985 s, and 3000
    // would give 45 s but is held to 30. An impulse of exactly 100 still leaves the pedestrian
    // standing. With alwaysAllive off, 3000 keeps it down for good while 1999 does not.
    const Case cases[] = {
        {80.0f, true, false, 0.0},   {100.0f, true, false, 0.0},   {1000.0f, true, true, 15.0},
        {3000.0f, true, true, 30.0}, {3000.0f, false, true, -1.0}, {1999.0f, false, true, 29.985},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.impulse) + (c.alwaysAllive ? " always alive" : " may stay down"));
        // The lists are shared by all cases, and the checks below look at index 0.
        deaths.clear();
        attackers.clear();
        Civilian* walker = MakePedestrian(dt::Vec3(0.0f));
        walker->alwaysAllive = c.alwaysAllive;
        dt::GameObject* car = dt::GameObject::Create("Car");
        Seconds(1.0);
        walker->Impact(c.impulse, car);
        EXPECT_EQ(walker->IsKnockedOut(), c.falls);
        if (!c.falls) {
            EXPECT_TRUE(deaths.empty());
            EXPECT_TRUE(walker->agent->enabled());
            continue;
        }
        ASSERT_EQ(deaths.size(), 1u);
        EXPECT_EQ(deaths[0], walker->gameObject());
        EXPECT_EQ(attackers[0], car);
        EXPECT_FALSE(walker->agent->enabled());
        EXPECT_FALSE(walker->collider->enabled());
        EXPECT_EQ(walker->animator->GetInteger(Civilian::StageHash), -1);
        // A second impact while down changes nothing.
        walker->Impact(5000.0f, car);
        // The time measured next guards this too: had 5000 counted, the 1000 case would last 30 s
        // instead of 15.
        EXPECT_EQ(deaths.size(), 1u);
        const double down = TimeDown(*walker, 45.0);
        if (c.down < 0.0) {
            EXPECT_LT(down, 0.0);
            // Reused by the spawner: up again.
            walker->gameObject()->SetActive(false);
            walker->gameObject()->SetActive(true);
            EXPECT_FALSE(walker->IsKnockedOut());
        } else {
            EXPECT_NEAR(down, c.down, 2.0 * kFrame);
        }
        EXPECT_TRUE(walker->agent->enabled());
        EXPECT_TRUE(walker->collider->enabled());
        EXPECT_EQ(walker->animator->GetInteger(Civilian::StageHash), 0);
        dt::GameObject::Destroy(walker->gameObject());
        Frames();
    }
}

TEST_F(CivilianTest, OnlyAMovingCarKnocksThePedestrianDownNotAStandingOneOrAShovedProp) {
    struct Case {
        const char* what;
        bool body;
        bool car;
        float speed;  // m/s
        bool falls;
    };
    // The impulse below is the same 1000 for each case, enough for a 15 s fall in the test above,
    // so the outcome hangs on the kind of body and its speed. The car and the trailer both move at
    // 5 m/s and differ by the VehicleController alone.
    const Case cases[] = {
        {"a wall", false, false, 0.0f, false},
        {"a parked car", true, true, 0.0f, false},
        {"a car rolling at walking pace", true, true, 0.5f, false},
        {"a car driving at 18 km/h", true, true, 5.0f, true},
        {"a trailer shoved along at 18 km/h", true, false, 5.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deaths.clear();
        Civilian* walker = MakePedestrian(dt::Vec3(0.0f));
        dt::GameObject* other = dt::GameObject::Create("Other");
        other->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 5.0f));
        other->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(1.0f));
        dt::Rigidbody* body = c.body ? other->AddComponent<dt::Rigidbody>() : nullptr;
        if (c.car) other->AddComponent<dt::VehicleController>();
        Seconds(0.5);
        // Towards the pedestrian, from z = 5 to the origin. No frame runs before the contact is
        // handed over, so the box never really touches and the hand-made contact is the sole cause
        // of a fall.
        if (body) body->SetVelocity(dt::Vec3(0.0f, 0.0f, -c.speed));
        dt::Contact contact;
        contact.otherObject = other;
        contact.otherRigidbody = body;
        contact.impulseMagnitude = 1000.0f;
        walker->OnContactEnter(contact);
        EXPECT_EQ(walker->IsKnockedOut(), c.falls);
        EXPECT_EQ(deaths.size(), c.falls ? 1u : 0u);
        dt::GameObject::Destroy(walker->gameObject());
        dt::GameObject::Destroy(other);
        Frames();
    }
}

TEST_F(CivilianTest, AStrikeKnocksThePedestrianDownForThirtySecondsWithoutAnEvent) {
    Civilian* walker = MakePedestrian(dt::Vec3(0.0f));
    Seconds(1.0);
    // Both arguments may be null. Unlike Impact, a strike takes no impulse, so its time on the
    // ground is fixed.
    walker->Hit(nullptr, nullptr);
    EXPECT_TRUE(walker->IsKnockedOut());
    EXPECT_TRUE(deaths.empty());
    EXPECT_NEAR(TimeDown(*walker, 40.0), 30.0, 2.0 * kFrame);
}

TEST_F(CivilianTest, APedestrianWhoGetsUpWalksOnAndCanBeKnockedDownAgain) {
    MakePoint(dt::Vec3(0.0f, 0.0f, 12.0f));
    Civilian* walker = MakePedestrian(dt::Vec3(0.0f));
    walker->nextPointMaxDistance = 10.0f;
    Seconds(1.0);
    // 200 times 0.015 s is 3 s: still lying after the first 2 s, up after the next 2. The null
    // attacker does not keep the fall from being reported, as the count of two deaths at the end
    // shows.
    walker->Impact(200.0f, nullptr);
    const dt::Vec3 fell = walker->transform()->position();
    Seconds(2.0);
    EXPECT_LT(Distance(*walker, fell), 0.05f);
    Seconds(2.0);  // 3 s down
    EXPECT_FALSE(walker->IsKnockedOut());
    Seconds(3.0);
    EXPECT_GT(Distance(*walker, fell), 1.0f);
    walker->Impact(200.0f, nullptr);
    EXPECT_TRUE(walker->IsKnockedOut());
    EXPECT_EQ(deaths.size(), 2u);
}

TEST_F(CivilianTest, APedestrianOffTheMeshNeverAsksForADestination) {
    dt::LogCapture log;
    // The mesh ends at x = 30, so this is 170 m past its edge. The log capture is already open, so
    // messages from the first frame on are caught.
    Civilian* walker = MakePedestrian(dt::Vec3(200.0f, 0.0f, 0.0f));
    Seconds(3.0);
    EXPECT_EQ(walker->destinationsChosen(), 0);
    // Must run before the direct call below, which logs this very message.
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.text.find("Civilian is not in Nav Mesh"), std::string::npos);
    // Asked anyway, it says so and stays.
    EXPECT_FALSE(walker->UpdateDestination());
    EXPECT_TRUE(log.Contains(dt::LogLevel::Error, "Pedestrian : Civilian is not in Nav Mesh"));
}

TEST_F(CivilianTest, APedestrianWithNoPointAheadStaysWhereItIs) {
    MakePoint(dt::Vec3(0.0f, 0.0f, -20.0f));
    Civilian* walker = MakePedestrian(dt::Vec3(0.0f));
    walker->nextPointMaxDistance = 10.0f;
    Seconds(4.0);
    // A choice that finds no point still counts as one, so the counter alone does not show that
    // the pedestrian has somewhere to go. Four seconds of walking would cover nearly 6 m, far more
    // than the 0.3 m allowed.
    EXPECT_GE(walker->destinationsChosen(), 1);
    EXPECT_LT(Distance(*walker, dt::Vec3(0.0f)), 0.3f);
}

TEST_F(CivilianTest, OnStairsThePedestrianWalksAtHalfSpeedAndAfterThemAtItsOwn) {
    // Two sidewalks 3 m apart, joined by stairs.
    dt::Navigation::Instance().ResetForTests();
    // SetUp's mesh had to go first: on its unbroken sidewalk the walk would need no stairs. The
    // new boxes span x from -14 to -2 and from 2 to 14, with the link as the one way over.
    dt::NavBuildInput input;
    input.AddBox(dt::Mat4(1.0f), dt::Vec3(-8.0f, -0.25f, 0.0f), dt::Vec3(6.0f, 0.25f, 4.0f),
                 dt::NavArea::Sidewalk);
    input.AddBox(dt::Mat4(1.0f), dt::Vec3(8.0f, -0.25f, 0.0f), dt::Vec3(6.0f, 0.25f, 4.0f),
                 dt::NavArea::Sidewalk);
    // Each end lies half a metre inside its sidewalk, more than the agent radius of 0.3 m.
    input.links.push_back(
        {dt::Vec3(-2.5f, 0.0f, 0.0f), dt::Vec3(2.5f, 0.0f, 0.0f), 0.5f, true, dt::NavArea::Stairs});
    dt::NavBuildSettings settings;
    settings.cellSize = 0.2f;
    settings.cellHeight = 0.1f;
    settings.agentRadius = 0.3f;
    ASSERT_TRUE(dt::Navigation::Instance().Build(input, settings));
    const dt::Vec3 across(10.0f, 0.0f, 0.0f);
    MakePoint(across);
    // Built by hand because the heading and the wider area mask must be set before activation.
    // Without the Stairs bit the far sidewalk could not be reached.
    dt::GameObject* object = dt::GameObject::Create("Pedestrian");
    object->SetActive(false);
    object->transform()->SetPosition(dt::Vec3(-10.0f, 0.0f, 0.0f));
    object->transform()->SetEulerAngles(dt::Vec3(0.0f, 90.0f, 0.0f));  // facing +X, the stairs ahead
    BuildPedestrian(*object);
    object->GetComponent<dt::NavMeshAgent>()->SetAreaMask(dt::NavAreaBit(dt::NavArea::Sidewalk) |
                                                          dt::NavAreaBit(dt::NavArea::Stairs));
    object->SetActive(true);
    Civilian* walker = object->GetComponent<Civilian>();
    walker->nextPointMaxDistance = 12.0f;
    bool climbed = false;
    for (int i = 0; i < 30 * 64 && Distance(*walker, across) > 1.0f; ++i) {
        Frames();
        if (walker->agent->isOnOffMeshLink()) {
            climbed = true;
            // Half of the 1.5 m/s from BuildPedestrian, checked on each frame spent on the link,
            // so the speed must neither lag behind the link nor be halved again.
            EXPECT_FLOAT_EQ(walker->agent->speed(), 0.75f);
        }
    }
    // Without this, a walker that never took the link would skip the speed check unnoticed.
    EXPECT_TRUE(climbed);
    EXPECT_LT(Distance(*walker, across), 1.0f);
    EXPECT_FLOAT_EQ(walker->agent->speed(), 1.5f);
    EXPECT_FALSE(walker->wasOnNavMeshLink);
}

TEST_F(CivilianTest, TheControllerPutsPedestriansOnThePointsAroundTheCameraUpToItsMaximum) {
    dt::GameObject::Create("Camera")->AddComponent<dt::Camera>();
    // Five points at x = -8, -4, 0, 4 and 8, two more than the controller's maximum, so it is the
    // maximum that stops the spawning and not a lack of places.
    for (int i = 0; i < 5; ++i) MakePoint(dt::Vec3(-8.0f + 4.0f * static_cast<float>(i), 0.0f, 10.0f));
    dt::GameObject* object = dt::GameObject::Create("Pedestrians");
    // Kept inactive until the mask, the maximum and the template are set, so that the controller
    // does not start without them.
    object->SetActive(false);
    auto* controller = object->AddComponent<CivilianController>();
    controller->mask = 1u << kSidewalkPointLayer;
    controller->maxEntitysAroundCamera = 3;
    controller->entityTemplates.push_back({"Pedestrian", [](dt::Transform* parent) {
                                               dt::GameObject* p =
                                                   dt::GameObject::Create("Pedestrian", parent);
                                               // The template hands over an inactive pedestrian;
                                               // the check on isActiveAndEnabled below shows that
                                               // spawning switches it on.
                                               p->SetActive(false);
                                               BuildPedestrian(*p);
                                               return p;
                                           }});
    object->SetActive(true);
    Seconds(2.0);
    ASSERT_EQ(controller->EntitysAroundCamera(), 3);
    for (const auto& entry : controller->entitys) {
        const Civilian* c = entry.entity->GetComponent<Civilian>();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->isActiveAndEnabled());
        EXPECT_FALSE(c->IsKnockedOut());
    }
}

}  // namespace
}  // namespace city_life_test
