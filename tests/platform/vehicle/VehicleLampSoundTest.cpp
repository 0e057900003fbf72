/*
 * Checks the parts that turn a car's state into light and sound. Lamps hang on child objects of
 * the car and either take an intensity by hand or derive it from their role, then ease a level
 * that drives the light and the material's glow. The engine sound sits on the car itself and sets
 * pitch and volume on looping sources from the revs and the gas. Both are stepped with the
 * physics, and both are fed NaN to show that it does not reach their output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/render/Material.h"
#include "platform/vehicle/VehicleEngineSound.h"
#include "platform/vehicle/VehicleLamp.h"
#include "tests/platform/vehicle/VehicleFixture.h"

namespace dt {
namespace {

using test::VehicleTest;

class LampTest : public VehicleTest {
protected:
    // A lamp with a light and a glowing renderer, on a child of the car.
    VehicleLamp* Lamp(VehicleController* car, VehicleLampRole role) {
        // The car's transform is the parent, which is how a role lamp belongs to its car. The
        // light and renderer are added before the lamp, and the tests later reach them through the
        // lamp's own fields.
        GameObject* o = GameObject::Create("lamp", car->transform());
        o->AddComponent<Light>();
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>());
        auto* lamp = o->AddComponent<VehicleLamp>();
        lamp->role = role;
        lamp->maxLightIntensity = 2.0f;
        return lamp;
    }
    // Reads one colour channel from the renderer's own material in the lamp's slot, so a change
    // made to the shared material would not be mistaken for the lamp's glow.
    static float Glow(VehicleLamp* lamp) {
        return lamp->renderer->material(lamp->materialSlot)->GetColor("_EmissionColor").x;
    }
};

TEST_F(LampTest, AManualLampEasesToItsIntensityAndDrivesLightAndGlow) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    VehicleLamp* lamp = Lamp(car, VehicleLampRole::Manual);
    // Taken before the first step, while the renderer still has the material it was given, so the
    // end of the first phase can show that this one stayed dark.
    auto shared = lamp->renderer->sharedMaterial(0);
    Steps(1);
    EXPECT_FALSE(lamp->light->enabled());
    lamp->SetIntensity(1.0f);
    // One step must leave the level strictly between 0 and 1, which proves that it eases; two
    // seconds are then enough for it to arrive exactly.
    Steps(1);
    EXPECT_GT(lamp->level(), 0.0f);
    EXPECT_LT(lamp->level(), 1.0f);
    Steps(StepsFor(2.0f));
    EXPECT_EQ(lamp->level(), 1.0f);
    EXPECT_TRUE(lamp->light->enabled());
    EXPECT_FLOAT_EQ(lamp->light->intensity, 2.0f);
    EXPECT_FLOAT_EQ(Glow(lamp), lamp->emissionColor.x);
    // The glow goes to the renderer's own copy, not the material others share.
    EXPECT_EQ(shared->GetColor("_EmissionColor").x, 0.0f);

    // NaN counts as zero here: the lamp fades out fully instead of keeping a NaN level that no
    // later easing could leave.
    lamp->SetIntensity(std::nanf(""));
    Steps(StepsFor(2.0f));
    EXPECT_EQ(lamp->level(), 0.0f);
    EXPECT_FALSE(lamp->light->enabled());
    EXPECT_EQ(Glow(lamp), 0.0f);
}

TEST_F(LampTest, RoleLampsFollowTheCar) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    VehicleLamp* head = Lamp(car, VehicleLampRole::LowBeam);
    VehicleLamp* high = Lamp(car, VehicleLampRole::HighBeam);
    VehicleLamp* brake = Lamp(car, VehicleLampRole::Brake);
    VehicleLamp* reverse = Lamp(car, VehicleLampRole::Reverse);
    VehicleLamp* left = Lamp(car, VehicleLampRole::IndicatorLeft);
    VehicleLamp* right = Lamp(car, VehicleLampRole::IndicatorRight);
    Steps(StepsFor(1.0f));
    // AccelerateTo returns -1 when the speed is not reached in time, so the assertion stops the
    // test before it brakes a car that is hardly moving.
    ASSERT_GT(AccelerateTo(car, 30.0f, 10.0f), 0.0f);
    EXPECT_EQ(brake->intensity(), 0.0f);
    car->highBeam = true;
    car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
    car->SetIndicator(IndicatorState::Left);
    Steps(StepsFor(0.2f));
    EXPECT_GT(head->intensity(), 0.0f);  // the high beam lights the low one too
    EXPECT_GT(high->intensity(), 0.0f);
    EXPECT_GT(brake->intensity(), 0.0f);
    EXPECT_EQ(reverse->intensity(), 0.0f);
    EXPECT_EQ(left->level(), 1.0f);  // blinks switch at once
    EXPECT_EQ(right->level(), 0.0f);
    // The 0.2 s already run plus half a period falls in the dark half of the blink.
    Steps(StepsFor(VehicleController::kIndicatorPeriod * 0.5f));
    EXPECT_EQ(left->level(), 0.0f);

    // Holding the brake past standstill puts the automatic into reverse. The same pedal then
    // drives the car backwards, so the reverse lamp is lit and the brake lamp is not; pressing the
    // gas now brakes, and the lamps follow that meaning and not the pedal's name.
    Steps(StepsFor(2.0f));
    ASSERT_EQ(car->gear(), -1);
    EXPECT_EQ(reverse->intensity(), 1.0f);
    EXPECT_EQ(brake->intensity(), 0.0f);
    car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    Steps(1);
    EXPECT_EQ(brake->intensity(), 1.0f);
}

// A constant, non-zero signal is enough, because the tests look at the source's pitch, volume and
// playing state and not at the samples.
AudioClipPtr Loop(const char* name) {
    return std::make_shared<AudioClip>(name, 22050, 1, std::vector<std::int16_t>(22050, 1000));
}

TEST_F(LampTest, EngineSoundFollowsRpmAndGasAndNeverGoesNaN) {
    FlatRoad();
    // Starts near one end of the long road, so that seconds of full throttle do not run the car
    // off it.
    VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
    auto* sound = car->gameObject()->AddComponent<VehicleEngineSound>();
    sound->clips[VehicleEngineSound::Idle] = Loop("engine");
    AudioSource* source = nullptr;
    Steps(StepsFor(1.0f));
    ASSERT_TRUE(source = sound->sources[VehicleEngineSound::Idle].get());
    // A layer without a clip gets no source.
    EXPECT_FALSE(sound->sources[VehicleEngineSound::Low]);
    EXPECT_TRUE(source->isPlaying());
    // At idle the loop plays at the engine's speed over the speed it was made at.
    const float idlePitch = car->settings().engine.minRpm / sound->clipRpm[VehicleEngineSound::Idle];
    EXPECT_NEAR(source->pitch, idlePitch, 0.05f);
    EXPECT_NEAR(source->volume, sound->idleVolume, 0.01f);

    car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    Steps(StepsFor(3.0f));
    EXPECT_GT(source->pitch, idlePitch + 0.5f);
    EXPECT_LE(source->pitch, sound->maxPitch);
    // A single loop carries the whole range.
    EXPECT_NEAR(source->volume, sound->fullVolume, 0.01f);

    // Nonsense from outside: a NaN pedal, a NaN pitch left in the source, a paused frame.
    car->SetInput({std::nanf(""), 0.0f, 0.0f, 0.0f});
    source->pitch = std::numeric_limits<float>::quiet_NaN();
    Frames(1, 0.0f);
    Steps(1);
    EXPECT_TRUE(std::isfinite(source->pitch));
    EXPECT_TRUE(std::isfinite(source->volume));
    // Each of these would spoil the pitch sum in its own way: a limit that is NaN, a maximum below
    // zero and a division by zero. The pitch must still come out finite and above zero.
    sound->minPitch = std::nanf("");
    sound->maxPitch = -3.0f;
    sound->clipRpm[VehicleEngineSound::Idle] = 0.0f;
    Steps(1);
    EXPECT_TRUE(std::isfinite(source->pitch));
    EXPECT_GT(source->pitch, 0.0f);

    car->StopEngine();
    Steps(StepsFor(2.0f));
    EXPECT_FALSE(source->isPlaying());
}

// Accelerating through the gears: the loudest layer moves from idle to low to
// high as the revs rise, and the layers together keep the load's loudness.
TEST_F(LampTest, EngineLayersCrossFadeAlongTheRevRangeAtEqualPower) {
    using Layer = VehicleEngineSound::Layer;
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
    auto* sound = car->gameObject()->AddComponent<VehicleEngineSound>();
    sound->clips = {Loop("idle"), Loop("low"), Loop("high")};
    Steps(StepsFor(1.0f));
    for (auto& source : sound->sources) {
        ASSERT_TRUE(source);
        EXPECT_TRUE(source->isPlaying());
    }
    car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    bool heard[3] = {};
    for (int step = 0; step < StepsFor(12.0f); ++step) {
        Steps(1);
        // Share, volumes and pitches are all read after the same step, so they describe the same
        // revs.
        const float share = sound->RevShare();
        float power = 0.0f;
        int loudest = 0;
        for (int i = 0; i < 3; ++i) {
            const float v = sound->TargetVolume(static_cast<Layer>(i));
            power += v * v;
            if (v > sound->TargetVolume(static_cast<Layer>(loudest))) loudest = i;
            // Every layer sounds at the engine's firing speed.
            EXPECT_NEAR(sound->TargetPitch(static_cast<Layer>(i)) * sound->clipRpm[i], car->rpm(),
                        car->rpm() * 0.01f + 1.0f)
                << "layer " << i << " at " << car->rpm() << " rpm";
        }
        // Loudness adds up as the sum of squares. Two layers at 0.707 of the load's volume each
        // give 0.5 + 0.5 = 1 times its square, whereas a linear fade at 0.5 each would dip to
        // half.
        ASSERT_NEAR(power, sound->TargetVolume() * sound->TargetVolume(), 1e-4f) << "at share " << share;
        // The gaps between the bands, 0.15 to 0.3 and 0.5 to 0.75, are where neighbouring layers
        // trade places, so no winner is demanded there. A share of 0.4 expects the low layer,
        // while 0.6 gives -1 and is skipped.
        const int expected = share < 0.15f                  ? Layer::Idle
                             : share > 0.3f && share < 0.5f ? Layer::Low
                             : share > 0.75f                ? Layer::High
                                                            : -1;
        if (expected < 0) continue;
        EXPECT_EQ(loudest, expected) << "at share " << share;
        heard[expected] = true;
    }
    // Without these the loop could pass by never reaching a band. Idle is left out, since the
    // throttle is open from the first step.
    EXPECT_TRUE(heard[Layer::Low]);
    EXPECT_TRUE(heard[Layer::High]);
}

}  // namespace
}  // namespace dt
