/*
 * Checks how a car gathers its doors and lids and its navigation obstacles and reacts to them. A
 * part's interactive component runs the animation, the CarPart takes over the new state when it
 * ends, and the CarBehaviour passes the change on through onCarPartStateChanged. On physics steps
 * the behaviour also switches carving on its obstacles by the car's speed. Parts and obstacles
 * have to be in place before the CarBehaviour is added, since the tests expect it to have
 * collected them at once.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/platform/physics/PhysicsFixture.h"
#include "vehicle/parts/CarBehaviour.h"

using namespace drivetown;

namespace {

class CarPartsTest : public dt::test::PhysicsTest {
protected:
    // A part of the car: an interactive part taking `seconds` and its CarPart.
    CarPart* Part(dt::GameObject* car, CarPartType type, float seconds = 0.5f) {
        dt::GameObject* o = dt::GameObject::Create("part", car->transform());
        auto* interactive = o->AddComponent<InteractiveCarPart>();
        interactive->time = seconds;
        interactive->rotateOnInteract = true;
        interactive->targetLocalRotation = dt::Vec3(0.0f, 70.0f, 0.0f);
        // Added after the interactive component: the tests use part->interactive although nothing
        // here assigns it.
        auto* part = o->AddComponent<CarPart>();
        part->type = type;
        return part;
    }

    // The changes the car passed on, in order, for tests that add a listener filling it.
    std::vector<std::pair<CarPart*, bool>> changes;
};

TEST_F(CarPartsTest, OpeningADoorRaisesOneChangeWhenItsAnimationEnds) {
    dt::GameObject* car = dt::GameObject::Create("car");
    CarPart* door = Part(car, CarPartType::DOOR_FL);
    CarPart* trunk = Part(car, CarPartType::TRUNK);
    dt::GameObject* hidden = dt::GameObject::Create("hood holder", car->transform());
    hidden->SetActive(false);
    // Sits under an inactive holder and must still be among the car's three parts.
    CarPart* hood = Part(hidden, CarPartType::HOOD);
    auto* behaviour = car->AddComponent<CarBehaviour>();
    ASSERT_EQ(behaviour->parts.size(), 3u);
    EXPECT_EQ(behaviour->Get(CarPartType::HOOD), hood);
    EXPECT_EQ(behaviour->Get(CarPartType::GAS_TANK), nullptr);
    EXPECT_FALSE(behaviour->IsCarPartOpened(CarPartType::GAS_TANK));
    behaviour->onCarPartStateChanged.AddListener(
        [this](CarPart* part, bool opened) { changes.emplace_back(part, opened); });

    door->interactive->Interact();
    // The two answers differ during the animation: the interactive component already reports the
    // state it is heading for, the car still the old one.
    EXPECT_TRUE(door->interactive->IsOpened());  // the part is on its way
    EXPECT_FALSE(behaviour->IsCarPartOpened(CarPartType::DOOR_FL));
    EXPECT_TRUE(changes.empty());
    // 10 frames of 0.1 s are 1 s, well past the 0.5 s animation.
    Frames(10, 0.1f);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(door, true));
    EXPECT_TRUE(behaviour->IsCarPartOpened(CarPartType::DOOR_FL));
    EXPECT_FALSE(behaviour->IsCarPartOpened(CarPartType::TRUNK));

    door->interactive->Interact();
    trunk->interactive->Interact();
    Frames(10, 0.1f);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[1], std::make_pair(door, false));
    EXPECT_EQ(changes[2], std::make_pair(trunk, true));
    EXPECT_FALSE(behaviour->IsCarPartOpened(CarPartType::DOOR_FL));
    EXPECT_TRUE(behaviour->IsCarPartOpened(CarPartType::TRUNK));
}

TEST_F(CarPartsTest, ADisabledPartOrCarPassesNothingOn) {
    dt::GameObject* car = dt::GameObject::Create("car");
    CarPart* door = Part(car, CarPartType::DOOR_FR);
    auto* behaviour = car->AddComponent<CarBehaviour>();
    behaviour->onCarPartStateChanged.AddListener(
        [this](CarPart* part, bool opened) { changes.emplace_back(part, opened); });

    behaviour->SetEnabled(false);
    door->interactive->Interact();
    Frames(10, 0.1f);
    EXPECT_TRUE(changes.empty());
    // Only the passing on stops with the behaviour; the part still follows its own animation.
    EXPECT_TRUE(door->IsOpened());

    behaviour->SetEnabled(true);
    // Now the part is off instead. The interactive component is still enabled and closes, but the
    // part keeps its old state.
    door->SetEnabled(false);
    door->interactive->Interact();
    Frames(10, 0.1f);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(door->IsOpened());  // the part missed the closing
}

TEST_F(CarPartsTest, TheCarCarvesOnlyBelowTenKilometresAnHour) {
    dt::GameObject* car = dt::GameObject::Create("car");
    car->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(1.7f, 0.6f, 4.1f));
    auto* body = car->AddComponent<dt::Rigidbody>();
    car->AddComponent<dt::VehicleController>()->SetSettings(dt::VehicleSettingsRecord::FourWheelCar());
    // Its navigation obstacle, on a child that starts inactive.
    dt::GameObject* shape = dt::GameObject::Create("obstacle", car->transform());
    // The obstacle is inactive when the behaviour is added, and must be collected all the same.
    shape->SetActive(false);
    auto* obstacle = shape->AddComponent<dt::NavMeshObstacle>();
    auto* behaviour = car->AddComponent<CarBehaviour>();
    ASSERT_EQ(behaviour->obstacles.size(), 1u);
    // Forward speed held for a few steps, whatever the fall does to the rest.
    auto drive = [&](float kmh) {
        // The velocity is set again before each step because gravity and the wheels change it. 12
        // km/h is 3.33 m/s and 9 km/h is 2.5 m/s, either side of the limit at 2.78 m/s.
        for (int i = 0; i < 3; ++i) {
            body->SetVelocity(dt::Vec3(0.0f, 0.0f, kmh / 3.6f));
            Steps(1);
        }
    };
    drive(0.0f);
    EXPECT_TRUE(behaviour->carvingStateInitialized);
    EXPECT_TRUE(behaviour->carving());
    EXPECT_TRUE(obstacle->carving());
    drive(12.0f);
    EXPECT_FALSE(behaviour->carving());
    EXPECT_FALSE(obstacle->carving());
    // A car that keeps its speed changes no obstacle after the first step.
    obstacle->SetCarving(true);
    // The obstacle was switched by hand against the car's state. It stays that way, because the
    // behaviour writes to its obstacles only when its own state changes.
    drive(12.0f);
    EXPECT_TRUE(obstacle->carving());
    drive(9.0f);
    EXPECT_TRUE(behaviour->carving());
    EXPECT_TRUE(obstacle->carving());

    // Enabling again applies the state anew on the next step.
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_FALSE(behaviour->carvingStateInitialized);
    // Put out of step by hand again. The car's speed has not changed, so only the cleared
    // carvingStateInitialized makes the next step write to the obstacle.
    obstacle->SetCarving(false);
    drive(9.0f);
    EXPECT_TRUE(behaviour->carving());
    EXPECT_TRUE(obstacle->carving());
}

TEST_F(CarPartsTest, ACarWithoutAControllerAlwaysMoves) {
    auto* behaviour = dt::GameObject::Create("prop car")->AddComponent<CarBehaviour>();
    // With no controller there is no speed to read, so the state is settled as not carving, though
    // this object never moves.
    Steps(2);
    EXPECT_TRUE(behaviour->carvingStateInitialized);
    EXPECT_FALSE(behaviour->carving());
}

}  // namespace
