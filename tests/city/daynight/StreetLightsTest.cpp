// Street lamps' flares and the cameras' cull distances on a small scene: a
// camera, a group of lamps with their flares, the visibility a frame plan
// gives them.
#include <gtest/gtest.h>

#include "city/daynight/StreetLights.h"
#include "core/events/GlobalEvents.h"
#include "platform/engine/Transform.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/RenderSettings.h"
#include "tests/platform/engine/EngineFixture.h"

namespace drivetown {
namespace {

class StreetLightsTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dt::QualitySettings::Reset();
        dt::GameObject* eye = dt::GameObject::Create("Camera");
        camera = eye->AddComponent<dt::Camera>();
        group = dt::GameObject::Create("Street lamps");
        box = dt::Mesh::Box(dt::Vec3(1.0f));
        material = std::make_shared<dt::Material>("Standard", "Lamp");
    }
    void TearDown() override {
        planner.Clear();
        EngineTest::TearDown();
        dt::QualitySettings::Reset();
        GlobalEvents::onQualityLevelChanged.Clear();
    }
    // A lamp head `z` metres ahead of the camera with its flare, made inactive.
    StreetLightFlare* Lamp(float z) {
        dt::GameObject* head = dt::GameObject::Create("Lamp", group->transform());
        head->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, z));
        auto* renderer = head->AddComponent<dt::MeshRenderer>();
        renderer->SetMesh(box);
        renderer->SetSharedMaterial(material);
        dt::GameObject* flareObject = dt::GameObject::Create("Lamp flare", head->transform());
        flareObject->SetActive(false);
        flareObject->AddComponent<dt::LensFlare>();
        auto* flare = flareObject->AddComponent<StreetLightFlare>();
        flare->maxDistance = 200.0f;
        return flare;
    }
    // A frame drawn: the plan decides what is visible and tells the objects.
    void Drawn() {
        planner.Plan(320, 240);
        planner.DeliverVisibility();
        Frames(1);
    }

    dt::Camera* camera = nullptr;
    dt::GameObject* group = nullptr;
    std::shared_ptr<dt::Mesh> box;
    std::shared_ptr<dt::Material> material;
    dt::FramePlanner planner;
};

TEST_F(StreetLightsTest, FlaresAreSwitchedWithTheLightsAndFadeWithTheDistance) {
    StreetLightFlare* near = Lamp(100.0f);
    StreetLightFlare* far = Lamp(250.0f);
    auto* lamps = group->AddComponent<StreetLightsController>();
    Frames(1);
    EXPECT_EQ(lamps->activeCamera(), camera);

    lamps->SetLightsEnabled(false);
    EXPECT_FALSE(near->gameObject()->activeSelf());
    EXPECT_FALSE(far->gameObject()->activeSelf());

    lamps->SetLightsEnabled(true);
    ASSERT_TRUE(near->gameObject()->activeSelf());
    // Not drawn yet: the flare waits, off, for its lamp to be seen.
    EXPECT_FALSE(near->IsVisible());
    EXPECT_FALSE(near->enabled());
    EXPECT_FALSE(near->flare()->enabled());

    Drawn();
    Drawn();
    ASSERT_TRUE(near->IsVisible());
    EXPECT_TRUE(near->enabled());
    EXPECT_TRUE(near->flare()->enabled());
    // 100 of 200 metres: half the brightness; beyond the reach, dark.
    EXPECT_NEAR(near->distance, 100.0f, 1e-3f);
    EXPECT_NEAR(near->flare()->brightness, 0.5f, 1e-4f);
    EXPECT_NEAR(far->flare()->brightness, 0.0f, 1e-6f);

    // Nearer, brighter; the lamp out of sight stops its flare.
    camera->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 50.0f));
    Drawn();
    EXPECT_NEAR(near->flare()->brightness, 0.75f, 1e-4f);
    camera->transform()->SetEulerAngles(dt::Vec3(0.0f, 180.0f, 0.0f));
    Drawn();
    EXPECT_FALSE(near->IsVisible());
    EXPECT_FALSE(near->enabled());
    EXPECT_FALSE(near->flare()->enabled());

    // Without faders the lamps' flares stay off when the lights go on.
    lamps->SetLightsEnabled(false);
    lamps->enableFaders = false;
    lamps->SetLightsEnabled(true);
    EXPECT_FALSE(near->gameObject()->activeSelf());
}

TEST_F(StreetLightsTest, TheControllerTakesAnotherCameraWhenItsOwnIsGone) {
    Lamp(10.0f);
    auto* lamps = group->AddComponent<StreetLightsController>();
    Frames(1);
    ASSERT_EQ(lamps->activeCamera(), camera);
    dt::GameObject* second = dt::GameObject::Create("Second camera");
    auto* other = second->AddComponent<dt::Camera>();
    camera->gameObject()->SetActive(false);
    Frames(2);
    EXPECT_EQ(lamps->activeCamera(), other);
    EXPECT_EQ(lamps->activeCameraTransform(), second->transform());
}

TEST_F(StreetLightsTest, CullDistancesFollowTheQualityLevelAndLaterRecordsWin) {
    auto* cull = camera->gameObject()->AddComponent<LayerCullDistances>();
    cull->SetEnabled(false);
    cull->layerDistances = {{"Small", (1u << 3) | (1u << 5), 100}, {"Smaller", 1u << 5, 40}};
    cull->SetEnabled(true);
    const float bias = dt::QualitySettings::lodBias();
    EXPECT_FLOAT_EQ(camera->layerCullDistances[3], bias * 100.0f);
    EXPECT_FLOAT_EQ(camera->layerCullDistances[5], bias * 40.0f);
    EXPECT_FLOAT_EQ(camera->layerCullDistances[4], 0.0f);  // untouched: the far plane

    dt::QualitySettings::SetQualityLevel(0);
    GlobalEvents::OnQualitylevelChanged(0);
    const float low = dt::QualitySettings::level(0).lodBias;
    ASSERT_NE(low, bias);
    EXPECT_FLOAT_EQ(camera->layerCullDistances[3], low * 100.0f);
    EXPECT_FLOAT_EQ(camera->layerCullDistances[5], low * 40.0f);

    // Disabled, it no longer follows the level.
    cull->SetEnabled(false);
    dt::QualitySettings::SetQualityLevel(1);
    GlobalEvents::OnQualitylevelChanged(1);
    EXPECT_FLOAT_EQ(camera->layerCullDistances[3], low * 100.0f);
}

}  // namespace
}  // namespace drivetown
