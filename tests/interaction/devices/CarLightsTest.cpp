/*
 * Hangs lamps on a car in free fall, feeds the car pedal input, an indicator state, a beam flag or
 * a velocity, advances frames or physics steps and reads back what the lamps made of it. The
 * result is checked as LightIntencity, as the lights, flares and emission colours driven from it,
 * and as ticks heard from the indicator source. CarLightsTest supplies the car and the lamps, and
 * IndicatorTickTest adds loopback audio and a tick counter on top. The vehicle settings are one
 * shared instance, so they are reset around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "interaction/devices/CarLights.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleSettings.h"
#include "tests/platform/audio/AudioTestSupport.h"
#include "tests/platform/physics/PhysicsFixture.h"

using namespace drivetown;

namespace {

using dt::IndicatorState;

class CarLightsTest : public dt::test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // IndicatorTickTest puts a clip into these shared settings, so a test must not start with
        // what an earlier one left there.
        dt::VehicleSettings::ResetForTests();
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        dt::VehicleSettings::ResetForTests();
    }

    // A car body in free fall: enough for the controller to count its
    // indicator timer and its speed each physics step.
    dt::VehicleController* Car() {
        dt::GameObject* o = dt::GameObject::Create("car");
        o->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(1.7f, 0.6f, 4.1f));
        o->AddComponent<dt::Rigidbody>();
        auto* car = o->AddComponent<dt::VehicleController>();
        car->SetSettings(dt::VehicleSettingsRecord::FourWheelCar());
        return car;
    }
    // Faster than the automatic gearbox backs up on the brake; in the air nothing slows it.
    static void RollForward(dt::VehicleController* car) {
        car->gameObject()->GetComponent<dt::Rigidbody>()->SetVelocity(car->transform()->forward() * 5.0f);
    }
    // A lamp at local x on the car. With `instant` it follows its target at once.
    CarLightGeneric* Lamp(dt::VehicleController* car, CarLightType type, float x, bool instant = true) {
        // The sign of x decides the side of an indicator lamp: negative is left, positive is
        // right. The lamp is a child of the car, which is how it finds the controller it follows.
        dt::GameObject* o = dt::GameObject::Create("lamp", car->transform());
        o->transform()->SetLocalPosition(dt::Vec3(x, 0.5f, 2.0f));
        auto* lamp = o->AddComponent<CarLightGeneric>();
        lamp->lightType = type;
        // An inertia this high lets one frame cover the whole way to the target, so tests can
        // compare exact values. Tests that pass false have to run enough frames for the lamp to
        // settle, or compute the lag themselves.
        if (instant) {
            lamp->overrideInertia = true;
            lamp->newInertia = 1.0e6f;
        }
        return lamp;
    }
};

// Frames of 1/8 s hit the half-second boundaries of the blink exactly.
constexpr float kEighth = 0.125f;

TEST_F(CarLightsTest, IndicatorLampsBlinkOnTheirSideOnceASecondLitInTheFirstHalf) {
    struct Case {
        IndicatorState state;
        float x;
        bool blinks;
    };
    // A lamp at exactly x = 0 belongs to both sides, so it blinks for Left as well as for Right.
    const Case cases[] = {
        {IndicatorState::Left, -0.8f, true},   {IndicatorState::Left, 0.8f, false},
        {IndicatorState::Left, 0.0f, true},    {IndicatorState::Right, 0.8f, true},
        {IndicatorState::Right, -0.8f, false}, {IndicatorState::Right, 0.0f, true},
        {IndicatorState::All, -0.8f, true},    {IndicatorState::All, 0.8f, true},
        {IndicatorState::Off, 0.8f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(c.state) << " x " << c.x);
        // The expected phase is worked out from the frame number alone, so scene time has to begin
        // at zero again for each case.
        Restart();
        dt::VehicleController* car = Car();
        CarLightGeneric* lamp = Lamp(car, CarLightType::Indicator, c.x);
        car->SetIndicator(c.state);
        // Scene time 1/8 .. 2: lit while its fraction of a second is at most a half.
        for (int frame = 1; frame <= 16; ++frame) {
            Frames(1, kEighth);
            // Frame 4 gives 0.5 and is still lit, frame 5 gives 0.625 and is dark, and frame 8
            // wraps to 0 and is lit again. Eighths are exact in binary, so the comparison with 0.5
            // needs no tolerance.
            const double fraction = std::fmod(frame * kEighth, 1.0);
            const bool lit = c.blinks && fraction <= 0.5;
            EXPECT_FLOAT_EQ(lamp->LightIntencity, lit ? 1.0f : 0.0f) << "frame " << frame;
        }
    }
}

TEST_F(CarLightsTest, ABrakeLightCoversTwoThirdsOfTheRemainingWayEachFrameAtSixtyFramesASecond) {
    dt::VehicleController* car = Car();
    CarLightGeneric* lamp = Lamp(car, CarLightType::BrakeLight, -0.6f, false);
    RollForward(car);  // at rest the pedal would back up instead
    // The first input value is the gas and the second the brake.
    car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
    float expected = 0.0f;
    for (int frame = 0; frame < 4; ++frame) {
        Frames(1, 1.0f / 60.0f);
        // The steps are 0.667, 0.889, 0.963 and 0.988: after n frames a third to the power of n is
        // still missing.
        expected += (1.0f - expected) * (2.0f / 3.0f);
        EXPECT_NEAR(lamp->LightIntencity, expected, 1e-4f) << "frame " << frame;
    }
    car->SetInput({0.0f, 0.05f, 0.0f, 0.0f});  // below the 0.1 the brake light needs
    // By the same two-thirds rule about 9 frames bring 0.988 under the tolerance of 1e-4, so 30
    // leave ample room.
    Frames(30, 1.0f / 60.0f);
    EXPECT_NEAR(lamp->LightIntencity, 0.0f, 1e-4f);
}

TEST_F(CarLightsTest, BrakeLightsFollowTheBrakingNotThePedalWhileTheAutomaticBacksUp) {
    dt::VehicleController* car = Car();
    CarLightGeneric* lamp = Lamp(car, CarLightType::BrakeLight, -0.6f);
    // At rest the brake pedal selects reverse and then drives backwards.
    car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
    Frames(3, 1.0f / 60.0f);
    // The lamp's reading only proves something while the car is in reverse, so the test ends here
    // if the gear is not selected.
    ASSERT_EQ(car->gear(), -1);
    EXPECT_FLOAT_EQ(lamp->LightIntencity, 0.0f) << "backing up on the brake pedal";
    // Rolling backwards faster than the gearbox swaps back, the gas brakes.
    auto* body = car->gameObject()->GetComponent<dt::Rigidbody>();
    // The pedals swap their roles in reverse: the car must still be in gear -1 when the gas is
    // pressed, or the gas would drive it instead of braking it. The speed of 5 keeps the gearbox
    // from changing first.
    body->SetVelocity(car->transform()->forward() * -5.0f);
    car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    Frames(1, 1.0f / 60.0f);
    ASSERT_EQ(car->gear(), -1);
    EXPECT_FLOAT_EQ(lamp->LightIntencity, 1.0f) << "the gas stops the reversing car";
}

TEST_F(CarLightsTest, EachLampTypeFollowsItsPartOfTheCarState) {
    dt::VehicleController* car = Car();
    CarLightGeneric* head = Lamp(car, CarLightType::HeadLight, 0.6f);
    CarLightGeneric* reverse = Lamp(car, CarLightType::ReverseLight, 0.6f);
    // This lamp keeps its normal inertia, unlike the other two, so it gets 60 frames to settle and
    // is compared with a tolerance.
    CarLightGeneric* running = Lamp(car, CarLightType::RunningLight, 0.6f, false);
    Frames(60, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(head->LightIntencity, 0.0f);
    EXPECT_FLOAT_EQ(reverse->LightIntencity, 0.0f);
    // The engine runs from the start: the running light settles at 0.95, not 1.
    EXPECT_NEAR(running->LightIntencity, 0.95f, 1e-4f);

    car->highBeam = true;
    // The car was created without a rotation, so world -z is backwards for it. No pedal is
    // pressed: the reverse light has to come on from the direction of travel alone.
    car->gameObject()->GetComponent<dt::Rigidbody>()->SetVelocity(dt::Vec3(0.0f, 0.0f, -3.0f));
    car->StopEngine();
    Frames(60, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(head->LightIntencity, 1.0f);
    EXPECT_EQ(car->direction(), -1);
    EXPECT_FLOAT_EQ(reverse->LightIntencity, 1.0f);
    EXPECT_NEAR(running->LightIntencity, 0.0f, 1e-4f);

    // Either beam is enough for full brightness; with the high beam off again, the low beam has to
    // keep the lamp lit by itself.
    car->highBeam = false;
    car->lowBeam = true;
    Frames(1, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(head->LightIntencity, 1.0f);
}

TEST_F(CarLightsTest, ALampWithoutACarStaysDark) {
    auto* lamp = dt::GameObject::Create("loose lamp")->AddComponent<CarLightGeneric>();
    // A running light glows on a car with its engine on and needs no input, so darkness here can
    // only come from there being no car above the lamp.
    lamp->lightType = CarLightType::RunningLight;
    Frames(10, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(lamp->LightIntencity, 0.0f);
}

TEST_F(CarLightsTest, TheLampDrivesItsActiveLightsFlaresAndEmissiveRenderers) {
    dt::VehicleController* car = Car();
    dt::GameObject* o = dt::GameObject::Create("head lamp", car->transform());
    auto* light = dt::GameObject::Create("bulb", o->transform())->AddComponent<dt::Light>();
    light->intensity = 0.0f;
    dt::GameObject* spare = dt::GameObject::Create("spare bulb", o->transform());
    auto* spareLight = spare->AddComponent<dt::Light>();
    spareLight->intensity = 0.0f;
    // The spare bulb has to be inactive before the lamp is added, because the lamp collects the
    // lights below it at that moment and leaves inactive ones out.
    spare->SetActive(false);
    auto* flare = dt::GameObject::Create("glow", o->transform())->AddComponent<dt::LensFlare>();
    flare->brightness = 0.0f;
    auto shared = std::make_shared<dt::Material>();
    auto* glass = o->AddComponent<dt::MeshRenderer>();
    glass->SetSharedMaterial(shared, 0);

    // Added after the bulb and the flare, as the counts checked below are already right before any
    // frame has run.
    auto* lamp = o->AddComponent<CarLightGeneric>();
    lamp->lightType = CarLightType::HeadLight;
    lamp->maxLightIntencity = 2.0f;
    lamp->maxFlareBrightness = 0.5f;
    const dt::Vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
    // The gradient is read at the lamp's intensity, so a dark lamp gives black and a fully lit one
    // white emission.
    lamp->emitRenderers.push_back({glass, 0, dt::Gradient::Between(dt::Vec4(0, 0, 0, 1), white), nullptr});
    ASSERT_EQ(lamp->lights.size(), 1u);
    ASSERT_EQ(lamp->flares.size(), 1u);

    car->lowBeam = true;
    Frames(240, 1.0f / 60.0f);
    EXPECT_NEAR(lamp->LightIntencity, 1.0f, 1e-4f);
    // The maxima scale the intensity: 1 x 2.0 for the light and 1 x 0.5 for the flare.
    EXPECT_NEAR(light->intensity, 2.0f, 1e-3f);
    EXPECT_NEAR(flare->brightness, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(spareLight->intensity, 0.0f);
    const dt::Vec4 emission = glass->sharedMaterial(0)->GetColor("_EmissionColor");
    EXPECT_NEAR(emission.r, 1.0f, 1e-3f);
    // The lamp writes its colour to a material of its own. If it wrote to the shared one, other
    // renderers using that material would light up too.
    EXPECT_NE(glass->sharedMaterial(0), shared);
    EXPECT_EQ(shared->GetColor("_EmissionColor"), dt::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(CarLightsTest, AClusterSumsTheColoursOfItsLamps) {
    dt::VehicleController* car = Car();
    CarLightGeneric* brake = Lamp(car, CarLightType::BrakeLight, -0.6f);
    CarLightGeneric* reverse = Lamp(car, CarLightType::ReverseLight, -0.6f);
    dt::GameObject* o = dt::GameObject::Create("rear cluster", car->transform());
    auto* renderer = o->AddComponent<dt::MeshRenderer>();
    renderer->SetSharedMaterial(std::make_shared<dt::Material>(), 0);
    auto* cluster = o->AddComponent<CarLightEmission>();
    // Both gradients begin at zero, so an unlit lamp adds nothing to the sum.
    cluster->lightConfigs.push_back(
        {brake, dt::Gradient::Between(dt::Vec4(0, 0, 0, 0), dt::Vec4(1.0f, 0.0f, 0.0f, 0.0f))});
    cluster->lightConfigs.push_back(
        {reverse, dt::Gradient::Between(dt::Vec4(0, 0, 0, 0), dt::Vec4(0.5f, 0.5f, 0.5f, 0.0f))});

    RollForward(car);
    car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
    Frames(2, 1.0f / 60.0f);
    dt::Vec4 color = renderer->sharedMaterial(0)->GetColor("_EmissionColor");
    EXPECT_NEAR(color.r, 1.0f, 1e-4f);
    EXPECT_NEAR(color.g, 0.0f, 1e-4f);
    // Both gradients end with an alpha of 0, yet the emission is opaque: its alpha does not come
    // from the colours of the lamps.
    EXPECT_NEAR(color.a, 1.0f, 1e-4f);

    car->gameObject()->GetComponent<dt::Rigidbody>()->SetVelocity(dt::Vec3(0.0f, 0.0f, -3.0f));
    Frames(3, 1.0f / 60.0f);
    color = renderer->sharedMaterial(0)->GetColor("_EmissionColor");
    // The brake is still held from above, so both lamps are lit: red is 1.0 + 0.5 = 1.5 and green
    // 0.0 + 0.5. The sum is not cut off at 1.
    EXPECT_NEAR(color.r, 1.5f, 1e-4f);
    EXPECT_NEAR(color.g, 0.5f, 1e-4f);
}

// Ticks heard from the car's indicator source over `seconds`: the clip is
// shorter than a blink period, so every start of it is one rise of isPlaying.
class IndicatorTickTest : public CarLightsTest {
protected:
    void SetUp() override {
        CarLightsTest::SetUp();
        dt::test::UseLoopback();
        // This must follow the base SetUp, which resets the settings and would drop the clip.
        dt::VehicleSettings::Instance().indicatorClip = std::make_shared<dt::AudioClip>("tick", 0.1f);
    }
    // Counts the steps at which the source goes from silent to playing. A clip already sounding
    // when the window opens counts as a tick as well, since the count starts from silence.
    int TicksOver(dt::VehicleController* car, float seconds) {
        dt::Transform* t = car->transform()->Find(CarLightGeneric::kIndicatorSoundPath);
        int ticks = 0;
        bool was = false;
        const int frames = StepsFor(seconds);
        for (int i = 0; i < frames; ++i) {
            Steps(1);
            // The source may not exist until a lamp has made it, so the search is repeated each
            // step until it turns up; a missing source counts as silence.
            if (t == nullptr) t = car->transform()->Find(CarLightGeneric::kIndicatorSoundPath);
            auto* source = t ? t->gameObject()->GetComponent<dt::AudioSource>() : nullptr;
            const bool now = source != nullptr && source->isPlaying();
            if (now && !was) ++ticks;
            was = now;
        }
        return ticks;
    }
};

TEST_F(IndicatorTickTest, HazardLightsBlinkInPhaseAndTickOnceASecond) {
    dt::VehicleController* car = Car();
    CarLightGeneric* left = Lamp(car, CarLightType::Indicator, -0.8f);
    CarLightGeneric* right = Lamp(car, CarLightType::Indicator, 0.8f);
    car->SetIndicator(IndicatorState::All);
    // Seconds 0, 1, 2 and 3 of the timer begin in this window.
    EXPECT_EQ(TicksOver(car, 3.9f), 4);
    for (int i = 0; i < 50; ++i) {
        Steps(1);
        EXPECT_EQ(left->LightIntencity, right->LightIntencity);
    }
    // Both lamps use the one tick source made on the car.
    EXPECT_EQ(car->transform()->FindChild("All Audio Sources")->childCount(), 1);
    // With a source for each lamp, hazard lights would tick twice at once.
    EXPECT_EQ(left->indicatorSound, right->indicatorSound);
}

TEST_F(IndicatorTickTest, OnlyLampsOnTheBlinkingSideTick) {
    dt::VehicleController* car = Car();
    Lamp(car, CarLightType::Indicator, 0.8f);
    car->SetIndicator(IndicatorState::Left);
    EXPECT_EQ(TicksOver(car, 3.0f), 0);
    car->SetIndicator(IndicatorState::Right);
    // Ticks fall at 0, 1 and 2 s of the window; ending at 2.9 s keeps the next one out.
    EXPECT_EQ(TicksOver(car, 2.9f), 3);
    car->SetIndicator(IndicatorState::Off);
    EXPECT_EQ(TicksOver(car, 2.0f), 0);
}

TEST_F(IndicatorTickTest, TheCarsOwnTickSourceIsUsedWhenItHasOne) {
    dt::VehicleController* car = Car();
    // The names of the group and its child must together match kIndicatorSoundPath, or the lamp
    // would not find this source and would make another.
    dt::GameObject* group = dt::GameObject::Create("All Audio Sources", car->transform());
    auto* own = dt::GameObject::Create("Indicator Sound AudioSource", group->transform())
                    ->AddComponent<dt::AudioSource>();
    // Without this the source could sound by itself and add a tick that no lamp had started.
    own->playOnCreation = false;
    own->SetClip(std::make_shared<dt::AudioClip>("own tick", 0.1f));
    CarLightGeneric* lamp = Lamp(car, CarLightType::Indicator, -0.8f);
    car->SetIndicator(IndicatorState::Left);
    EXPECT_EQ(TicksOver(car, 1.9f), 2);
    EXPECT_EQ(lamp->indicatorSound, own);
    EXPECT_EQ(group->transform()->childCount(), 1);
}

}  // namespace
