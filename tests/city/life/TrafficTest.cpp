// Traffic cars on a flat square of road: driving the road points a
// controller spawned them on, slowing for an obstacle ahead (never below a
// standstill), hits that do nothing, honk, or destroy the car once and bring
// it back 20 s later, the top speed's jitter from the car's own base on every
// reuse, and a fair choice between two successors.
#include "city/life/Traffic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Transform.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "tests/city/life/CityLifeFixture.h"

using namespace drivetown;

namespace city_life_test {
namespace {

constexpr int kRoadPointLayer = 21;
constexpr int kObstacleLayer = 22;

class TrafficTest : public CityLifeTest {
protected:
    void SetUp() override {
        CityLifeTest::SetUp();
        GlobalEvents::ResetForTests();
        GlobalEvents::onTrafficCarDestroyed.Subscribe(
            GlobalEvents::GlobalDelegate<dt::GameObject*, dt::GameObject*>::Callable(
                &destroyedReports,
                [this](dt::GameObject* car, dt::GameObject*) { destroyedReports.push_back(car); }));
        // 80 m of road, square.
        dt::NavBuildInput input;
        input.AddBox(dt::Mat4(1.0f), dt::Vec3(0.0f, -0.5f, 0.0f), dt::Vec3(40.0f, 0.5f, 40.0f),
                     dt::NavArea::Road);
        ASSERT_TRUE(dt::Navigation::Instance().Build(input, dt::NavBuildSettings{}));
    }
    void TearDown() override {
        GlobalEvents::ResetForTests();
        dt::Navigation::Instance().ResetForTests();
        CityLifeTest::TearDown();
    }

    static TrafficCar* MakeCar(const dt::Vec3& at, float maxSpeed = 3.0f) {
        dt::GameObject* object = dt::GameObject::Create("Traffic car");
        object->SetActive(false);
        object->transform()->SetPosition(at);
        BuildCar(*object, maxSpeed);
        object->SetActive(true);
        return object->GetComponent<TrafficCar>();
    }
    static void BuildCar(dt::GameObject& object, float maxSpeed) {
        auto* agent = object.AddComponent<dt::NavMeshAgent>();
        agent->SetAreaMask(dt::NavAreaBit(dt::NavArea::Road));
        agent->SetAcceleration(8.0f);
        object.AddComponent<dt::NavMeshObstacle>()->size = dt::Vec3(2.0f, 1.5f, 4.0f);
        dt::GameObject* wheel = dt::GameObject::Create("Wheel", object.transform());
        wheel->AddComponent<TrafficCarWheel>()->applySteering = true;
        auto* car = object.AddComponent<TrafficCar>();
        car->maxCarSpeed = maxSpeed;
        car->collisionMask = 1u << kObstacleLayer;
        car->hornClip = std::make_shared<dt::AudioClip>("Horn", 30.0f);
    }
    static TrafficRoadPoint* MakePoint(const std::string& name, const dt::Vec3& at) {
        dt::GameObject* object = dt::GameObject::Create(name);
        object->SetLayer(kRoadPointLayer);
        object->transform()->SetPosition(at);
        return object->AddComponent<TrafficRoadPoint>();
    }
    static void Link(TrafficRoadPoint* from, TrafficRoadPoint* to) { from->nextPoints.emplace_back(to); }
    static bool Honking(const TrafficCar& car) { return car.horn->source->isPlaying(); }

    std::vector<dt::GameObject*> destroyedReports;
};

TEST_F(TrafficTest, ASpawnedCarDrivesFromPointToPointSpinningItsWheels) {
    dt::GameObject::Create("Camera")->AddComponent<dt::Camera>();
    TrafficRoadPoint* a = MakePoint("A", dt::Vec3(0.0f, 0.0f, 10.0f));
    TrafficRoadPoint* b = MakePoint("B", dt::Vec3(0.0f, 0.0f, 25.0f));
    TrafficRoadPoint* c = MakePoint("C", dt::Vec3(15.0f, 0.0f, 25.0f));
    Link(a, b);
    Link(b, c);
    Link(c, a);

    dt::GameObject* object = dt::GameObject::Create("Traffic");
    object->SetActive(false);
    auto* controller = object->AddComponent<TrafficController>();
    controller->mask = 1u << kRoadPointLayer;
    controller->maxEntitysAroundCamera = 1;
    controller->entityTemplates.push_back({"Car", [](dt::Transform* parent) {
                                               dt::GameObject* car = dt::GameObject::Create("Car", parent);
                                               car->SetActive(false);
                                               BuildCar(*car, 3.0f);
                                               return car;
                                           }});
    object->SetActive(true);
    Seconds(1.0);
    ASSERT_EQ(controller->EntitysAroundCamera(), 1);
    TrafficCar* car = controller->entitys.front().entity->GetComponent<TrafficCar>();
    ASSERT_NE(car, nullptr);
    EXPECT_GE(car->maxCarSpeed, 2.0f);
    EXPECT_LE(car->maxCarSpeed, 4.0f);
    const dt::Vec3 start = car->transform()->position();
    // It heads for a point along the loop, not back where it stands.
    ASSERT_NE(car->CurrentRoadPoint(), nullptr);

    bool spun = false;
    float lastRotation = car->wheelRotation;
    for (int i = 0; i < 20 * 64; ++i) {
        Frames();
        spun = spun || car->wheelRotation != lastRotation;
        lastRotation = car->wheelRotation;
    }
    EXPECT_TRUE(spun);
    EXPECT_GT(glm::distance(car->transform()->position(), start), 5.0f);
    EXPECT_TRUE(car->agent->isOnNavMesh());
    EXPECT_FALSE(car->obstacle->enabled()) << "a driving car does not carve";
    EXPECT_GE(car->agent->speed(), 0.0f);
    EXPECT_LE(car->agent->speed(), car->maxCarSpeed + 1e-4f);
}

// The nearer the obstacle, the slower the car: a wall 4 m ahead on a ray of 5 m
// takes a fifth of the top speed off, one 1 m ahead four fifths (taken as
// written, the share was the other way round and a car drove into a wall ever
// faster as it came nearer).
TEST_F(TrafficTest, AnObstacleAheadSlowsTheCarTheMoreTheNearerItIsAndNeverBacksIt) {
    TrafficCar* car = MakeCar(dt::Vec3(0.0f, 0.0f, -10.0f));
    Frames(2);
    auto* wall = dt::GameObject::Create("Wall");
    wall->SetLayer(kObstacleLayer);
    auto* box = wall->AddComponent<dt::BoxCollider>();
    box->SetSize(dt::Vec3(4.0f, 4.0f, 0.2f));

    struct Case {
        float wallAhead;  // metres from the ray's start to the wall's face
        float stoppingShare;
    };
    for (const Case& c : {Case{4.0f, 0.2f}, Case{1.0f, 0.8f}, Case{20.0f, 0.0f}}) {
        wall->transform()->SetPosition(car->transform()->position() +
                                       dt::Vec3(0.0f, 1.0f, c.wallAhead + 0.1f));
        dt::Physics::SyncTransforms();
        car->CheckObstacle();
        EXPECT_NEAR(car->stoppingSpeed, c.stoppingShare * car->maxCarSpeed, 0.02f) << c.wallAhead;
        Frames();
        // On a straight the agent drives at the top speed less the stopping speed, never below 0.
        EXPECT_NEAR(car->agent->speed(), std::max(0.0f, (1.0f - c.stoppingShare) * car->maxCarSpeed), 0.05f)
            << c.wallAhead;
    }
    // Nearer than a share the curve leaves: the speed stops at zero.
    car->stoppingSpeed = car->maxCarSpeed * 2.0f;
    Frames();
    EXPECT_EQ(car->agent->speed(), 0.0f);
}

TEST_F(TrafficTest, HitsDoNothingHonkOrDestroyOnceAndTheCarComesBack) {
    TrafficCar* car = MakeCar(dt::Vec3(0.0f));
    Frames(2);
    car->Hit(450.0f, nullptr);
    Frames(2);
    EXPECT_FALSE(Honking(*car));
    EXPECT_FALSE(car->IsCarDestroyed());

    car->Hit(600.0f, nullptr);
    Frames(2);
    EXPECT_TRUE(Honking(*car));
    EXPECT_FALSE(car->IsCarDestroyed());
    Seconds(4.6);
    EXPECT_FALSE(Honking(*car)) << "one honk of at most 4 s";

    dt::GameObject* attacker = dt::GameObject::Create("Player car");
    car->Hit(5000.0f, attacker);
    car->Hit(6000.0f, attacker);  // the same crash's next contact
    Frames(2);
    EXPECT_TRUE(car->IsCarDestroyed());
    EXPECT_TRUE(Honking(*car));
    EXPECT_EQ(destroyedReports, (std::vector<dt::GameObject*>{car->gameObject()}));
    // It rolls to a stop: the agent goes off and the obstacle carves.
    Seconds(5.0);
    EXPECT_FALSE(car->agent->enabled());
    EXPECT_TRUE(car->obstacle->enabled());
    EXPECT_TRUE(car->obstacle->carving());
    Seconds(14.0);
    EXPECT_TRUE(car->IsCarDestroyed());
    Seconds(1.5);
    EXPECT_FALSE(car->IsCarDestroyed());
    EXPECT_TRUE(car->agent->enabled());
    EXPECT_FALSE(car->obstacle->enabled());
    EXPECT_EQ(destroyedReports.size(), 1u);
    // Destroyed again later, it is reported again.
    car->Hit(5000.0f, attacker);
    EXPECT_EQ(destroyedReports.size(), 2u);
}

TEST_F(TrafficTest, EveryReuseJittersTheTopSpeedFromTheCarsOwnBase) {
    TrafficCar* slow = MakeCar(dt::Vec3(0.0f), 1.2f);
    TrafficRoadPoint* point = MakePoint("P", dt::Vec3(0.0f, 0.0f, 5.0f));
    TrafficController* controller = dt::GameObject::Create("Traffic")->AddComponent<TrafficController>();
    auto* collider = point->gameObject()->GetComponent<dt::Collider>();
    ASSERT_NE(collider, nullptr);
    for (int trip = 0; trip < 200; ++trip) {
        controller->OnEntityCreated(*slow->gameObject(), *collider);
        ASSERT_GE(slow->maxCarSpeed, TrafficCar::kMinCarSpeed) << "trip " << trip;
        ASSERT_LE(slow->maxCarSpeed, 1.2f + 1.0f + 1e-5f) << "trip " << trip;
        Frames();
        ASSERT_GE(slow->speed(), 0.0f);
        ASSERT_GE(slow->agent->speed(), 0.0f);
    }
    EXPECT_FLOAT_EQ(slow->baseMaxCarSpeed(), 1.2f);
    // A top speed of zero is refused at creation, so no share of it divides by zero.
    TrafficCar* stuck = MakeCar(dt::Vec3(5.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_GT(stuck->maxCarSpeed, 0.0f);
    Frames(3);
    EXPECT_TRUE(std::isfinite(stuck->speed()));
}

TEST_F(TrafficTest, TwoSuccessorsAreChosenAlikeAndNoneLeavesNone) {
    dt::Random::Shared().Seed(7);
    TrafficRoadPoint* from = MakePoint("From", dt::Vec3(0.0f));
    TrafficRoadPoint* left = MakePoint("Left", dt::Vec3(-5.0f, 0.0f, 5.0f));
    TrafficRoadPoint* right = MakePoint("Right", dt::Vec3(5.0f, 0.0f, 5.0f));
    EXPECT_EQ(from->GetNextPoint(), nullptr);
    Link(from, left);
    Link(from, right);
    int lefts = 0;
    constexpr int kPicks = 4000;
    for (int i = 0; i < kPicks; ++i) {
        TrafficRoadPoint* next = from->GetNextPoint();
        ASSERT_TRUE(next == left || next == right);
        lefts += next == left;
    }
    EXPECT_NEAR(lefts, kPicks / 2, kPicks / 20);
    // A successor destroyed is skipped.
    dt::GameObject::Destroy(right->gameObject());
    Frames();
    EXPECT_EQ(from->GetNextPoint(), left);
    // Its trigger sphere is what the sensor sees.
    auto* sphere = dynamic_cast<dt::SphereCollider*>(from->gameObject()->GetComponent<dt::Collider>());
    ASSERT_NE(sphere, nullptr);
    EXPECT_TRUE(sphere->isTrigger());
    EXPECT_FLOAT_EQ(sphere->radius(), TrafficRoadPoint::kTriggerRadius);
}

}  // namespace
}  // namespace city_life_test
