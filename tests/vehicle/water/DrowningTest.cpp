// Drowning in the harbour: the walker and the player's car under water, the
// surface, the countdown panel, and which colliders count.
#include "vehicle/water/DrowningController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/vehicle/player/CarSceneFixture.h"
#include "vehicle/water/DrowningTrigger.h"
#include "vehicle/water/DrowningUI.h"

using namespace drivetown;

namespace {

using cluster_test::CarOptions;

// The water: an under-water volume 10 m wide around x = 50, down to y = -6,
// and a surface volume over its top metre.
const dt::Vec3 kDeep(50.0f, -3.0f, 0.0f);
// Both volumes have their top at y = 0, the deep one spanning -6 to 0 and the surface one -1 to 0.
// A walker standing here is expected to count as under water and at the surface at once, while at
// kDeep it must touch the deep volume alone.
const dt::Vec3 kSurface(50.0f, -0.2f, 0.0f);
// The deep volume starts at x = 45, so this spot is 25 m clear of it.
const dt::Vec3 kDry(20.0f, 0.0f, 0.0f);

// Hangs one box volume under the controller's object. The centre is a world position, so it holds
// wherever the controller itself stands.
DrowningTrigger* AddVolume(DrowningController* water, const std::string& name, DrowningTrigger::Type type,
                           const dt::Vec3& centre, const dt::Vec3& size) {
    dt::GameObject* object = dt::GameObject::Create(name, water->transform());
    object->transform()->SetPosition(centre);
    object->AddComponent<dt::BoxCollider>()->SetSize(size);
    auto* trigger = object->AddComponent<DrowningTrigger>();
    trigger->type = type;
    return trigger;
}

// Each test calls LoadWater first, then moves the walker or the car and lets game time pass. The
// time spent in Move counts towards the five seconds too.
class DrowningTest : public cluster_test::CarSceneTest {
protected:
    // Builds the water, the walker's body and the countdown panel. The callback `more` runs last
    // inside the scene builder, when `water` and `car` can already be used, so a test can add its
    // own colliders before the first frame.
    void LoadWater(
        const CarOptions& options = {}, std::function<void()> more = [] {}) {
        LoadScene(options, [this, more](cluster_test::SceneParts& p) {
            // The walker's body for the water volumes: a trigger capsule on a
            // kinematic body, which the static volumes pair with.
            p.player->AddComponent<dt::Rigidbody>()->SetKinematic(true);
            auto* body = p.player->AddComponent<dt::CapsuleCollider>();
            body->SetCenter(dt::Vec3(0.0f, 0.9f, 0.0f));
            body->SetTrigger(true);

            // Each layer mask decides whose colliders count: the walker is matched by one, the
            // player's car by the other.
            water = dt::GameObject::Create("Water")->AddComponent<DrowningController>();
            water->playerLayer = dt::LayerBit(cluster_test::kPlayerLayer);
            water->carLayer = dt::LayerBit(cluster_test::kCarLayer);
            auto* drowned = dt::GameObject::Create("Drowned panel")->AddComponent<GUIGroup>();
            // The tests read activeSelf right after a change, so the panel must switch at once
            // instead of fading.
            drowned->fade = false;
            water->drownedUI = drowned;
            AddVolume(water, "Deep", DrowningTrigger::Type::UnderWater, kDeep, dt::Vec3(10.0f, 6.0f, 10.0f));
            AddVolume(water, "Top", DrowningTrigger::Type::Surface, dt::Vec3(50.0f, -0.5f, 0.0f),
                      dt::Vec3(10.0f, 1.0f, 10.0f));

            dt::GameObject* panel = dt::GameObject::Create("Countdown");
            countdown = panel->AddComponent<DrowningUI>();
            auto* group =
                dt::GameObject::Create("Countdown panel", panel->transform())->AddComponent<GUIGroup>();
            group->fade = false;
            countdown->ui = group;
            countdown->timerText =
                dt::GameObject::Create("Time", panel->transform())->AddComponent<dt::Text>();
            countdown->drowningImage =
                dt::GameObject::Create("Fill", panel->transform())->AddComponent<dt::Image>();
            more();
        });
        // Counts how often the event is raised, so a test can tell a single drowning from a
        // repeated one.
        GlobalEvents::onPlayerDrowned.Subscribe(
            GlobalEvents::GlobalDelegate<>::Callable(this, [this] { ++drownedEvents; }));
        Frames(1);
        PlacePlayer(kDry);
        Frames(50);  // past the volumes' re-arming second
    }
    // Seconds of game time in frames of a tenth.
    void Wait(float seconds) { Frames(static_cast<int>(seconds * 10.0f + 0.5f), 0.1f); }
    // Moves the object and runs one frame of 0.1 s so that the volumes notice. That frame already
    // counts: Move followed by Wait(4.8f) makes 4.9 s under water.
    void Move(dt::GameObject* object, const dt::Vec3& to) {
        object->transform()->SetPosition(to);
        Frames(1, 0.1f);
    }

    // Only announces that the player got in or out. Neither the walker nor the car is moved by the
    // test here.
    void Request(bool inCar) { GlobalEvents::OnPlayerInCarStateChanged(inCar, CarEnterExit()); }

    // Null until LoadWater has run.
    DrowningController* water = nullptr;
    DrowningUI* countdown = nullptr;
    int drownedEvents = 0;
};

// The checks fall at 4.9 s and 5.2 s, either side of the five-second limit.
TEST_F(DrowningTest, TheWalkerDrownsAfterFiveSecondsUnderWater) {
    LoadWater();
    Move(parts.player, kDeep);
    EXPECT_TRUE(water->IsPlayerDrowning());
    Wait(4.8f);
    EXPECT_FALSE(water->IsPlayerDrowned());
    Wait(0.3f);
    EXPECT_TRUE(water->IsPlayerDrowned());
    EXPECT_EQ(drownedEvents, 1);
    EXPECT_TRUE(water->drownedUI->gameObject()->activeSelf());
    Wait(1.1f);
    EXPECT_EQ(dt::AudioListener::Volume(), 0.0f) << "all sound fades out within about a second";
    // Long enough for a whole second countdown, which would raise the event again if drowning
    // could restart.
    Wait(5.0f);
    EXPECT_EQ(drownedEvents, 1) << "drowned is final";
}

TEST_F(DrowningTest, SurfacingAtFourPointNineSecondsCancelsAndDivingAgainStartsAfresh) {
    LoadWater();
    Move(parts.player, kDeep);
    Wait(4.8f);
    Move(parts.player, kSurface);
    EXPECT_FALSE(water->IsPlayerDrowning());
    EXPECT_TRUE(water->IsPlayerUnderWater());
    EXPECT_TRUE(water->IsPlayerAboveWater());
    // The timer goes back to zero and is not merely paused. A paused one would stand near 4.9 s
    // and drown the walker almost at once on the next dive.
    EXPECT_EQ(water->DrowningTimer(), 0.0f);
    Wait(2.0f);
    EXPECT_FALSE(water->IsPlayerDrowned());
    Move(parts.player, kDeep);
    Wait(4.8f);
    EXPECT_FALSE(water->IsPlayerDrowned()) << "a fresh five seconds";
    Wait(0.3f);
    EXPECT_TRUE(water->IsPlayerDrowned());
}

TEST_F(DrowningTest, CountdownShowsTenthsFromFiveDownToOneTenth) {
    LoadWater();
    EXPECT_FALSE(countdown->ui->gameObject()->activeSelf());
    // The position is set directly, not through Move, because a 0.1 s frame would already take the
    // text past "5.0". After 0.02 s there are 4.98 s left, still shown as "5.0".
    parts.player->transform()->SetPosition(kDeep);
    Frames(1, 0.02f);
    EXPECT_TRUE(countdown->ui->gameObject()->activeSelf());
    EXPECT_EQ(countdown->timerText->text(), "5.0");
    std::string last;
    // 400 frames of 0.02 s are 8 s, a limit that ends the loop should the walker never drown.
    for (int frame = 0; frame < 400 && !water->IsPlayerDrowned(); ++frame) {
        // Read before the frame runs, so after the loop it holds the text shown just before
        // drowning. With 0.02 s left, rounding to the nearest tenth would give "0.0", but "0.1" is
        // expected.
        last = countdown->timerText->text();
        Frames(1, 0.02f);
    }
    ASSERT_TRUE(water->IsPlayerDrowned());
    EXPECT_EQ(last, "0.1");
    Move(parts.player, kDry);
    EXPECT_FALSE(countdown->ui->gameObject()->activeSelf());
}

TEST_F(DrowningTest, ACarSinkingCountsOnlyWithThePlayerInIt) {
    LoadWater();
    Move(car, kDeep);
    EXPECT_FALSE(water->IsPlayerDrowning()) << "nobody inside";
    // The car leaves the water before the player gets in, so the next dive is a fresh entry with
    // the driver aboard.
    Move(car, kDry);
    Request(true);
    Move(car, kDeep);
    EXPECT_TRUE(water->IsPlayerDrowning());
    Wait(5.2f);
    EXPECT_TRUE(water->IsPlayerDrowned());
}

TEST_F(DrowningTest, AnotherCarUnderWaterDoesNotDrownTheDriver) {
    dt::GameObject* stranger = nullptr;
    // Captured by reference because the stranger is only created while the scene is being built.
    LoadWater({}, [&] {
        stranger = cluster_test::BuildCar({.name = "Stranger", .position = dt::Vec3(-20.0f, 0.0f, 0.0f)});
    });
    Request(true);
    Move(stranger, kDeep);
    EXPECT_FALSE(water->IsPlayerDrowning());
    // Longer than the five seconds, so a countdown started by the wrong car would show.
    Wait(6.0f);
    EXPECT_FALSE(water->IsPlayerDrowned());
}

TEST_F(DrowningTest, OneColliderLeavingKeepsTheStateWhileAnotherIsInside) {
    dt::GameObject* bumper = nullptr;
    LoadWater({}, [&] {
        bumper = dt::GameObject::Create("Bumper", car->transform());
        bumper->SetLayer(cluster_test::kCarLayer);
        // The bumper is a second collider on the car layer, 2.5 m from the car's centre and so
        // well within the 10 m deep volume.
        bumper->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.0f, 2.5f));
        bumper->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(1.8f, 0.4f, 0.4f));
    });
    Request(true);
    Move(car, kDeep);
    ASSERT_TRUE(water->IsPlayerDrowning());
    // Lifts only the bumper, to about y = 27, while the car's body stays at y = -3. One exit must
    // not undo the other collider's entry.
    bumper->transform()->SetLocalPosition(dt::Vec3(0.0f, 30.0f, 0.0f));
    Frames(1, 0.1f);
    EXPECT_TRUE(water->IsPlayerUnderWater()) << "the body is still under water";
    EXPECT_TRUE(water->IsPlayerDrowning());
}

TEST_F(DrowningTest, LeavingOneOfTwoOverlappingVolumesKeepsTheState) {
    LoadWater({}, [&] {
        AddVolume(water, "Deeper", DrowningTrigger::Type::UnderWater, dt::Vec3(58.0f, -3.0f, 0.0f),
                  dt::Vec3(10.0f, 6.0f, 10.0f));
    });
    // The volumes span x = 45 to 55 and 53 to 63, so x = 54 is in both and x = 60 only in the
    // second.
    Move(parts.player, dt::Vec3(54.0f, -3.0f, 0.0f));
    ASSERT_TRUE(water->IsPlayerDrowning());
    Move(parts.player, dt::Vec3(60.0f, -3.0f, 0.0f));
    EXPECT_TRUE(water->IsPlayerDrowning()) << "still inside the second volume";
    Move(parts.player, kDry);
    EXPECT_FALSE(water->IsPlayerDrowning());
}

TEST_F(DrowningTest, DisablingTheControllerCancelsAndRestoresTheVolume) {
    LoadWater();
    Move(parts.player, kDeep);
    Wait(2.0f);
    // Stands in for a fade that is under way. Disabling must bring back the full 1.0, not keep
    // this value.
    dt::AudioListener::SetVolume(0.5f);
    water->SetEnabled(false);
    EXPECT_FALSE(water->IsPlayerUnderWater());
    EXPECT_EQ(water->DrowningTimer(), 0.0f);
    EXPECT_EQ(dt::AudioListener::Volume(), 1.0f);
    // With the 2.1 s before, this makes 6.1 s, so a timer that had kept running would have drowned
    // the walker.
    Wait(4.0f);
    EXPECT_FALSE(water->IsPlayerDrowned());
}

}  // namespace
