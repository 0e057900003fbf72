// The day and night cycle on a small scene: a sun, a lamp marked for emission.
#include <gtest/gtest.h>

#include <cmath>

#include "city/daynight/Sun.h"
#include "platform/engine/LogCapture.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSettings.h"
#include "tests/platform/engine/EngineFixture.h"

namespace drivetown {
namespace {

// Places the sun by hand, runs its update and checks what it writes to its light, the render
// settings, the sky material and a lamp's emission colour. The gradients and the fog curve run
// between a night end and a day end, so the expected values at noon and midnight can be read
// straight from SetUp. Changes of the lights' state are recorded in order in `events`. Render
// settings and input are global and are reset on both sides of a test, and a frame is run before
// the sun is first placed.
class SunTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dt::RenderSettings::Reset();
        dt::Input::ResetForTests();
        lamp = std::make_shared<dt::Material>("Standard", "Lamp");
        dt::GameObject* post = dt::GameObject::Create("Lamp");
        post->AddComponent<dt::MeshRenderer>()->SetSharedMaterial(lamp);
        // With the shared material in use the emission colour lands on `lamp` itself, where the
        // tests read it.
        post->AddComponent<EmitRenderer>()->useSharedMaterial = true;

        object = dt::GameObject::Create("Sun");
        object->transform()->SetEulerAngles(dt::Vec3(90.0f, 0.0f, 0.0f));  // starts at noon
        object->AddComponent<dt::Light>()->type = dt::LightType::Directional;
        sun = object->AddComponent<Sun>();
        sun->nightDayColor = dt::Gradient::Between(dt::Vec4(0.1f, 0.1f, 0.3f, 1), dt::Vec4(1, 1, 0.9f, 1));
        sun->nightDayFogColor = dt::Gradient::Between(dt::Vec4(0, 0, 0.1f, 1), dt::Vec4(0.7f, 0.8f, 0.9f, 1));
        // Runs the other way from the colours around it: lit at daylight 0, black at daylight 1.
        sun->emissionGradient = dt::Gradient::Between(dt::Vec4(1, 0.8f, 0.5f, 1), dt::Vec4(0, 0, 0, 1));
        sun->skyboxTint = dt::Gradient::Between(dt::Vec4(0.2f, 0.2f, 0.4f, 1), dt::Vec4(1));
        sun->fogDensityCurve = {{0.0f, 0.02f}, {1.0f, 0.004f}};
        sun->minIntensity = 0.1f;
        sun->maxIntensity = 1.5f;
        sun->minAmbient = 0.2f;
        // Added before the first frame, so the state announced at start is recorded too.
        sun->onLightsStateChanged.AddListener([this](bool on) { events.push_back(on); });
    }
    void TearDown() override {
        EngineTest::TearDown();
        // Reset after the engine is torn down, so that whatever the sun writes to the settings as
        // it goes is cleared as well.
        dt::RenderSettings::Reset();
        dt::Input::ResetForTests();
    }
    // Places the sun `degrees` above the horizon (about x) and runs its update once.
    void At(float degrees) {
        object->transform()->SetEulerAngles(dt::Vec3(degrees, 0.0f, 0.0f));
        sun->UpdateSun();
    }
    // Forward points down by the sine of the pitch, so at 45 degrees its y is -0.707 and the
    // arcsine gives 45 back. The result stays within -90 to 90: a sun at 100 degrees would read as
    // 80.
    float Pitch() const { return std::asin(-object->transform()->forward().y) * 180.0f / 3.14159265f; }

    std::shared_ptr<dt::Material> lamp;
    dt::GameObject* object = nullptr;
    Sun* sun = nullptr;
    std::vector<bool> events;
};

TEST_F(SunTest, NightDayAndMorningGiveTheirDaylightAndLights) {
    Frames(1);
    ASSERT_EQ(events, std::vector<bool>{false});  // said once at start
    struct Case {
        const char* name;
        float degrees, daylight;
        bool lightsOn;
    };
    // The order matters: each case flips the lights from the state before it, starting from off.
    // The morning case has daylight 0.297 with the lamps still on, so the threshold lies above
    // that.
    const Case cases[] = {
        {"night", -90.0f, 0.0f, true}, {"day", 90.0f, 1.0f, false}, {"morning", 9.0f, 0.297f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        At(c.degrees);
        EXPECT_NEAR(sun->daylightFactor(), c.daylight, 0.002f);
        EXPECT_EQ(sun->IsLightsEnabled(), c.lightsOn);
    }
    // Each crossing of the threshold said once: on at night, off by day, on in the morning.
    EXPECT_EQ(events, (std::vector<bool>{false, true, false, true}));
    // The same place again changes no state, so no fifth event may come.
    At(9.0f);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(SunTest, TheLightingFollowsTheFactorsAndTheSkyIsPutBackWhenTheSunGoes) {
    Frames(1);
    const auto& settings = dt::RenderSettings::Current();
    ASSERT_TRUE(settings.skyMaterial);
    // This copy of the pointer keeps the sky material readable whatever happens to the settings'
    // own pointer.
    const auto sky = settings.skyMaterial;

    At(90.0f);  // noon
    EXPECT_FLOAT_EQ(sun->mainLight()->intensity, 1.5f);
    EXPECT_FLOAT_EQ(settings.ambientIntensity, 1.0f);
    EXPECT_EQ(settings.ambientColor, dt::Vec4(1, 1, 0.9f, 1));
    EXPECT_EQ(settings.fogColor, dt::Vec4(0.7f, 0.8f, 0.9f, 1));
    EXPECT_FLOAT_EQ(settings.fogDensity, 0.004f);
    EXPECT_FLOAT_EQ(settings.reflectionIntensity, 1.0f);
    EXPECT_FLOAT_EQ(sky->GetFloat("_AtmosphereThickness"), 0.4f);
    EXPECT_EQ(lamp->GetColor("_EmissionColor"), dt::Vec4(0, 0, 0, 1));  // lamps dark by day

    At(-90.0f);  // midnight: a big change of daylight updates at once
    EXPECT_FLOAT_EQ(sun->mainLight()->intensity, 0.1f);
    EXPECT_FLOAT_EQ(settings.ambientIntensity, 0.2f);
    EXPECT_FLOAT_EQ(settings.fogDensity, 0.02f);
    EXPECT_FLOAT_EQ(settings.reflectionIntensity, 0.0f);
    EXPECT_FLOAT_EQ(sky->GetFloat("_AtmosphereThickness"), 0.87f);
    EXPECT_EQ(sky->GetColor("_Tint"), dt::Vec4(0.2f, 0.2f, 0.4f, 1));
    EXPECT_EQ(lamp->GetColor("_EmissionColor"), dt::Vec4(1, 0.8f, 0.5f, 1));  // and lit at night

    // A small change within a tenth of a second waits for the next update.
    At(-10.0f);
    // The factor is already the new one, while the ambient light still has midnight's 0.2: only
    // the writing of the lighting waits. No frame runs between the two placements, so no game time
    // passes.
    const float factor = sun->daylightFactor();
    EXPECT_GT(factor, 0.0f);
    EXPECT_LT(factor, 0.05f);
    EXPECT_FLOAT_EQ(settings.ambientIntensity, 0.2f);

    dt::GameObject::Destroy(object);
    Frames(1);
    EXPECT_EQ(dt::RenderSettings::Current().skyMaterial, nullptr);  // the scene had none
}

TEST_F(SunTest, TheSunTurnsAtItsDayAndNightSpeedsAndTheTimeKeysNeedTheirSetting) {
    Frames(1);
    At(45.0f);
    // The pitch falls as time passes, so 45 becomes 42.
    Frames(60, 1.0f / 60.0f);  // a second of day: 180 / 60 degrees
    EXPECT_NEAR(Pitch(), 42.0f, 0.2f);

    At(-60.0f);  // night: 180 / 30 degrees a second, on down through midnight
    Frames(60, 1.0f / 60.0f);
    EXPECT_NEAR(Pitch(), -66.0f, 0.3f);

    // The key is not released in this test, so the setting alone makes the difference between the
    // two runs: 3 degrees without it, 15 with it.
    dt::Input::InjectKeyDown(dt::Key::E);
    At(45.0f);
    Frames(60, 1.0f / 60.0f);
    EXPECT_NEAR(Pitch(), 42.0f, 0.2f);  // ignored in a player's game
    sun->timeKeys = true;
    At(45.0f);
    Frames(60, 1.0f / 60.0f);
    EXPECT_NEAR(Pitch(), 30.0f, 0.5f);  // five times faster
}

TEST_F(SunTest, DurationsThatAreNotAboveZeroAreRefused) {
    dt::LogCapture log;
    // NaN is in the list because it compares false with everything, so a plain test for "zero or
    // less" would let it through.
    for (const float bad : {0.0f, -5.0f, std::nanf("")}) {
        sun->SetDayDuration(bad);
        sun->SetNightDuration(bad);
    }
    EXPECT_FLOAT_EQ(sun->dayDuration(), 60.0f);
    EXPECT_FLOAT_EQ(sun->nightDuration(), 30.0f);
    // Three bad values through two setters make six warnings, and the first is the day of zero
    // seconds.
    EXPECT_EQ(log.Lines().size(), 6u);
    EXPECT_EQ(log.Lines().front().level, dt::LogLevel::Warning);
    EXPECT_NE(log.Lines().front().text.find("day of 0.000000 seconds is refused"), std::string::npos);

    sun->SetDayDuration(120.0f);
    Frames(1);
    At(45.0f);
    Frames(60, 1.0f / 60.0f);
    EXPECT_TRUE(std::isfinite(Pitch()));
    // 180 / 120 gives 1.5 degrees in the second that is run, from 45 to 43.5.
    EXPECT_NEAR(Pitch(), 43.5f, 0.2f);
}

TEST_F(SunTest, HoldingAtNoonStandsStillAndLettingGoGoesOnFromWhereItWas) {
    Frames(1);
    // Night is chosen so that holding has to change both the daylight and the lights.
    At(-30.0f);
    const float before = Pitch();
    sun->HoldAtNoon(true);
    EXPECT_FALSE(sun->enabled());
    // The tolerance is wide because the arcsine is steep here: an error of 0.00001 in the
    // forward's y already reads as a quarter of a degree.
    EXPECT_NEAR(Pitch(), 90.0f, 0.5f);
    EXPECT_FLOAT_EQ(sun->daylightFactor(), 1.0f);
    EXPECT_FALSE(sun->IsLightsEnabled());
    // A moving sun would lose about 3 degrees in this second, well outside the tolerance.
    Frames(60, 1.0f / 60.0f);
    EXPECT_NEAR(Pitch(), 90.0f, 0.5f);

    sun->HoldAtNoon(false);
    EXPECT_TRUE(sun->enabled());
    // No frame runs after letting go, so the sun must be back at the angle it had, not merely near
    // it: one frame of night would already turn it by 0.1 degrees.
    EXPECT_NEAR(Pitch(), before, 0.01f);
}

}  // namespace
}  // namespace drivetown
