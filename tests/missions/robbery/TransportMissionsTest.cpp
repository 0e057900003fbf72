// The ATM that pays on the spot, the wheel theft and the jewellery store:
// rewards, the trunk rules, the alarm and the timer, and what every end puts
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/state/GameState.h"
#include "missions/robbery/AlarmSystem.h"
#include "missions/robbery/Bankomat.h"
#include "missions/robbery/JewelryStoreRobbery.h"
#include "missions/robbery/StealingWheelsMission.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "tests/missions/robbery/RobberyFixture.h"

namespace robbery_test {
namespace {

// ---- the ATM that pays at once

TEST_F(RobberyTest, AnAtmPaysItsBaseRaisedByTheCharityBonusPlusItsSpreadAndNeverLessThanNothing) {
    struct Case {
        int base, spread;
        float charity;
        int paid;
    };
    // The bonus raises the base only and the spread is added afterwards: 100 at 50 % is 150, and
    // with a spread of 9 it is 159, not 163. A negative sum is cut to zero: 5 - 10 gives 0, and so
    // does 100 at -150 %, which would be -50.
    const Case cases[] = {
        {100, 0, 50.0f, 150}, {100, -10, 50.0f, 140}, {100, 9, 50.0f, 159},
        {100, 3, 0.0f, 103},  {5, -10, 0.0f, 0},  // a spread larger than the base
        {100, 0, -150.0f, 0},                     // a damaged bonus below -100 %
    };
    // The account is not cleared between cases, so this is a running total: 150, 290, 449, 552,
    // then 552 twice more as the last two cases pay nothing.
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.base) + " + " + std::to_string(c.spread) + " at " +
                     std::to_string(c.charity) + " %");
        GameState::SetCharityBonus(c.charity);
        auto* atm = Make<Bankomat>("ATM " + std::to_string(expected), [&](Bankomat* m) {
            m->missionID = "atm_" + std::to_string(expected);
            m->type = Mission::Type::INSTANT;
            m->baseReward = c.base;
        });
        // Set after Make, because the spread is drawn while the object comes alive; this replaces
        // the random draw with the case's value.
        atm->generatedRewardSpread = c.spread;
        EXPECT_EQ(atm->Reward(), c.paid);
        // An instant mission pays and locks within this one call, which is why no frames are run
        // before the checks.
        atm->StartMission();
        expected += c.paid;
        EXPECT_EQ(account->Money(), expected);
        EXPECT_FALSE(atm->Available()) << "locked at once";
        atm->StartMission();
        EXPECT_EQ(account->Money(), expected) << "a locked ATM pays nothing";
    }
}

// The upper end is exclusive, so a spread of 10 gives the 20 values from -10 to 9. With a 50 %
// bonus the reward then lies between 150 - 10 = 140 and 150 + 9 = 159.
TEST_F(RobberyTest, AnAtmDrawsItsSpreadOnceFromMinusToJustBelowPlusTheSpread) {
    GameState::SetCharityBonus(50.0f);
    std::vector<int> seen;
    for (int i = 0; i < 300; ++i) {
        auto* atm = Make<Bankomat>("ATM", [](Bankomat* m) { m->rewardSpread = 10; });
        ASSERT_GE(atm->generatedRewardSpread, -10);
        ASSERT_LT(atm->generatedRewardSpread, 10);
        ASSERT_GE(atm->Reward(), 140);
        ASSERT_LE(atm->Reward(), 159);
        seen.push_back(atm->generatedRewardSpread);
        dt::GameObject::Destroy(atm->gameObject());
    }
    // Both extremes must turn up, which catches a range that is one too narrow. If the 20 values
    // are equally likely, 300 draws miss a given one with a chance of about 0.95^300, roughly 2 in
    // 10 million.
    EXPECT_NE(std::count(seen.begin(), seen.end(), -10), 0);
    EXPECT_NE(std::count(seen.begin(), seen.end(), 9), 0);
}

// ---- the wheel theft

class WheelsTest : public RobberyTest {
protected:
    struct Built {
        StealingWheelsMission* mission;
        dt::GameObject* parked;
        AlarmSystem* alarm;
        dt::GameObject* destination;
        std::vector<TransportableObject*> wheels;
    };
    // The id is a parameter so that two jobs in one test stay apart in `ends`.
    Built MakeJob(const std::string& id = "wheels") {
        Built b{};
        dt::GameObject* root = dt::GameObject::Create("Wheels job " + id);
        root->SetActive(false);
        b.parked = dt::GameObject::Create("Parked car", root->transform());
        for (int i = 0; i < 4; ++i) {
            dt::GameObject* w = dt::GameObject::Create("Wheel " + std::to_string(i), b.parked->transform());
            // Odd wheels go right and even ones left; the first two are at the front: wheel 0 is
            // at (-0.8, 1.3) and wheel 3 at (0.8, -1.3) in x and z.
            w->transform()->SetLocalPosition(dt::Vec3(i % 2 ? 0.8f : -0.8f, 0.3f, i < 2 ? 1.3f : -1.3f));
            dt::GameObject* model = dt::GameObject::Create("Model", w->transform());
            // Turned 90 degrees on the hub so that the pose in the trunk, -90, differs clearly and
            // the way back can be checked too.
            model->transform()->SetLocalEulerAngles(dt::Vec3(0.0f, 0.0f, 90.0f));
            dt::GameObject::Create("Thumb", w->transform())->AddComponent<InteractiveButtonThumb>();
            // `model` is not assigned here, yet the tests read it from the wheel, so it has to be
            // found among the children once the job is active. The jewels below are given theirs
            // explicitly.
            auto* wheel = w->AddComponent<TransportableObject>();
            wheel->time = 0.1f;
            b.wheels.push_back(wheel);
        }
        b.alarm = dt::GameObject::Create("Alarm", b.parked->transform())->AddComponent<AlarmSystem>();
        b.destination = dt::GameObject::Create("Drop", root->transform());
        b.mission = root->AddComponent<StealingWheelsMission>();
        b.mission->missionID = id;
        // Only the parked car is handed over. The list of wheels and the alarm are left to be
        // found beneath it, and the first test checks that four wheels were.
        b.mission->car = b.parked;
        b.mission->endTrigger = b.destination;
        b.mission->startTimerAtStart = false;
        b.mission->missionTime = 60.0f;
        b.mission->titleTextId = "wheels_title";
        b.mission->messageTrunkClosedId = "trunk_closed";
        b.mission->messageTrunkFullId = "trunk_full";
        root->SetActive(true);
        return b;
    }
    // Markers not on their way out.
    static int Targets(const dt::GameObject* o) {
        // Counted rather than just detected, so that two live markers on one object would show up
        // as a failure.
        int n = 0;
        for (const CameraTarget* t : o->GetComponents<CameraTarget>()) n += t->isDestroying() ? 0 : 1;
        return n;
    }
    // How far apart two rotations are, degrees.
    static float Degrees(const dt::Quat& a, const dt::Quat& b) {
        // The angle between two unit quaternions is 2 acos |dot|. The absolute value is needed
        // because q and -q are the same rotation, and the cap at 1 keeps rounding from pushing
        // acos out of its domain. For turns of 90 and -90 degrees about one axis the dot is 0,
        // giving 180.
        return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
    }
};

// With two slots and four wheels, the test meets a closed trunk, a successful load and a full
// trunk in turn, then checks that the finish undoes the load.
TEST_F(WheelsTest, WheelsGoIntoTheOpenTrunkFlatAndPayPerWheelThenGoBackOnTheCar) {
    Car car = MakeCar("Player car", 2);
    Drive(car);
    Built b = MakeJob();
    ASSERT_EQ(b.mission->objects.size(), 4u);
    EXPECT_TRUE(b.parked->activeSelf());
    b.mission->StartMission();
    EXPECT_FALSE(b.mission->IsTimerActive()) << "the timer waits for the first wheel";
    for (TransportableObject* w : b.wheels) EXPECT_EQ(Targets(w->gameObject()), 1);
    EXPECT_EQ(Targets(b.destination), 0);

    // The trunk is closed: a popup, nothing moves, but the alarm sounds and the clock runs.
    b.wheels[0]->Interact();
    EXPECT_EQ(popupMessage->text(), "trunk_closed");
    EXPECT_TRUE(b.wheels[0]->gameObject()->activeSelf());
    EXPECT_EQ(b.mission->CapturedObjects(), 0);
    EXPECT_TRUE(b.alarm->IsOn);
    EXPECT_TRUE(b.mission->IsTimerActive());

    // This runs about 0.3 s of frames with the mission clock already going, which the 60 s limit
    // easily absorbs.
    SetTrunkOpen(car, true);
    dt::GameObject* firstModel = b.wheels[0]->model.get();
    // Noted before the wheel is loaded, to be compared with the model's place after the job ends.
    const dt::Vec3 modelAt = firstModel->transform()->localPosition();
    b.wheels[0]->Interact();
    b.wheels[1]->Interact();
    EXPECT_EQ(b.mission->CapturedObjects(), 2);
    // The slot holds the wheel's model, not the wheel object. The object stays on the car and is
    // hidden, ready to take its model back.
    EXPECT_EQ(car.slots[0]->item.get(), firstModel);
    EXPECT_EQ(car.slots[1]->item.get(), b.wheels[1]->model.get());
    EXPECT_FALSE(b.wheels[0]->gameObject()->activeSelf());
    EXPECT_LT(
        Degrees(firstModel->transform()->localRotation(), dt::QuatFromEuler(dt::Vec3(0.0f, 0.0f, -90.0f))),
        0.1f)
        << "lies flat";
    EXPECT_EQ(Targets(b.destination), 1) << "the way to the drop once a wheel is in";

    // A refused wheel has to stay visible and uncounted, since the pay follows the count.
    b.wheels[2]->Interact();  // both slots taken
    EXPECT_EQ(popupMessage->text(), "trunk_full");
    EXPECT_TRUE(b.wheels[2]->gameObject()->activeSelf());
    EXPECT_EQ(b.mission->CapturedObjects(), 2);

    // Two captured wheels at 500 each; the full count of four plays no part in the pay.
    b.mission->FinishMission(true);
    EXPECT_EQ(account->Money(), 2 * 500);
    EXPECT_EQ(ends, std::vector<std::string>{"wheels ok"});
    EXPECT_TRUE(car.slots[0]->Empty());
    EXPECT_TRUE(car.slots[1]->Empty());
    EXPECT_EQ(firstModel->transform()->parent(), b.wheels[0]->transform()) << "back on its hub";
    EXPECT_LT(glm::length(firstModel->transform()->localPosition() - modelAt), 1e-4f);
    EXPECT_LT(
        Degrees(firstModel->transform()->localRotation(), dt::QuatFromEuler(dt::Vec3(0.0f, 0.0f, 90.0f))),
        0.1f);
    EXPECT_TRUE(b.wheels[0]->gameObject()->activeSelf());
    // Ending the job must also silence the alarm and stop the clock that the first attempt set
    // going.
    EXPECT_FALSE(b.alarm->IsOn);
    EXPECT_FALSE(b.mission->IsTimerActive());
    EXPECT_FALSE(b.parked->activeSelf()) << "the car is gone while the job is locked";
}

// Separates the result from the pay: a success with no wheels is logged as "ok" but is worth
// nothing, and a failure is worth nothing even with a wheel loaded.
TEST_F(WheelsTest, ASuccessWithAnEmptyTrunkPaysNothingAndTimeRunningOutIsAFailure) {
    Car car = MakeCar("Player car", 2);
    Drive(car);
    Built b = MakeJob();
    b.mission->StartMission();
    b.mission->FinishMission(true);
    EXPECT_EQ(account->Money(), 0);

    Built late = MakeJob("wheels_late");
    // Changed before StartMission, so the shorter limit is in force when the timer begins.
    late.mission->missionTime = 3.0f;
    late.mission->StartMission();
    // Opened before the first wheel is touched, so these frames do not count against the 3 s
    // limit.
    SetTrunkOpen(car, true);
    late.wheels[3]->Interact();
    // The timer began with the wheel: at 2 s the job still runs, and at 4 s the limit of 3 s has
    // passed. Testing both sides shows that it is the limit that ends the job.
    Seconds(2.0);
    EXPECT_TRUE(late.mission->Started());
    Seconds(2.0);
    EXPECT_FALSE(late.mission->Started());
    EXPECT_EQ(ends, (std::vector<std::string>{"wheels ok", "wheels_late failed"}));
    EXPECT_EQ(account->Money(), 0) << "a wheel in the trunk pays nothing when time runs out";
    EXPECT_TRUE(car.slots[0]->Empty()) << "taken back";
}

// The trunk must be looked up at the moment of loading. One remembered from the start of the job
// would send the wheel into the first car, whose lid is still open.
TEST_F(WheelsTest, TheTrunkCheckedAndTheTrunkFilledAreBothTheCurrentCars) {
    Car first = MakeCar("First car", 2);
    Car second = MakeCar("Second car", 2);
    SetTrunkOpen(first, true);
    Drive(first);
    Built b = MakeJob();
    b.mission->StartMission();

    Drive(second);  // the player changed cars with the job running; the new trunk is shut
    b.wheels[0]->Interact();
    EXPECT_EQ(popupMessage->text(), "trunk_closed");
    EXPECT_TRUE(first.slots[0]->Empty()) << "not into the open trunk of a car left behind";
    EXPECT_EQ(b.mission->CapturedObjects(), 0);

    SetTrunkOpen(second, true);
    b.wheels[0]->Interact();
    EXPECT_EQ(second.slots[0]->item.get(), b.wheels[0]->model.get());
    EXPECT_TRUE(first.slots[0]->Empty());
    // The mission's stored trunk has to have moved on to the second car as well.
    EXPECT_EQ(b.mission->CarTrunk.get(), second.trunk);
}

// ---- the jewellery store

class JewelleryTest : public RobberyTest {
protected:
    // `jewels` is indexed by display and then by place in the row, in step with `displays`.
    // `bagHome` is the parent the bag must return to.
    struct Built {
        JewelryStoreRobbery* mission;
        Breakable* mainGlass;
        std::vector<BreakableGlassGroup*> displays;
        std::vector<std::vector<TransportableObject*>> jewels;  // per display
        AlarmSystem* alarm;
        dt::GameObject* bag;
        dt::Transform* bagHome;
    };
    // The two parameters choose between a clock that waits for the smash and one that already runs
    // from the start of the mission.
    Built MakeStore(float missionTime, bool timerAtStart) {
        Built b{};
        dt::GameObject* root = dt::GameObject::Create("Jewellery job");
        root->SetActive(false);
        dt::GameObject* store = dt::GameObject::Create("Store", root->transform());
        b.alarm = dt::GameObject::Create("Alarm", store->transform())->AddComponent<AlarmSystem>();
        b.mainGlass = dt::GameObject::Create("Entrance glass", store->transform())->AddComponent<Breakable>();
        for (int d = 0; d < 2; ++d) {
            dt::GameObject* display =
                dt::GameObject::Create("Display " + std::to_string(d), store->transform());
            auto* group = display->AddComponent<TransportableObjectsGroup>();
            std::vector<TransportableObject*> row;
            for (int j = 0; j < 2; ++j) {
                dt::GameObject* o = dt::GameObject::Create("Jewel", display->transform());
                dt::GameObject* model = dt::GameObject::Create("Ring", o->transform());
                dt::GameObject::Create("Thumb", o->transform())->AddComponent<InteractiveButtonThumb>();
                auto* jewel = o->AddComponent<TransportableObject>();
                jewel->model = model;
                jewel->time = 0.1f;
                // The group is filled before the glass is linked to it, so that breaking a display
                // concerns the jewels of that display alone.
                group->objects.emplace_back(jewel);
                row.push_back(jewel);
            }
            b.jewels.push_back(row);
            dt::GameObject* glass = dt::GameObject::Create("Display glass", display->transform());
            auto* breakable = glass->AddComponent<BreakableGlassGroup>();
            breakable->group = group;
            b.displays.push_back(breakable);
        }
        dt::GameObject* home = dt::GameObject::Create("Bag home", root->transform());
        b.bagHome = home->transform();
        // The bag gets a parent of its own so that a test can tell "back home" from "still in the
        // trunk" by the parent.
        b.bag = dt::GameObject::Create("Bag", home->transform());
        b.mission = root->AddComponent<JewelryStoreRobbery>();
        b.mission->missionID = "jewellery";
        b.mission->jewelryStore = store;
        b.mission->mainGlass = b.mainGlass;
        b.mission->bagTransform = b.bag->transform();
        b.mission->helpMessageTextId = "jewellery_help";
        b.mission->missionTime = missionTime;
        b.mission->startTimerAtStart = timerAtStart;
        b.mission->messageTrunkClosedId = "trunk_closed";
        root->SetActive(true);
        return b;
    }
    // Reads the thumb's own active flag, which does not depend on whether its parents are active.
    static bool ThumbShown(TransportableObject* o) { return o->Thumb()->gameObject()->activeSelf(); }
};

// Goes through two levels of glass: the entrance starts the alarm and the clock, and a display
// then frees its own jewels. After the pay it also checks that the store is whole again when
// offered once more.
TEST_F(JewelleryTest, BrokenGlassesShowTheirJewelsAndOneBagInTheTrunkStandsForAllOfThem) {
    Car car = MakeCar("Player car", 3);
    SetTrunkOpen(car, true);
    Drive(car);
    Built b = MakeStore(120.0f, false);
    EXPECT_FALSE(b.mainGlass->enabled()) << "nothing breaks before the start";
    EXPECT_FALSE(b.bag->activeSelf());
    // A hit on the disabled glass must leave it whole, or the robbery could begin before the
    // mission does.
    b.mainGlass->Hit(nullptr, nullptr);
    EXPECT_FALSE(b.mainGlass->IsBroken());

    b.mission->StartMission();
    EXPECT_TRUE(b.mainGlass->enabled());
    for (const auto& row : b.jewels)
        for (TransportableObject* j : row) EXPECT_FALSE(ThumbShown(j));
    EXPECT_FALSE(b.mission->IsTimerActive());

    // One blow has three effects: the alarm goes on, the timer starts and the mission moves to its
    // playing stage.
    b.mainGlass->Hit(nullptr, nullptr);
    EXPECT_TRUE(b.alarm->IsOn);
    EXPECT_TRUE(b.mission->IsTimerActive());
    EXPECT_EQ(b.mission->CurrentStage, Mission::Stage::PLAYING);

    b.displays[0]->Hit(nullptr, nullptr);
    EXPECT_TRUE(ThumbShown(b.jewels[0][0]));
    EXPECT_TRUE(ThumbShown(b.jewels[0][1]));
    EXPECT_FALSE(ThumbShown(b.jewels[1][0])) << "that glass is still whole";

    // The first jewel brings out the bag; the second must be counted without bringing a second one
    // or moving the first.
    b.jewels[0][0]->Interact();
    b.jewels[0][1]->Interact();
    EXPECT_EQ(b.mission->CapturedObjects(), 2);
    EXPECT_TRUE(b.bag->activeSelf());
    // The bag shares slot 0 with the first jewel, whose model is hidden so the two are not seen
    // together.
    EXPECT_EQ(b.bag->transform()->parent(), car.slots[0]->transform()) << "in the first slot";
    EXPECT_LT(glm::length(b.bag->transform()->localPosition()), 1e-5f);
    EXPECT_FALSE(b.jewels[0][0]->model->activeSelf());
    EXPECT_FALSE(b.jewels[0][1]->model->activeSelf());
    // Although unseen, a jewel still takes up a slot, so the trunk's capacity limits the haul:
    // this car has three slots and two are now filled.
    EXPECT_EQ(car.slots[1]->item.get(), b.jewels[0][1]->model.get()) << "laid in unseen";
    EXPECT_FALSE(ThumbShown(b.jewels[0][0]));

    b.mission->FinishMission(true);
    // The pay counts jewels, not bags: two at 500 each.
    EXPECT_EQ(account->Money(), 2 * 500);
    EXPECT_FALSE(b.alarm->IsOn);
    EXPECT_FALSE(b.bag->activeSelf());
    EXPECT_EQ(b.bag->transform()->parent(), b.bagHome);
    EXPECT_TRUE(car.slots[0]->Empty());
    EXPECT_EQ(b.jewels[0][0]->model->transform()->parent(), b.jewels[0][0]->transform());
    EXPECT_FALSE(b.mainGlass->enabled());

    // Offered again after the lock: the glass whole, the rings shown.
    now += 31 * GameTimer::kTicksPerMinute;
    // The lock is measured on the calendar, which frames do not move, so `now` was put forward by
    // 31 minutes. ShowMission is then called to offer the job again.
    b.mission->ShowMission();
    EXPECT_TRUE(b.mission->Available());
    EXPECT_TRUE(b.mainGlass->gameObject()->activeSelf());
    EXPECT_FALSE(b.mainGlass->IsBroken());
    EXPECT_TRUE(b.jewels[0][0]->model->activeSelf());
    // Whole again, but still not breakable until the mission is started.
    EXPECT_FALSE(b.mainGlass->enabled());
}

// Brackets the 30 s mark in two passes: at 29 s the popup is still empty, and at 31 s it shows the
// help unless the entrance was smashed at 5 s.
TEST_F(JewelleryTest, TheHelpComesAfterThirtySecondsOnlyWhileTheEntranceIsWhole) {
    for (bool smash : {false, true}) {
        SCOPED_TRACE(smash ? "smashed at 5 s" : "left whole");
        Reset();
        // Called by hand so that the second pass gets its own scene, with a new popup whose text
        // is empty; `popupMessage` then points at that one.
        SetUp();
        Built b = MakeStore(120.0f, false);
        b.mission->StartMission();
        Seconds(5.0);
        if (smash) b.mainGlass->Hit(nullptr, nullptr);
        Seconds(24.0);
        EXPECT_EQ(popupMessage->text(), "");
        Seconds(2.0);
        EXPECT_EQ(popupMessage->text(), smash ? "" : "jewellery_help");
    }
}

// Smashing the entrance while a timer runs has to replace that timer, not add a second one or
// leave the old countdown going. No car is made, so the smash has to work without one.
TEST_F(JewelleryTest, ATimerRunningFromTheStartStartsAgainAtTheSmashAndRunsOut) {
    Built b = MakeStore(10.0f, true);
    b.mission->StartMission();
    Seconds(3.0);
    // After 3 of the 10 seconds about 7 are left, so a bound of 8 shows that the clock is running.
    EXPECT_LT(b.mission->MissionTimer(), 8.0f);
    std::vector<bool> active;
    // Added after the start, so the timer's first activation is not recorded and the list holds
    // only what the smash causes.
    b.mission->onTimerActiveStateChanged.AddListener([&](bool on) { active.push_back(on); });
    b.mainGlass->Hit(nullptr, nullptr);
    EXPECT_EQ(active, (std::vector<bool>{false, true})) << "stopped through its handle, then started";
    // About 9 s are left one second after a restart; the old countdown would be near 6, so 8.5
    // tells them apart.
    Seconds(1.0);
    EXPECT_TRUE(b.mission->IsTimerActive());
    EXPECT_GT(b.mission->MissionTimer(), 8.5f) << "counting from the full time again";
    Seconds(3.0);
    EXPECT_LT(b.mission->MissionTimer(), 7.0f) << "and it keeps counting";
    // This makes 12 s since the smash, past the 10 s limit, so the restarted timer must have
    // failed the mission by itself.
    Seconds(8.0);
    EXPECT_FALSE(b.mission->Started());
    EXPECT_EQ(ends, std::vector<std::string>{"jewellery failed"});
    EXPECT_EQ(account->Money(), 0);
}

// ---- the alarm

TEST_F(RobberyTest, AnAlarmThatIsOnSoundsAndFlashesAndItsLampIsPaintedOnlyOnChange) {
    dt::GameObject* root = dt::GameObject::Create("Alarm");
    root->SetActive(false);
    // The siren is on a child object, so the alarm has to find its sound source below itself.
    auto* source = dt::GameObject::Create("Siren", root->transform())->AddComponent<dt::AudioSource>();
    auto* alarm = root->AddComponent<AlarmSystem>();
    // The time one phase lasts, so the light changes about five times a second.
    alarm->maxTime = 0.2f;
    dt::GameObject* lamp = dt::GameObject::Create("Lamp", root->transform());
    auto* mesh = lamp->AddComponent<dt::MeshRenderer>();
    mesh->SetMesh(dt::Mesh::Box(dt::Vec3(1.0f)));
    mesh->SetSharedMaterial(std::make_shared<dt::Material>("Standard", "lamp"));
    auto* painter = lamp->AddComponent<AlarmRenderer>();
    // The ends differ only in red, 0.1 against 1.0, so comparing the material's colour is enough
    // to tell the two phases apart.
    painter->emissionGradient =
        dt::Gradient::Between(dt::Vec4(0.1f, 0.0f, 0.0f, 1.0f), dt::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    root->SetActive(true);
    Frames(1);
    EXPECT_FALSE(source->enabled()) << "silent while off";
    EXPECT_FALSE(painter->Refresh()) << "nothing painted while off";

    alarm->IsOn = true;
    Frames(1);
    EXPECT_TRUE(source->enabled());
    EXPECT_TRUE(source->loop);
    ASSERT_TRUE(painter->alarmMaterial);
    // Refresh returns whether it painted. The first call with the alarm on must do so, as no
    // earlier value exists to compare with.
    EXPECT_TRUE(painter->Refresh()) << "the first look always paints";
    const dt::Vec4 first = painter->alarmMaterial->color();
    EXPECT_FALSE(painter->Refresh()) << "the same phase: no paint";
    std::vector<bool> phases;
    // Runs one second frame by frame and records only changes, so `phases` holds one entry per run
    // of equal values, however many frames it lasted.
    for (int i = 0; i < 64; ++i) {
        Frames(1);
        if (phases.empty() || phases.back() != alarm->emit) phases.push_back(alarm->emit);
    }
    EXPECT_GE(phases.size(), 4u) << "about five flips a second";
    // Waits for a value unlike the one last painted, since the loop above may have stopped in
    // either phase. The limit of 64 frames keeps a stuck alarm from hanging the test; the check
    // that follows fails instead.
    const float painted = painter->lastEmissionValue;
    for (int i = 0; i < 64 && alarm->EmissionValue() == painted; ++i) Frames(1);
    EXPECT_TRUE(painter->Refresh()) << "the other phase is painted";
    EXPECT_NE(painter->alarmMaterial->color(), first);

    // Switching off needs one frame to take effect, just as switching on did.
    alarm->IsOn = false;
    Frames(1);
    EXPECT_FALSE(source->enabled());
}

}  // namespace
}  // namespace robbery_test
