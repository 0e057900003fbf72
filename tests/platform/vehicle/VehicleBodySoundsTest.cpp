// The car body's sounds: wind by the square of the speed, and one hit sound
// for a crash, loud by the speed change it gave the car, none for a touch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/physics/Collider.h"
#include "platform/vehicle/VehicleBodySounds.h"
#include "tests/platform/vehicle/VehicleFixture.h"

namespace dt {
namespace {

using test::VehicleTest;

AudioClipPtr Clip(const char* name) {
    return std::make_shared<AudioClip>(name, 22050, 1, std::vector<std::int16_t>(11025, 1000));
}

class BodySoundsTest : public VehicleTest {
protected:
    VehicleBodySounds* Sounds(VehicleController* car) {
        auto* sounds = car->gameObject()->AddComponent<VehicleBodySounds>();
        sounds->windClip = Clip("wind");
        sounds->impactClip = Clip("impact");
        sounds->squealClip = Clip("squeal");
        return sounds;
    }
    static void Wall(float z) {
        GameObject* wall = GameObject::Create("wall");
        wall->transform()->SetPosition(Vec3(0.0f, 1.5f, z));
        wall->AddComponent<BoxCollider>()->SetSize(Vec3(30.0f, 3.0f, 1.0f));
    }
};

TEST_F(BodySoundsTest, WindGrowsWithTheSquareOfTheSpeedAndIsStillAtRest) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
    VehicleBodySounds* sounds = Sounds(car);
    Steps(StepsFor(1.0f));
    ASSERT_TRUE(sounds->windSource);
    EXPECT_LT(sounds->TargetWindVolume(), 1e-4f);
    EXPECT_FALSE(sounds->windSource->isPlaying());

    ASSERT_GT(AccelerateTo(car, 40.0f, 20.0f), 0.0f);
    const float slow = sounds->TargetWindVolume(), slowSpeed = car->speed();
    ASSERT_GT(AccelerateTo(car, 80.0f, 30.0f), 0.0f);
    const float fast = sounds->TargetWindVolume(), fastSpeed = car->speed();
    const float ratio = fastSpeed / slowSpeed;
    EXPECT_NEAR(fast / slow, ratio * ratio, 0.05f * ratio * ratio);
    EXPECT_TRUE(sounds->windSource->isPlaying());
    EXPECT_GT(sounds->windSource->volume, 0.0f);
    EXPECT_LE(fast, sounds->windVolume);
}

TEST_F(BodySoundsTest, ACrashSoundsOnceByItsStrengthAndATouchNotAtAll) {
    struct Row {
        float kmh;
        bool heard;
    };
    for (const Row row : {Row{2.0f, false}, Row{35.0f, true}}) {
        SCOPED_TRACE(row.kmh);
        Restart();
        FlatRoad();
        VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
        VehicleBodySounds* sounds = Sounds(car);
        Steps(StepsFor(0.5f));
        ASSERT_GT(AccelerateTo(car, row.kmh, 20.0f), 0.0f);
        car->SetInput({});
        // The wall a few metres ahead of the bumper, whatever distance the run-up took.
        Wall(Position(car).z + 5.0f);
        Steps(StepsFor(3.0f));
        EXPECT_EQ(sounds->impactsPlayed(), row.heard ? 1 : 0);
    }
    // The volume follows the speed change, within [0, 1].
    VehicleBodySounds* sounds = GameObject::Create("probe")->AddComponent<VehicleBodySounds>();
    EXPECT_EQ(sounds->ImpactVolume(0.5f), 0.0f);
    EXPECT_GT(sounds->ImpactVolume(6.0f), sounds->ImpactVolume(3.0f));
    EXPECT_EQ(sounds->ImpactVolume(100.0f), 1.0f);
    EXPECT_EQ(sounds->ImpactVolume(std::nanf("")), 0.0f);
}

// The tyres squeal while they slide, not while they roll: cruising is quiet,
// locked wheels (brakes without ABS) squeal, and letting go of the brake
// stops the squeal as the wheels roll again.
TEST_F(BodySoundsTest, TyresSquealWhileTheySlideOnly) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
    VehicleSettingsRecord settings = car->settings();
    settings.assists.abs = false;
    car->SetSettings(settings);
    VehicleBodySounds* sounds = Sounds(car);
    ASSERT_GT(AccelerateTo(car, 70.0f, 30.0f), 0.0f);
    car->SetInput({});
    Steps(StepsFor(1.0f));
    ASSERT_TRUE(sounds->squealSource);
    EXPECT_LT(car->TyreSlide(), sounds->squealFrom);
    EXPECT_FALSE(sounds->squealSource->isPlaying());

    car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
    Steps(StepsFor(0.5f));
    EXPECT_GT(car->TyreSlide(), sounds->squealFull);
    EXPECT_TRUE(sounds->squealSource->isPlaying());
    EXPECT_NEAR(sounds->squealSource->volume, sounds->squealVolume, 0.05f);

    car->SetInput({});
    Steps(StepsFor(1.0f));
    EXPECT_GT(car->speed(), 10.0f);
    EXPECT_LT(car->TyreSlide(), sounds->squealFrom);
    EXPECT_FALSE(sounds->squealSource->isPlaying());
}

}  // namespace
}  // namespace dt
