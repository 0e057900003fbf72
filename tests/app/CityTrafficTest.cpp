// The city with its navigation mesh: traffic appears around the camera, never
// more than its maximum, drives, and is put away once far behind the camera.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "city/life/CityNavMesh.h"
#include "city/life/Traffic.h"
#include "economy/WorldPickup.h"
#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "tests/app/SceneTestFixture.h"

namespace app_test {
namespace {

class CityTrafficTest : public CitySceneFixture {
protected:
    void SetUp() override {
        CitySceneFixture::SetUp();
        CityNavMesh::enabled = true;
        folder = std::filesystem::temp_directory_path() /
                 ("city_traffic_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(folder);
        dt::Application::SetPersistentDataPath(folder.string());
    }
    void TearDown() override {
        dt::Application::SetPersistentDataPath({});
        CitySceneFixture::TearDown();
        dt::Navigation::Instance().ResetForTests();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
};

TEST_F(CityTrafficTest, TrafficDrivesAroundTheCameraWithinItsMaximumAndLeavesWhenFarBehind) {
    dt::Engine::Instance().LoadScene(build_index::kCity);
    Frames();
    ASSERT_TRUE(dt::Navigation::Instance().ready());
    auto* traffic = dt::GameObject::FindFirst<TrafficController>();
    ASSERT_NE(traffic, nullptr);

    int most = 0;
    bool drove = false;
    for (int second = 0; second < 15; ++second) {
        Seconds(1.0);
        most = std::max(most, traffic->EntitysAroundCamera());
        ASSERT_LE(traffic->EntitysAroundCamera(), traffic->maxEntitysAroundCamera);
        const dt::Transform* camera = traffic->camTransform.get();
        ASSERT_NE(camera, nullptr);
        for (const auto& e : traffic->entitys) {
            const dt::GameObject* car = e.entity.get();
            ASSERT_NE(car, nullptr);
            // Cycles put a car away within half a second of its passing twice the radius.
            EXPECT_LE(glm::distance(car->transform()->position(), camera->position()),
                      traffic->radius * 2.0f + 10.0f);
            const auto* driver = car->GetComponent<TrafficCar>();
            drove = drove || (driver && driver->agent && glm::length(driver->agent->velocity()) > 1.0f);
        }
    }
    EXPECT_GT(most, 0) << "no traffic around the camera";
    EXPECT_TRUE(drove) << "no traffic car drove";

    // The camera's holder far away: everything around the old place is put away.
    dt::Transform* holder = traffic->camTransform.get();
    while (holder->parent()) holder = holder->parent();
    holder->SetPosition(holder->position() + dt::Vec3(5000.0f, 0.0f, 0.0f));
    Seconds(1.5);
    ASSERT_GT(glm::length(traffic->camTransform->position()), 2000.0f);
    EXPECT_EQ(traffic->EntitysAroundCamera(), 0);
}

// The jobs' volumes and the money pickups are the player's: a traffic car
// driving through one neither offers a job nor takes the money.
TEST_F(CityTrafficTest, TrafficCarsAreOnALayerNoJobVolumeOrPickupSees) {
    dt::Engine::Instance().LoadScene(build_index::kCity);
    Frames();
    Seconds(2.0);
    const auto cars = dt::GameObject::FindAll<TrafficCar>();
    ASSERT_FALSE(cars.empty());
    const auto triggers = dt::GameObject::FindAll<MissionTrigger>(true);
    const auto pickups = dt::GameObject::FindAll<WorldPickupItem>(true);
    ASSERT_FALSE(triggers.empty());
    ASSERT_FALSE(pickups.empty());
    for (const TrafficCar* car : cars) {
        const dt::Collider* body = car->gameObject()->GetComponent<dt::Collider>();
        ASSERT_NE(body, nullptr);
        const std::uint32_t bit = 1u << static_cast<unsigned>(body->gameObject()->layer());
        for (const MissionTrigger* t : triggers) EXPECT_EQ(t->mask & bit, 0u) << t->gameObject()->name();
        for (const WorldPickupItem* p : pickups) EXPECT_EQ(p->mask & bit, 0u) << p->gameObject()->name();
    }
}

}  // namespace
}  // namespace app_test
