/*
 * Moves a car body in and out of a garage trigger and checks that the service opens and closes
 * with it. The car starts far outside, so nothing opens during set-up. Both tests go through
 * MoveCarTo, which also runs the frames in which the engine notices the overlap, and then read the
 * service state.
 */
#include "service/CarServiceEntrance.h"

#include <gtest/gtest.h>

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/service/ServiceFixture.h"

namespace service_test {
namespace {

// The garage's trigger with a car body that is moved in and out of it.
class CarServiceEntranceTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        MakeMoney(0);
        car = MakeCar();
        auto* box = car->gameObject()->AddComponent<dt::BoxCollider>();
        box->SetSize(dt::Vec3(1.8f, 1.4f, 4.0f));
        car->gameObject()->AddComponent<dt::Rigidbody>()->SetKinematic(true);
        car->transform()->SetPosition(dt::Vec3(10.0f, 1.0f, 60.0f));
        MakeGarage();
        dt::GameObject* inside = dt::GameObject::Create("Entrance");
        inside->transform()->SetPosition(dt::Vec3(10.0f, 1.0f, 20.0f));
        auto* trigger = inside->AddComponent<dt::BoxCollider>();
        trigger->SetSize(dt::Vec3(6.0f, 2.0f, 8.0f));
        trigger->SetTrigger(true);
        inside->AddComponent<CarServiceEntrance>()->service = service;
        Frames(2);
    }
    // A z of 21 is one unit from the trigger's centre at 20, within its 8 unit depth; 60 is 40
    // units away.
    void MoveCarTo(float z) {
        car->transform()->SetPosition(dt::Vec3(10.0f, 1.0f, z));
        Frames(2);
    }

    RecordingCar* car = nullptr;
};

TEST_F(CarServiceEntranceTest, TheDrivenCarOpensTheServiceAndDrivingOffClosesIt) {
    ASSERT_FALSE(service->IsOpen());
    MoveCarTo(21.0f);
    EXPECT_TRUE(service->IsOpen());
    EXPECT_EQ(car->transform()->position(), place->position()) << "placed inside";

    MoveCarTo(60.0f);
    EXPECT_FALSE(service->IsOpen()) << "driven off with the menu open";
    // Exactly one hold and one release, so placing the car inside the trigger must not enter the
    // service twice.
    EXPECT_EQ(sun, (std::vector<bool>{true, false}));
}

TEST_F(CarServiceEntranceTest, ACarThePlayerDoesNotDriveIsNotServiced) {
    // Must precede the move, because the same move opens the service for a driven car.
    PlayerCar::Set(car->gameObject(), false);
    MoveCarTo(21.0f);
    EXPECT_FALSE(service->IsOpen());
}

}  // namespace
}  // namespace service_test
