// Each catalogue car drawn alone in a showroom light, offscreen, and read by
// image statistics: the car stands whole in the picture as a long, low shape
// of varied shades with dark tyres at its foot, and the styles differ in
// outline (the coupe is lower for its length than the SUV). The pictures are
// kept in shots/ beside the test program for a look.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "content/cars/CarModels.h"
#include "tests/platform/render/GlFixture.h"

using namespace drivetown;

namespace cars_shot_test {
namespace {

using dt::Vec3;
using dt::Vec4;

class CarShowroomShotTest : public dt::test::GlTest {};

// What the picture of one car shows, against a plain background.
struct Silhouette {
    int pixels = 0;  // differing from the background
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
    int darkAtFoot = 0;  // near-black pixels in the lowest quarter of the shape
    float lumaSpread = 0.0f;

    float Aspect() const { return static_cast<float>(maxX - minX + 1) / static_cast<float>(maxY - minY + 1); }
};

float Luma(const std::uint8_t* p) {
    return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
}

Silhouette Read(const dt::Picture& picture, const std::uint8_t background[3]) {
    Silhouette s;
    double sum = 0.0, squares = 0.0;
    const auto isCar = [&](int x, int y) {
        const std::uint8_t* p = picture.Pixel(x, y);
        return std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) +
                   std::abs(p[2] - background[2]) >
               24;
    };
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (!isCar(x, y)) continue;
            ++s.pixels;
            s.minX = std::min(s.minX, x), s.maxX = std::max(s.maxX, x);
            s.minY = std::min(s.minY, y), s.maxY = std::max(s.maxY, y);
            const double luma = Luma(picture.Pixel(x, y));
            sum += luma;
            squares += luma * luma;
        }
    if (s.pixels == 0) return s;
    const double mean = sum / s.pixels;
    s.lumaSpread = static_cast<float>(std::sqrt(std::max(0.0, squares / s.pixels - mean * mean)));
    const int foot = s.maxY - (s.maxY - s.minY) / 4;
    for (int y = foot; y <= s.maxY; ++y)
        for (int x = s.minX; x <= s.maxX; ++x)
            if (isCar(x, y) && Luma(picture.Pixel(x, y)) < 40.0f) ++s.darkAtFoot;
    return s;
}

TEST_F(CarShowroomShotTest, EveryCarStandsWholeAndShapedInThePicture) {
    const Vec4 background(0.55f, 0.62f, 0.7f, 1.0f);
    dt::Camera* camera = AddCamera(Vec3(-4.3f, 1.6f, 3.7f), background);
    camera->transform()->LookAt(Vec3(0.0f, 0.45f, 0.0f));
    dt::Light* sun = AddSun(1.1f);
    sun->transform()->SetPosition(Vec3(-4.0f, 8.0f, 6.0f));
    sun->transform()->LookAt(Vec3(0.0f));
    dt::RenderSettings::Current().ambientColor = Vec4(0.35f, 0.35f, 0.4f, 1.0f);

    // The background as the renderer writes it, read off an empty frame.
    const dt::Picture empty = NextFrame();
    ASSERT_FALSE(empty.empty());
    const std::uint8_t* corner = empty.Pixel(2, 2);
    const std::uint8_t plain[3] = {corner[0], corner[1], corner[2]};

    std::map<std::string, float> aspects;
    for (const CarModelTraits& traits : CarModels::All()) {
        SCOPED_TRACE(traits.name);
        dt::GameObject* car = CarModels::Build(traits, nullptr, false);
        const dt::Picture picture = NextFrame();
        ASSERT_FALSE(picture.empty());
        dt::ScreenCapture::WritePng(std::string(DT_SHOT_DIR) + "/" + traits.carId + ".png", picture);
        const Silhouette s = Read(picture, plain);
        const int area = picture.width * picture.height;
        EXPECT_GT(s.pixels, area / 12) << "the car fills a good part of the view";
        EXPECT_LT(s.pixels, area * 7 / 10);
        EXPECT_GT(s.minX, 0) << "whole in the picture";
        EXPECT_LT(s.maxX, picture.width - 1);
        EXPECT_GT(s.minY, 0);
        EXPECT_LT(s.maxY, picture.height - 1);
        EXPECT_GT(s.Aspect(), 1.3f) << "long and low";
        EXPECT_GT(s.lumaSpread, 18.0f) << "panels, glass and tyres in different shades";
        EXPECT_GT(s.darkAtFoot, s.pixels / 100) << "tyres at its foot";
        aspects[traits.carId] = s.Aspect();
        dt::GameObject::Destroy(car);
        Frames(1);
    }
    EXPECT_GT(aspects["sports"], aspects["suv"] * 1.1f) << "the coupe is lower for its length";
}

// Without the sun's shadows (at night, or with shadows off) the car still
// darkens the road close beside it, and only there.
TEST_F(CarShowroomShotTest, ACarDarkensTheRoadBesideItWithoutTheSunsShadow) {
    dt::Camera* camera = AddCamera(Vec3(0.0f, 9.0f, 0.0f));
    camera->transform()->SetEulerAngles(Vec3(90.0f, 0.0f, 0.0f));  // straight down, +Z up the picture
    AddSun(1.0f)->transform()->SetEulerAngles(Vec3(90.0f, 0.0f, 0.0f));
    dt::RenderSettings::Current().shadows = false;
    dt::RenderSettings::Current().ambientColor = Vec4(0.3f, 0.3f, 0.3f, 1.0f);
    const CarModelTraits& traits = CarModels::All().front();
    // The road's top where the car's wheels stand.
    auto grey = std::make_shared<dt::Material>("Standard", "Road");
    grey->SetColor(Vec4(0.7f, 0.7f, 0.7f, 1.0f));
    grey->SetFloat("_Glossiness", 0.0f);
    AddBox(Vec3(0.0f, -0.655f, 0.0f), grey, Vec3(30.0f, 1.0f, 30.0f));
    const auto roadAt = [&](const dt::Picture& picture, float x) {
        // Metres across the car to pixels: the view's half height is 9 m * tan(30 degrees).
        const float perMetre = static_cast<float>(picture.height) / (2.0f * 9.0f * std::tan(0.5236f));
        const int px = picture.width / 2 + static_cast<int>(x * perMetre);
        return dt::test::MeanColor(picture, px - 1, picture.height / 2 - 1, px + 1, picture.height / 2 + 1).r;
    };
    const float side = traits.size.x * 0.5f + 0.2f, far = traits.size.x * 0.5f + 2.0f;
    const dt::Picture bare = NextFrame();
    EXPECT_NEAR(roadAt(bare, side), roadAt(bare, far), 2.0f);
    dt::GameObject* car = CarModels::Build(traits, nullptr, false);
    const dt::Picture withCar = NextFrame();
    dt::ScreenCapture::WritePng(std::string(DT_SHOT_DIR) + "/contact-shadow.png", withCar);
    EXPECT_LT(roadAt(withCar, side), roadAt(withCar, far) * 0.85f) << "the road beside the body";
    EXPECT_NEAR(roadAt(withCar, far), roadAt(bare, far), 2.0f) << "the road away from the car";
    dt::GameObject::Destroy(car);
}

}  // namespace
}  // namespace cars_shot_test
