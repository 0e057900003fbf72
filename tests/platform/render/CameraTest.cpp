// Camera projections, screen points and cull distances.
#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt {
namespace {

class CameraTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The expected points below depend on this size: the centre is (400, 300) and the top edge
        // is y 600, since screen y counts up from the bottom.
        Screen::SetSize(800, 600);
        object = GameObject::Create("Camera");
        camera = object->AddComponent<Camera>();
    }
    void TearDown() override {
        // The size is static, so it is put back for the tests that follow.
        Screen::SetSize(1280, 720);
        EngineTest::TearDown();
    }
    GameObject* object = nullptr;
    Camera* camera = nullptr;
};

void ExpectNear(const Mat4& a, const Mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-5f) << c << "," << r;
}

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(CameraTest, APointAheadLandsInTheCentreAtItsDistance) {
    object->transform()->SetPosition(Vec3(10, 2, 5));
    // The camera stands at z 5 and the point at z 25, so the third value, the distance, is 20.
    ExpectNear(camera->WorldToScreenPoint(Vec3(10, 2, 25)), Vec3(400, 300, 20), 1e-3f);
    // The top edge of the view at that distance: tan(30 degrees) * 20 up.
    ExpectNear(camera->WorldToScreenPoint(Vec3(10, 2 + std::tan(glm::radians(30.0f)) * 20.0f, 25)),
               Vec3(400, 600, 20), 1e-2f);
    // Right is +X.
    EXPECT_GT(camera->WorldToScreenPoint(Vec3(11, 2, 25)).x, 400.0f);
    // Behind the camera the distance is negative.
    EXPECT_LT(camera->WorldToScreenPoint(Vec3(10, 2, 0)).z, 0.0f);
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheVisibleHeight) {
    camera->projection = Projection::Orthographic;
    camera->orthographicSize = 10.0f;
    // A size of 10 shows 10 units above the centre, so y 10 lands on the top edge at 600. The
    // distance of 50 does not change that.
    ExpectNear(camera->WorldToScreenPoint(Vec3(0, 10, 50)), Vec3(400, 600, 50), 1e-3f);
    // Half the width is 10 * 800 / 600, about 13.33 units, so this point is the lower left corner.
    ExpectNear(camera->WorldToScreenPoint(Vec3(-10.0f * 800 / 600, -10, 3)), Vec3(0, 0, 3), 1e-3f);
}

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
    struct Case {
        Projection projection;
        Vec3 position;
        Vec3 euler;
        Vec3 world;
    };
    // Covers no rotation, pitch with yaw, a straight look down and an orthographic camera with
    // roll.
    const Case cases[] = {
        {Projection::Perspective, {0, 0, 0}, {0, 0, 0}, {3, -2, 40}},
        {Projection::Perspective, {5, 10, -3}, {30, 120, 0}, {20, 4, -10}},
        {Projection::Perspective, {0, 50, 0}, {90, 0, 0}, {7, 0, -4}},
        {Projection::Orthographic, {1, 2, 3}, {0, 45, 10}, {8, 2, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "camera at " << c.position.x << "," << c.position.y << "," << c.position.z);
        camera->projection = c.projection;
        object->transform()->SetPosition(c.position);
        object->transform()->SetEulerAngles(c.euler);
        // The z of the screen point carries the distance, without which the way back could not
        // tell how far along the ray the point lies.
        const Vec3 screen = camera->WorldToScreenPoint(c.world);
        ExpectNear(camera->ScreenToWorldPoint(screen), c.world, 1e-3f);
    }
}

TEST_F(CameraTest, BadSettingsFallBackToTheDefaults) {
    const Mat4 good = camera->ProjectionMatrix(1.5f);
    // The tangent of half the angle is 0 at 0 degrees and has no finite value at 180. NaN fails
    // every ordered comparison, so a plain test for "too small" or "too large" would let it
    // through.
    for (const float fov : {0.0f, 180.0f, -5.0f, std::nanf("")}) {
        camera->fieldOfView = fov;
        ExpectNear(camera->ProjectionMatrix(1.5f), good);
    }
    // A valid angle again, so that the clip planes, with near beyond far, are the one bad setting
    // left.
    camera->fieldOfView = 60.0f;
    camera->nearClipPlane = 10.0f;
    camera->farClipPlane = 5.0f;
    ExpectNear(camera->ProjectionMatrix(1.5f), good);
}

TEST_F(CameraTest, CullDistancesDefaultToTheFarPlaneAndNeverPassIt) {
    // Layer 3 keeps its 150, layer 4 is cut from 5000 to 800, and layer 5 with its negative value
    // gets the far plane, as the unset layer 0 does.
    camera->farClipPlane = 800.0f;
    camera->layerCullDistances[3] = 150.0f;
    camera->layerCullDistances[4] = 5000.0f;
    camera->layerCullDistances[5] = -1.0f;
    EXPECT_FLOAT_EQ(camera->CullDistance(0), 800.0f);
    EXPECT_FLOAT_EQ(camera->CullDistance(3), 150.0f);
    EXPECT_FLOAT_EQ(camera->CullDistance(4), 800.0f);
    EXPECT_FLOAT_EQ(camera->CullDistance(5), 800.0f);
    // An index of 32 gives 0, unlike an unset layer, which gives the far plane.
    EXPECT_FLOAT_EQ(camera->CullDistance(32), 0.0f);
}

TEST_F(CameraTest, TheFirstCameraIsTheFirstEnabledOneInTheHierarchy) {
    GameObject* second = GameObject::Create("Second");
    auto* other = second->AddComponent<Camera>();
    EXPECT_EQ(Camera::First(), camera);
    // A disabled component and an inactive object are both passed over, and with neither camera
    // left the result is null.
    camera->SetEnabled(false);
    EXPECT_EQ(Camera::First(), other);
    second->SetActive(false);
    EXPECT_EQ(Camera::First(), nullptr);
}

TEST_F(CameraTest, CamerasDrawInDepthOrder) {
    auto* overlay = GameObject::Create("Map camera")->AddComponent<Camera>();
    overlay->depth = -1.0f;
    auto* late = GameObject::Create("Late")->AddComponent<Camera>();
    const std::vector<Camera*> order = Camera::AllInDrawOrder();
    // `camera` and `late` share the default depth and keep the order in which they were made,
    // while -1 puts `overlay` first although it was made second.
    EXPECT_EQ(order, (std::vector<Camera*>{overlay, camera, late}));
}

}  // namespace
}  // namespace dt
