// The spawn cycle around a camera: spawn points (trigger spheres) ahead of it
// get pooled entities up to the maximum, entities far behind are put away and
// come back when their point is seen again, and the sensor follows the camera
// that is active, a destroyed one included.
#include "city/life/BaseCityLifeController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "city/life/CityLifeCamera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "tests/city/life/CityLifeFixture.h"

using namespace drivetown;

namespace city_life_test {
namespace {

constexpr int kPointLayer = 20;

class RecordingController final : public BaseCityLifeController {
public:
    std::vector<std::string> created;
    std::vector<std::string> destroyed;
    void OnEntityCreated(dt::GameObject& entity, dt::Collider& point) override {
        created.push_back(point.gameObject()->name());
        EXPECT_TRUE(entity.activeSelf());
    }
    void OnDestroyEntity(dt::GameObject&, dt::Collider& point) override {
        destroyed.push_back(point.gameObject()->name());
    }
};

class CityLifeControllerTest : public CityLifeTest {
protected:
    dt::Camera* MakeCamera(const std::string& name, const dt::Vec3& at) {
        dt::GameObject* object = dt::GameObject::Create(name);
        object->transform()->SetPosition(at);
        return object->AddComponent<dt::Camera>();
    }
    dt::Collider* MakePoint(const std::string& name, const dt::Vec3& at) {
        dt::GameObject* object = dt::GameObject::Create(name);
        object->SetLayer(kPointLayer);
        object->transform()->SetPosition(at);
        auto* sphere = object->AddComponent<dt::SphereCollider>();
        sphere->SetRadius(0.3f);
        sphere->SetTrigger(true);
        return sphere;
    }
    // A controller of `max` entities, its radius 50, over spawn points of kPointLayer.
    RecordingController* MakeController(int max) {
        dt::GameObject* object = dt::GameObject::Create("Traffic");
        object->SetActive(false);
        auto* controller = object->AddComponent<RecordingController>();
        controller->maxEntitysAroundCamera = max;
        controller->mask = 1u << kPointLayer;
        controller->entityTemplates.push_back(
            {"Car", [](dt::Transform* parent) { return dt::GameObject::Create("Car copy", parent); }});
        object->SetActive(true);
        return controller;
    }
    static std::vector<dt::GameObject*> Live(const RecordingController& c) {
        std::vector<dt::GameObject*> live;
        for (const auto& e : c.entitys)
            if (dt::GameObject* o = e.entity.get(); o && o->activeInHierarchy()) live.push_back(o);
        return live;
    }
};

TEST_F(CityLifeControllerTest, SpawnsOnPointsAheadUpToTheMaximumWithAYawOnly) {
    dt::Camera* camera = MakeCamera("Camera", dt::Vec3(0.0f));
    // Ahead along +Z, within the sphere around (0, 0, 25) of radius 50; one behind, out of it.
    for (int i = 0; i < 4; ++i)
        MakePoint("Ahead " + std::to_string(i), dt::Vec3(2.0f * i, 0.0f, 10.0f + 10.0f * i));
    MakePoint("Behind", dt::Vec3(0.0f, 0.0f, -40.0f));
    RecordingController* controller = MakeController(3);
    Seconds(1.5);

    EXPECT_EQ(controller->EntitysAroundCamera(), 3);
    EXPECT_EQ(controller->created, (std::vector<std::string>{"Ahead 0", "Ahead 1", "Ahead 2"}));
    for (const auto& e : controller->entitys) {
        dt::GameObject* entity = e.entity.get();
        ASSERT_NE(entity, nullptr);
        EXPECT_NEAR(glm::distance(entity->transform()->position(), e.collider->transform()->position()), 0.0f,
                    1e-4f);
        const dt::Vec3 up = entity->transform()->up();
        EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "no pitch or roll";
    }
    // The sensor rides the camera.
    ASSERT_NE(controller->lifeCamera.get(), nullptr);
    EXPECT_EQ(controller->lifeCamera->transform()->parent(), camera->transform());
    EXPECT_EQ(controller->lifeCamera->gameObject()->name(), "LifeCamera of Traffic");
}

TEST_F(CityLifeControllerTest, RemovesOnlyBeyondTwiceTheRadiusAndSpawnsAgainWhenSeenAgain) {
    dt::Camera* camera = MakeCamera("Camera", dt::Vec3(0.0f));
    MakePoint("Point", dt::Vec3(0.0f, 0.0f, 20.0f));
    RecordingController* controller = MakeController(20);
    Seconds(1.0);
    ASSERT_EQ(Live(*controller).size(), 1u);
    dt::GameObject* first = controller->entitys.front().entity.get();

    // 90 m away the point is out of the sensor but the car is within 100 m: it stays.
    for (const float back : {-70.0f, -10.0f, -70.0f}) {
        camera->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, back));
        Seconds(1.0);
        EXPECT_EQ(Live(*controller).size(), 1u) << "at " << back;
    }
    EXPECT_EQ(controller->created.size(), 1u) << "no blinking";

    // Beyond 100 m it is put away; the exit of its point reported it.
    camera->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, -200.0f));
    Seconds(1.0);
    EXPECT_EQ(controller->EntitysAroundCamera(), 0);
    EXPECT_FALSE(first->activeSelf());

    // Back again: the point spawns anew, from the pool.
    camera->transform()->SetPosition(dt::Vec3(0.0f));
    Seconds(1.0);
    ASSERT_EQ(Live(*controller).size(), 1u);
    EXPECT_EQ(controller->created.size(), 2u);
    EXPECT_EQ(controller->entitys.front().entity.get(), first);
}

TEST_F(CityLifeControllerTest, ThePointOfAnEntityTheCyclePutAwaySpawnsWhenFoundAgain) {
    dt::Camera* camera = MakeCamera("Camera", dt::Vec3(0.0f));
    dt::Collider* point = MakePoint("Point", dt::Vec3(0.0f, 0.0f, 20.0f));
    RecordingController* controller = MakeController(20);
    Seconds(1.0);
    ASSERT_EQ(controller->EntitysAroundCamera(), 1);
    // The entity drives off beyond 100 m while its point stays in view: the cycle puts it away.
    controller->entitys.front().entity->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 300.0f));
    Seconds(1.0);
    // The sensor forgot the point, so it reported it again and it has a new entity.
    ASSERT_EQ(controller->EntitysAroundCamera(), 1);
    EXPECT_EQ(controller->created.size(), 2u);
    EXPECT_TRUE(controller->destroyed.empty());
    EXPECT_EQ(controller->entitys.front().collider.get(), point);
    EXPECT_NEAR(controller->entitys.front().entity->transform()->position().z, 20.0f, 1e-4f);
    (void)camera;
}

TEST_F(CityLifeControllerTest, TheSensorFollowsTheActiveCameraAndOutlivesADestroyedOne) {
    dt::Camera* car = MakeCamera("Car camera", dt::Vec3(0.0f));
    dt::Camera* walker = MakeCamera("Walker camera", dt::Vec3(500.0f, 0.0f, 0.0f));
    walker->SetEnabled(false);
    MakePoint("Near car", dt::Vec3(0.0f, 0.0f, 20.0f));
    MakePoint("Near walker", dt::Vec3(500.0f, 0.0f, 20.0f));
    RecordingController* controller = MakeController(20);
    Seconds(1.0);
    ASSERT_EQ(controller->lifeCamera->transform()->parent(), car->transform());

    // The player gets out: the car camera goes off, the walker's comes on.
    car->SetEnabled(false);
    walker->SetEnabled(true);
    Seconds(1.0);
    EXPECT_EQ(controller->lifeCamera->transform()->parent(), walker->transform());
    EXPECT_EQ(controller->created, (std::vector<std::string>{"Near car", "Near walker"}));

    // The walker's camera is destroyed, the sensor with it: a new sensor on the car camera spawns on.
    car->SetEnabled(true);
    Frames(5);  // between two cycles, so the sensor is gone before the next
    dt::GameObject::Destroy(walker->gameObject());
    MakePoint("Later", dt::Vec3(3.0f, 0.0f, 30.0f));
    Seconds(1.5);
    ASSERT_NE(controller->lifeCamera.get(), nullptr);
    EXPECT_EQ(controller->lifeCamera->transform()->parent(), car->transform());
    EXPECT_EQ(controller->created.back(), "Later");
}

TEST_F(CityLifeControllerTest, AScanThatFillsTheBufferDoublesItAndFindsAll) {
    MakeCamera("Camera", dt::Vec3(0.0f));
    for (int i = 0; i < 40; ++i) MakePoint("P" + std::to_string(i), dt::Vec3(0.1f * i, 0.0f, 20.0f));
    RecordingController* controller = MakeController(100);
    Seconds(1.0);
    EXPECT_EQ(controller->lifeCamera->bufferSize(), 64u);
    EXPECT_EQ(controller->EntitysAroundCamera(), 40);
}

}  // namespace
}  // namespace city_life_test
