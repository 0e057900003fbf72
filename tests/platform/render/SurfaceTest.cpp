// Surface materials, their procedural textures and the sky by the sun's height.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/LogCapture.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/SurfaceMaterials.h"

namespace dt {
namespace {

// Brightness as the plain mean of red, green and blue on the 0 to 255 scale, with alpha left out:
// a pixel of 200, 50, 40 gives about 96.7. The cast of the first term makes the whole sum float,
// so the thirds are kept.
float Luma(const Picture& p, int x, int y) {
    const std::uint8_t* c = p.Pixel(x, y);
    return (static_cast<float>(c[0]) + c[1] + c[2]) / 3.0f;
}

// The lightest and darkest pixel of a picture.
std::pair<float, float> Range(const Picture& p) {
    // Both ends start at the opposite extreme so that the first pixel sets them. A picture with no
    // pixels would come back as 255 and 0, a negative spread, which fails the grain check instead
    // of passing it.
    float low = 255.0f, high = 0.0f;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            low = std::min(low, Luma(p, x, y));
            high = std::max(high, Luma(p, x, y));
        }
    return {low, high};
}

TEST(SurfaceTest, EveryKindIsAPaintableMaterialWithItsLook) {
    struct Case {
        std::string_view kind;
        bool transparent, textured;
        float minReflectivity;
    };
    // minReflectivity is a lower bound, so 0.0 asks only for a value that is not negative, while
    // glass, chrome and water must reach 0.5.
    const Case cases[] = {
        {"PaintedMetal", false, false, 0.1f}, {"Glass", true, false, 0.5f},    {"Rubber", false, false, 0.0f},
        {"Chrome", false, false, 0.5f},       {"Lamp", false, false, 0.0f},    {"Asphalt", false, true, 0.0f},
        {"Road", false, true, 0.0f},          {"Crossing", false, true, 0.0f}, {"Kerb", false, true, 0.0f},
        {"Concrete", false, true, 0.0f},      {"Brick", false, true, 0.0f},    {"Grass", false, true, 0.0f},
        {"Water", false, true, 0.5f},         {"Facade", false, true, 0.0f}};
    // The counts must match, so a kind added to SurfaceKinds without a row here fails at once.
    ASSERT_EQ(std::size(cases), SurfaceKinds().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind));
        LogCapture log;
        const auto m = MakeSurface(c.kind);
        // A kind that MakeSurface does not know is logged and replaced by a plain material, so an
        // empty log shows the name was recognised. The capture is made anew for each kind, which
        // ties a stray line to its own case.
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(m->name(), c.kind);
        EXPECT_EQ(m->isTransparent(), c.transparent);
        EXPECT_EQ(m->GetTexture("_MainTex") != nullptr, c.textured);
        EXPECT_GE(m->GetFloat("_Reflectivity"), c.minReflectivity);
        // The painter's colour property is the one the shader draws.
        m->SetColor("_Color", Vec4(0.1f, 0.9f, 0.2f, 1.0f));
        EXPECT_EQ(m->color(), Vec4(0.1f, 0.9f, 0.2f, 1.0f));
    }
    EXPECT_GT(MakeSurface("Water")->GetFloat("_Waves"), 0.0f);
    EXPECT_NE(MakeSurface("Water")->GetColor("_ScrollSpeed"), Vec4(0.0f));
    EXPECT_GT(MakeSurface("Lamp")->GetColor("_EmissionColor").r, 0.5f);
    EXPECT_EQ(MakeSurface("Brick", "Old brick")->name(), "Old brick");
}

TEST(SurfaceTest, AnUnknownKindIsLoggedAndGivesAPlainMaterial) {
    LogCapture log;
    const auto m = MakeSurface("Marble");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shader(), "Standard");
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Surface kind 'Marble' is not known; a plain material instead"));
}

TEST(SurfaceTest, TexturesRepeatForASeedAndChangeWithIt) {
    const Picture a = procedural::Asphalt(64, 1)->image();
    EXPECT_EQ(a.rgba, procedural::Asphalt(64, 1)->image().rgba);
    EXPECT_NE(a.rgba, procedural::Asphalt(64, 2)->image().rgba);
    EXPECT_EQ(procedural::Brick(5)->width(), 16);  // clamped up
    // Grain, not a flat fill.
    const auto [low, high] = Range(a);
    EXPECT_GT(high - low, 8.0f);
}

TEST(SurfaceTest, RoadPaintStandsOutFromTheAsphalt) {
    for (const auto& painted : {procedural::RoadMarkings(128), procedural::Crossing(128)}) {
        SCOPED_TRACE(painted->name());
        const auto [low, high] = Range(painted->image());
        EXPECT_LT(low, 80.0f);    // asphalt
        EXPECT_GT(high, 150.0f);  // paint
    }
    // The dashed centre line: painted in one half of the road's length only.
    const Picture road = procedural::RoadMarkings(128)->image();
    // Column 64 is the middle of the 128 pixel width. Row 10 lies in the first half of the length
    // and row 110 in the second, so one sample meets the dash and the other the gap.
    EXPECT_GT(Luma(road, 64, 10), 150.0f);
    EXPECT_LT(Luma(road, 64, 110), 80.0f);
    // The kerb alternates light and red.
    const Picture kerb = procedural::KerbStripes(64)->image();
    // Blue tells the stripes apart: it is high in a light one and low in a red one, while the red
    // channel would be high in both.
    EXPECT_GT(kerb.Pixel(2, 2)[2], 200);
    EXPECT_LT(kerb.Pixel(20, 2)[2], 60);
}

TEST(SurfaceTest, FacadeWindowsLightOnlyWindowsAndNotAllOfThem) {
    const Picture wall = procedural::Facade(128)->image();
    const Picture light = procedural::FacadeWindows(128)->image();
    int lit = 0, dark = 0, wallLit = 0;
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 4; ++bx) {
            // The 128 pixel wall is four by four cells of 32, so the middles fall at 16, 48, 80
            // and 112. An offset of 2 from a cell's corner samples the wall around the window.
            const int x = bx * 32 + 16, y = by * 32 + 16;  // a window's middle
            (Luma(light, x, y) > 100.0f ? lit : dark) += 1;
            EXPECT_LT(Luma(wall, x, y), Luma(wall, bx * 32 + 2, by * 32 + 2));  // glass darker than wall
            wallLit += Luma(light, bx * 32 + 2, by * 32 + 2) > 0.0f ? 1 : 0;
        }
    // Sixteen windows are counted, so these two bounds accept 5 to 15 lit.
    EXPECT_GT(lit, 4);
    EXPECT_GT(dark, 0);
    EXPECT_EQ(wallLit, 0);
}

TEST(SkyTest, TheSkyFollowsTheSunFromNightThroughDuskToDay) {
    const SkyPalette night = SkyForSunHeight(-0.6f), dusk = SkyForSunHeight(0.0f),
                     noon = SkyForSunHeight(0.95f);
    // Alpha is left out. A NaN or infinity in one channel carries into the sum, so a single
    // isfinite on it covers all three.
    const auto sum = [](const Vec4& c) { return c.r + c.g + c.b; };
    EXPECT_LT(sum(night.top), sum(dusk.top));
    EXPECT_LT(sum(dusk.top), sum(noon.top));
    EXPECT_GT(dusk.horizon.r, dusk.horizon.b);  // warm at the horizon
    EXPECT_GT(noon.top.b, noon.top.r);          // blue overhead
    EXPECT_EQ(night.sunIntensity, 0.0f);
    EXPECT_GT(noon.sunIntensity, 1.0f);
    EXPECT_LT(night.ambientIntensity, noon.ambientIntensity);
    // Out-of-range and broken heights still give a usable sky.
    EXPECT_EQ(sum(SkyForSunHeight(5.0f).top), sum(SkyForSunHeight(1.0f).top));
    // NaN fails every ordered comparison, so a clamp to the range can let it through; it needs a
    // case of its own.
    const SkyPalette broken = SkyForSunHeight(std::nanf(""));
    EXPECT_TRUE(std::isfinite(sum(broken.top)) && std::isfinite(broken.sunIntensity));

    RenderSettings settings;
    ApplySky(dusk, settings);
    EXPECT_EQ(settings.skyHorizonColor, dusk.horizon);
    EXPECT_EQ(settings.fogColor, dusk.fog);
    EXPECT_EQ(settings.ambientIntensity, dusk.ambientIntensity);
    EXPECT_EQ(settings.fogSkyBlend, 1.0f);
}

}  // namespace
}  // namespace dt
