// What a frame draws, without a GPU: culling, merged static draws, light
// choice and visibility calls.
#include <gtest/gtest.h>

#include "platform/engine/LogCapture.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/RenderSettings.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt {
namespace {

// Checks which draws, lights, flares and visibility calls the planner derives from a scene. The
// fixture places one camera at (0, 2, -10) looking along positive Z, tests add boxes in front of
// it, and Plan() returns the passes and statistics they inspect. The same planner serves a whole
// test, so merged draws and visibility carry over from one plan to the next. Visibility calls are
// a separate step: DeliverVisibility() has to follow Plan(). Quality settings are global, so they
// are reset both before and after each test.
class PlannerTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        QualitySettings::Reset();
        cameraObject = GameObject::Create("Camera");
        cameraObject->transform()->SetPosition(Vec3(0, 2, -10));
        camera = cameraObject->AddComponent<Camera>();
        // With a plain colour behind the scene, the draw counts expected below come from the
        // objects the tests add.
        camera->clearMode = CameraClear::SolidColor;
    }
    void TearDown() override {
        // The planner is emptied while the scene still exists, before the base fixture takes the
        // engine down.
        planner.Clear();
        QualitySettings::Reset();
        EngineTest::TearDown();
    }

    // Puts the material in slot 0 of a new object; null is allowed and leaves the slot without
    // one. All boxes share one mesh, so they differ only in place, material and the static flag.
    // The caller does not own the returned pointer: it is valid only as long as the game object.
    MeshRenderer* Box(const Vec3& position, std::shared_ptr<Material> material, bool isStatic = false) {
        GameObject* object = GameObject::Create("Box");
        object->transform()->SetPosition(position);
        auto* r = object->AddComponent<MeshRenderer>();
        r->SetMesh(box);
        r->SetSharedMaterial(std::move(material));
        r->SetStatic(isStatic);
        return r;
    }
    // The fixed view size keeps the aspect ratio, and with it what the camera sees, the same in
    // every test.
    const FramePlan& Plan() { return planner.Plan(800, 600); }

    FramePlanner planner;
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    std::shared_ptr<Mesh> box = Mesh::Box();
    std::shared_ptr<Material> stone = std::make_shared<Material>("Standard", "Stone");
};

TEST_F(PlannerTest, RenderersOutsideTheViewMaskOrCullDistanceAreNotDrawn) {
    Box(Vec3(0, 0, 10), stone);                             // ahead: drawn
    Box(Vec3(0, 0, -30), stone);                            // behind the camera
    Box(Vec3(0, 0, 2000), stone);                           // past the far plane
    Box(Vec3(2, 0, 50), stone)->gameObject()->SetLayer(4);  // past its layer's distance
    Box(Vec3(-2, 0, 5), stone)->gameObject()->SetLayer(6);  // not in the mask
    Box(Vec3(0, 1, 30), stone)->gameObject()->SetLayer(4);  // within its layer's distance
    // The distance counts from the camera at z = -10. The layer 4 box at z = 50 is about 60 away
    // and dropped, while the one at z = 30 is about 40 away and stays.
    camera->layerCullDistances[4] = 45.0f;
    camera->cullingMask &= ~(1u << 6);

    const FramePlan& plan = Plan();
    ASSERT_EQ(plan.passes.size(), 1u);
    EXPECT_EQ(plan.passes[0].opaque.size(), 2u);
    EXPECT_EQ(plan.stats.drawCalls, 2);
    // Two boxes of 12 triangles each.
    EXPECT_EQ(plan.stats.triangles, 24);
    EXPECT_EQ(plan.stats.visibleRenderers, 2);
}

TEST_F(PlannerTest, TransparentDrawsComeFarToNearAfterTheOpaqueOnes) {
    auto glass = std::make_shared<Material>("Transparent", "Glass");
    MeshRenderer* near = Box(Vec3(0, 0, 5), glass);
    MeshRenderer* far = Box(Vec3(0, 0, 40), glass);
    Box(Vec3(0, 0, 20), stone);
    const CameraPass& pass = Plan().passes[0];
    ASSERT_EQ(pass.transparent.size(), 2u);
    EXPECT_EQ(pass.opaque.size(), 1u);
    // Blending needs what lies behind to be drawn first. The two boxes share mesh and material, so
    // the model matrix tells which is which.
    EXPECT_EQ(pass.transparent[0].model, far->transform()->localToWorld());
    EXPECT_EQ(pass.transparent[1].model, near->transform()->localToWorld());
}

TEST_F(PlannerTest, WhatJoinsAMergedDraw) {
    auto glass = std::make_shared<Material>("Transparent", "Glass");
    MeshRenderer* plain = Box(Vec3(0, 0, 10), stone, true);
    MeshRenderer* moving = Box(Vec3(1, 0, 10), stone, false);
    MeshRenderer* clear = Box(Vec3(2, 0, 10), glass, true);
    MeshRenderer* blocked = Box(Vec3(3, 0, 10), stone, true);
    MaterialPropertyBlock tint;
    tint.SetColor("_Color", Vec4(1, 0, 0, 1));
    // The box is static and opaque like the plain one, but its block gives it a colour of its own,
    // which a draw shared with other boxes could not show.
    blocked->SetPropertyBlock(tint);
    MeshRenderer* noMaterial = Box(Vec3(4, 0, 10), nullptr, true);
    MeshRenderer* extraSlot = Box(Vec3(5, 0, 10), stone, true);
    extraSlot->SetSharedMaterial(stone, 1);  // the box has one submesh: slot 1 draws nothing

    EXPECT_TRUE(StaticBatcher::CanBatch(*plain, 0));
    EXPECT_FALSE(StaticBatcher::CanBatch(*moving, 0));
    // Transparent boxes have to be sorted by distance one by one, which a merged draw would
    // prevent.
    EXPECT_FALSE(StaticBatcher::CanBatch(*clear, 0));
    EXPECT_FALSE(StaticBatcher::CanBatch(*blocked, 0));
    EXPECT_FALSE(StaticBatcher::CanBatch(*noMaterial, 0));
    EXPECT_TRUE(StaticBatcher::CanBatch(*extraSlot, 0));
    EXPECT_FALSE(StaticBatcher::CanBatch(*extraSlot, 1));
    // Being static is not enough: the object also has to be active.
    plain->gameObject()->SetActive(false);
    EXPECT_FALSE(StaticBatcher::CanBatch(*plain, 0));
}

TEST_F(PlannerTest, AThousandStaticBoxesWithThreeMaterialsMergeIntoFewDraws) {
    std::shared_ptr<Material> paints[] = {stone, std::make_shared<Material>("Standard", "Brick"),
                                          std::make_shared<Material>("Standard", "Glass block")};
    // Twenty boxes to a row, 3 m apart. Box 999 has column 19 and row 49, so it stands at x = 57,
    // z = 147. The integer division by 20 is intended, and i % 3 mixes the materials within each
    // row.
    for (int i = 0; i < 1000; ++i)
        Box(Vec3(static_cast<float>((i % 20) * 3), 0, static_cast<float>(i / 20) * 3), paints[i % 3], true);
    // An own material copy is a material of its own.
    MeshRenderer* odd = Box(Vec3(-3, 0, 0), stone, true);
    // Asking for the material replaces the slot's stone with a copy, so this box can no longer
    // merge with the other stone ones.
    odd->material()->SetColor(Vec4(1, 0, 0, 1));

    const FramePlan& plan = Plan();
    const auto& batches = planner.batcher().batches();
    // The boxes span 60 x 150 m: at most 2 x 3 squares for each of the 3
    // materials, plus the odd one's own.
    EXPECT_LE(batches.size(), 19u);
    int members = 0;
    for (const StaticBatch& b : batches) members += b.memberCount;
    // The thousand boxes and the odd one: none is lost or counted twice when the area is divided
    // into squares.
    EXPECT_EQ(members, 1001);
    EXPECT_LT(plan.stats.drawCalls, 300);
    // Equal counts mean that no box is also drawn on its own.
    EXPECT_EQ(plan.stats.drawCalls, plan.stats.mergedDraws);
    // A merged draw is submitted whole, so all 12,012 triangles count, whichever of its boxes are
    // in view.
    EXPECT_EQ(plan.stats.triangles, 1001 * 12);
    // Individual boxes still know whether they were seen.
    EXPECT_GT(plan.stats.visibleRenderers, 100);
}

TEST_F(PlannerTest, MergedDrawsFollowChangesOfTheStaticSet) {
    MeshRenderer* a = Box(Vec3(0, 0, 10), stone, true);
    Box(Vec3(1, 0, 10), stone, true);
    Plan();
    ASSERT_EQ(planner.batcher().batches().size(), 1u);
    // Taken as a copy, because a later plan may rebuild the batch it comes from.
    const Bounds before = planner.batcher().batches()[0].bounds;

    // Nothing changed: the merge is kept.
    Plan();
    EXPECT_EQ(planner.batcher().batches()[0].bounds.max, before.max);

    // Moving a static box has to trigger a new merge. The box rises by 5, so the top of the merged
    // bounds must rise by more than 4.
    a->transform()->SetPosition(Vec3(0, 5, 10));
    Plan();
    EXPECT_GT(planner.batcher().batches()[0].bounds.max.y, before.max.y + 4.0f);

    a->SetStatic(false);
    const FramePlan& plan = Plan();
    EXPECT_EQ(planner.batcher().batches()[0].memberCount, 1);
    // One merged draw for the box that stayed static, and one separate draw for the box that left.
    EXPECT_EQ(plan.stats.drawCalls, 2);

    GameObject::Destroy(a->gameObject());
    // Destroying takes effect when a frame runs, so one has to pass before planning again.
    Frames(1);
    Plan();
    EXPECT_EQ(planner.batcher().batches()[0].memberCount, 1);
}

TEST_F(PlannerTest, LightsAreChosenNearestFirstWithinTheQualityBudget) {
    Box(Vec3(0, 0, 10), stone);
    // The lamps stand at x = 0 to 11, two units above the box's height. Even the last is only
    // about 11.2 away, well within its range of 20, so all twelve compete for the budget.
    for (int i = 0; i < 12; ++i) {
        GameObject* lamp = GameObject::Create("Lamp");
        lamp->transform()->SetPosition(Vec3(static_cast<float>(i), 2, 10));
        lamp->AddComponent<Light>()->range = 20.0f;
    }
    GameObject* far = GameObject::Create("Far lamp");
    far->transform()->SetPosition(Vec3(0, 0, 500));
    // This one is 490 away with a range of 50, so it must not be chosen at any quality level.
    far->AddComponent<Light>()->range = 50.0f;

    QualitySettings::SetQualityLevel(0);
    const DrawItem& item = Plan().passes[0].opaque[0];
    ASSERT_EQ(item.lightCount, QualitySettings::level(0).pixelLightCount);
    // Lamp 0 is 2 away and lamp 1 about 2.24, so nearest first matches the order they were created
    // in.
    EXPECT_EQ(item.lights[0], 0);
    EXPECT_EQ(item.lights[1], 1);

    QualitySettings::SetQualityLevel(2);
    // Twelve lamps reach the box, but the list for one object stops at its fixed maximum.
    EXPECT_EQ(Plan().passes[0].opaque[0].lightCount, Light::kMaxLightsPerObject);
}

TEST(SelectLightsTest, ReachRadiusAndBudget) {
    const std::vector<LightReach> lights = {
        {{10, 0, 0}, 5.0f},   // 10 away, reaches a sphere of radius 5
        {{3, 0, 0}, 1.0f},    // 3 away, reaches only with the radius
        {{6, 0, 0}, 0.0f},    // no range
        {{-2, 0, 0}, 4.0f},   // nearest
        {{0, 30, 0}, 10.0f},  // too far
    };
    struct Case {
        float radius;
        int budget;
        std::vector<int> expected;
    };
    // A light counts when its distance is at most its range plus the radius. With radius 0 only
    // light 3 does, at 2 against 4. With radius 5, light 1 joins at 3 against 6, and light 0 at 10
    // against exactly 10, so the limit itself is included. The results are indices into the list
    // above, nearest first, cut off at the budget.
    const Case cases[] = {
        {0.0f, 8, {3}},
        {5.0f, 8, {3, 1, 0}},
        {5.0f, 2, {3, 1}},
        {5.0f, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectLights(lights, Vec3(0.0f), c.radius, c.budget), c.expected);
}

// Counts the visibility calls its object gets.
struct Watcher : Component {
    int shown = 0, hidden = 0;
    void OnBecameVisible() override { ++shown; }
    void OnBecameInvisible() override { ++hidden; }
};

TEST_F(PlannerTest, VisibilityCallsComeOnceOnEachChange) {
    MeshRenderer* r = Box(Vec3(0, 0, 10), stone);
    // The watcher sits beside the renderer on the same object, which is where the calls are
    // delivered.
    auto* watcher = r->gameObject()->AddComponent<Watcher>();
    // Only the first round changes anything. The two that follow find the box still visible and
    // must stay silent.
    for (int i = 0; i < 3; ++i) {
        Plan();
        planner.DeliverVisibility();
    }
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(watcher->shown, 1);
    EXPECT_EQ(watcher->hidden, 0);

    camera->SetEnabled(false);  // no camera sees anything
    Plan();
    planner.DeliverVisibility();
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(watcher->hidden, 1);

    // Coming back into view is a new change, so the count goes to 2.
    camera->SetEnabled(true);
    Plan();
    planner.DeliverVisibility();
    EXPECT_EQ(watcher->shown, 2);

    r->SetEnabled(false);  // a disabled renderer is seen by no one
    Plan();
    planner.DeliverVisibility();
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(watcher->hidden, 2);
}

TEST_F(PlannerTest, ARendererDestroyedWhileVisibleCausesNoCalls) {
    MeshRenderer* r = Box(Vec3(0, 0, 10), stone);
    r->gameObject()->AddComponent<Watcher>();
    Plan();
    planner.DeliverVisibility();
    // The planner has already reported this renderer as visible. Once it is gone, delivery must
    // not try to tell it that it became invisible, and the test must not use the pointer again
    // either.
    GameObject::Destroy(r->gameObject());
    Frames(1);
    Plan();
    planner.DeliverVisibility();
    EXPECT_EQ(Plan().stats.visibleRenderers, 0);
}

TEST_F(PlannerTest, LensFlaresJoinOnePassListAndASunsFlareSitsInTheSky) {
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(Vec3(30, 0, 0));
    sun->AddComponent<Light>()->type = LightType::Directional;
    sun->AddComponent<LensFlare>();
    GameObject* lamp = GameObject::Create("Lamp flare");
    lamp->transform()->SetPosition(Vec3(1, 3, 8));
    // A flare needs no light beside it; this one is placed by its object's position.
    lamp->AddComponent<LensFlare>()->brightness = 0.5f;
    // With brightness 0 there is nothing to show, so only two of the three flares are listed.
    GameObject::Create("Dark flare")->AddComponent<LensFlare>()->brightness = 0.0f;

    const FramePlan& plan = Plan();
    ASSERT_EQ(plan.passes[0].flares.size(), 2u);
    EXPECT_TRUE(plan.passes[0].flares[0].directional);
    // For a directional flare, position holds the direction towards the sun, opposite to the way
    // its light shines. Two opposite unit vectors have a dot product of -1.
    EXPECT_NEAR(glm::dot(plan.passes[0].flares[0].position, sun->transform()->forward()), -1.0f, 1e-5f);
    EXPECT_EQ(plan.passes[0].flares[1].position, Vec3(1, 3, 8));
    EXPECT_TRUE(plan.hasSun);
    // There are no boxes in this scene, so the single draw is the one that both flares share.
    EXPECT_EQ(plan.stats.drawCalls, 1);
}

TEST(QualitySettingsTest, LevelsClampAndSetTheBiasAndBudget) {
    // This test runs without the fixture, so it has to reset the global settings itself, here and
    // at the end.
    QualitySettings::Reset();
    EXPECT_EQ(QualitySettings::GetQualityLevel(), QualitySettings::levelCount() - 1);
    LogCapture log;
    QualitySettings::SetQualityLevel(7);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), QualitySettings::levelCount() - 1);
    QualitySettings::SetQualityLevel(-1);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    // Each level out of range is clamped and also logged, one line apiece.
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_FLOAT_EQ(QualitySettings::lodBias(), QualitySettings::level(0).lodBias);
    EXPECT_EQ(QualitySettings::pixelLightCount(), QualitySettings::level(0).pixelLightCount);

    QualitySettings::SetLodBias(2.0f);
    // Zero and NaN are both ignored, which leaves the bias at 2.
    QualitySettings::SetLodBias(0.0f);
    QualitySettings::SetLodBias(std::nanf(""));
    EXPECT_FLOAT_EQ(QualitySettings::lodBias(), 2.0f);
    // Choosing a level overwrites a bias set by hand, so a custom bias has to be set after the
    // level.
    QualitySettings::SetQualityLevel(1);
    EXPECT_FLOAT_EQ(QualitySettings::lodBias(), QualitySettings::level(1).lodBias);
    QualitySettings::Reset();
}

}  // namespace
}  // namespace dt
