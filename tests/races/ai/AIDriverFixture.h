#pragma once
// The AI driver's tests: a fresh engine, physics world and navigation, a wide
// flat road with a road navigation mesh on it, the hatchback of the vehicle
// tests, and an AI driver on it following a given path.
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/nav/NavBuild.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/vehicle/VehicleAI.h"
#include "races/ai/AICarController.h"
#include "tests/platform/vehicle/VehicleFixture.h"

namespace drivetown::ai_test {

inline constexpr std::uint16_t kRoad = dt::NavAreaBit(dt::NavArea::Road);

class AIDriverTest : public dt::test::VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        dt::Navigation::Install();
        FlatRoad();
    }
    void TearDown() override {
        dt::Navigation::Instance().ResetForTests();
        VehicleTest::TearDown();
    }

    // A road area of the navigation mesh over [x0, x1] x [z0, z1].
    static void RoadMesh(float x0, float x1, float z0, float z1) {
        dt::NavBuildInput in;
        in.AddBox(dt::Mat4(1.0f), dt::Vec3((x0 + x1) * 0.5f, -0.25f, (z0 + z1) * 0.5f),
                  dt::Vec3((x1 - x0) * 0.5f, 0.25f, (z1 - z0) * 0.5f), dt::NavArea::Road);
        dt::NavBuildSettings settings;
        settings.cellSize = 0.5f;
        settings.cellHeight = 0.1f;
        settings.agentRadius = 0.5f;
        settings.maxAgents = 32;
        ASSERT_TRUE(dt::Navigation::Instance().Build(in, settings));
    }

    dt::WaypointsContainer* Path(const std::vector<dt::Vec3>& points, float passDistance = 6.0f) {
        auto* path = dt::GameObject::Create("waypoints")->AddComponent<dt::WaypointsContainer>();
        path->waypoints = points;
        path->passDistance = passDistance;
        return path;
    }

    AICarController* Driver(dt::VehicleController* car, dt::WaypointsContainer* path) {
        auto* driver = car->gameObject()->AddComponent<AICarController>();
        driver->waypointsContainer = dt::Ref<dt::WaypointsContainer>(path);
        driver->navigator()->SetAreaMask(kRoad);
        return driver;
    }

    // A static box standing on the road.
    static dt::GameObject* Block(const dt::Vec3& center, const dt::Vec3& size) {
        dt::GameObject* g = dt::GameObject::Create("block");
        g->transform()->SetPosition(center);
        g->AddComponent<dt::BoxCollider>()->SetSize(size);
        return g;
    }

    // A brake zone: a trigger box that caps a driver's speed at `target` km/h.
    static dt::BrakeZone* Zone(const dt::Vec3& center, const dt::Vec3& size, float target) {
        dt::GameObject* g = dt::GameObject::Create("brake zone");
        g->transform()->SetPosition(center);
        auto* box = g->AddComponent<dt::BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(true);
        auto* zone = g->AddComponent<dt::BrakeZone>();
        zone->targetSpeed = target;
        return zone;
    }

    static dt::Quat Yaw(float degrees) {
        return glm::angleAxis(glm::radians(degrees), dt::Vec3(0.0f, 1.0f, 0.0f));
    }
};

}  // namespace drivetown::ai_test
