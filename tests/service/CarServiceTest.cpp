/*
 * Checks the car service from entry to exit: what it holds and restores, how a previewed choice
 * becomes a paid and stored one, and how repairs and upgrade tiers gate the menu. The tests build
 * money, car and garage through the fixture, open the service, then act through the menu,
 * categories or buttons. A choice changes the car's current settings at once, while its saved
 * settings change only in a successful ApplyChanges. Effects of entering, selecting and pressing
 * are read directly, but the apply button and the camera need a frame first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/prefs/HashedKey.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "service/TierProgress.h"
#include "tests/service/ServiceFixture.h"

namespace service_test {
namespace {

using CarServiceTest = ServiceTest;

TEST(RepairCostTest, GrowsWithTheDamageUpToTheFullCost) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        float damage;
        std::int32_t maxCost;
        std::int32_t cost;
    };
    // Damage is limited to the range 0 to 1, so 4.2 costs the full 1000 and -0.2 costs nothing.
    // NaN counts as full damage, and a negative maximum gives 0. In between the cost is
    // proportional: 0.3333 of 1000 is 333.3, reported as 333. The last row needs care because a
    // float cannot hold the largest int32 exactly; it rounds up to 2147483648, which no longer
    // fits the result type.
    const Case cases[] = {
        {0.0f, 1000, 0},    {0.5f, 1000, 500}, {0.3333f, 1000, 333},        {1.0f, 1000, 1000},
        {4.2f, 1000, 1000}, {-0.2f, 1000, 0},  {std::nanf(""), 1000, 1000}, {0.5f, -100, 0},
        {1.0f, kMax, kMax},
    };
    for (const Case& c : cases) {
        // Names the failing row, since all cases share one expectation.
        SCOPED_TRACE(testing::Message() << c.damage << " of " << c.maxCost);
        EXPECT_EQ(CarService::RepairCost(c.damage, c.maxCost), c.cost);
    }
}

TEST_F(CarServiceTest, EnteringPlacesTheCarHoldsTheSunAndClosesTheDoorLeavingPutsItAllBack) {
    MakeMoney(0);
    RecordingCar* car = MakeCar();
    auto* driverDoor =
        dt::GameObject::Create("Driver door", car->transform())->AddComponent<InteractiveCarPart>();
    // With a time of zero, two frames are enough for the door to report that it is opened.
    driverDoor->time = 0.0f;
    MakeGarage();
    Frames(2);
    ASSERT_TRUE(door->IsOpened()) << "the garage stands open";
    // The door has to be open beforehand, otherwise the closed state after entry would prove
    // nothing.
    driverDoor->Interact();
    Frames(2);
    ASSERT_TRUE(driverDoor->IsOpened());

    service->EnterService();
    // No frame runs between entering and these checks, so the whole entry has to take effect
    // within EnterService itself.
    EXPECT_TRUE(service->IsOpen());
    EXPECT_EQ(service->PassBehaviour(), car);
    EXPECT_EQ(car->transform()->position(), place->position());
    EXPECT_FALSE(door->IsOpened());
    EXPECT_FALSE(driverDoor->IsOpened()) << "closed as the player would";
    EXPECT_EQ(sun, (std::vector<bool>{true}));
    EXPECT_FALSE(walker->activeSelf());
    EXPECT_EQ(service->activeCategory.get(), paint) << "no repair due: the default category";
    EXPECT_TRUE(menu->gameObject()->activeSelf());

    service->ExitService();
    Frames(2);
    EXPECT_FALSE(service->IsOpen());
    EXPECT_EQ(service->PassBehaviour(), nullptr);
    EXPECT_TRUE(door->IsOpened());
    // The vector keeps the calls in order, so this also proves that the sun was held once and
    // released once.
    EXPECT_EQ(sun, (std::vector<bool>{true, false}));
    EXPECT_TRUE(walker->activeSelf());
    EXPECT_FALSE(menu->gameObject()->activeSelf());
}

// Leaving must restore the state the walking player had on entry, not simply switch it on.
// Otherwise a second, walking player would appear beside the one in the car.
TEST_F(CarServiceTest, AWalkingPlayerHiddenBeforeTheServiceStaysHiddenAfterIt) {
    MakeCar();
    MakeGarage();
    walker->SetActive(false);
    service->EnterService();
    service->ExitService();
    EXPECT_FALSE(walker->activeSelf()) << "the player sits in the car";
}

TEST_F(CarServiceTest, OnlyTheLastChoicePaysAndIsStored) {
    PlayerMoney* money = MakeMoney(1000);
    RecordingCar* car = MakeCar();
    MakeGarage();
    service->EnterService();
    // The undefined cost means that nothing is chosen, which differs from a cost of 0 for a free
    // option.
    EXPECT_EQ(service->ApplyCost(), CarService::APPLY_COST_UNDEFINED);

    menu->SetChassisColor(0);
    EXPECT_EQ(service->ApplyCost(), 300);
    EXPECT_EQ(car->current.ChassisColor, 0);
    menu->SetChassisColor(1);
    // The new choice replaces the old cost instead of adding to it. Paying 200 leaves 800; a sum
    // of both choices would leave 500.
    EXPECT_EQ(service->ApplyCost(), 200);
    service->ApplyChanges();
    EXPECT_EQ(money->Money(), 800);
    EXPECT_EQ(car->saved.ChassisColor, 1);
    // Applying clears the cost, so a repeated apply has nothing left to charge.
    EXPECT_EQ(service->ApplyCost(), CarService::APPLY_COST_UNDEFINED);
}

TEST_F(CarServiceTest, WithoutEnoughMoneyNothingIsStoredAndThePreviewGoesWhenTheCategoryIsLeft) {
    PlayerMoney* money = MakeMoney(250);
    RecordingCar* car = MakeCar();
    // Saved and current start equal at a wheel other than 0, so that the later preview of wheel 0
    // is a visible change to revert.
    car->saved.Wheel = 1;
    car->current.Wheel = 1;
    MakeGarage();
    service->EnterService();
    int applied = 0;
    service->onChangesApplied.AddListener([&applied] { ++applied; });

    // This colour costs 300 against a balance of 250, so the apply has to fail before it stores or
    // announces anything.
    menu->SetChassisColor(0);
    service->ApplyChanges();
    EXPECT_EQ(money->Money(), 250);
    EXPECT_EQ(car->saves, 0);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(car->current.ChassisColor, 0) << "the edit stays shown";

    menu->SetWheel(0);
    // Selecting another category leaves paint, which copies back both the unpaid colour and the
    // wheel.
    engine->Select();
    EXPECT_EQ(car->current, car->saved) << "leaving the category reverts the previews";
    EXPECT_EQ(car->current.Wheel, 1);
}

TEST_F(CarServiceTest, ApplyRefusesANegativeCostInsideTheOperation) {
    PlayerMoney* money = MakeMoney(1000);
    RecordingCar* car = MakeCar();
    // Subtracting this price would raise the balance from 1000 to 1500, so the sign has to be
    // checked before paying.
    car->config.chassisColors[2].price = -500;
    MakeGarage();
    service->EnterService();
    int applied = 0;
    service->onChangesApplied.AddListener([&applied] { ++applied; });

    // Nothing chosen: nothing to pay for, and nothing is stored for free.
    car->SetChassisColor(1);
    service->ApplyChanges();
    // A negative price in the catalogue is refused, not paid out or stored.
    menu->SetChassisColor(2);
    // The cost is reported as it stands in the catalogue; the refusal happens in ApplyChanges.
    EXPECT_EQ(service->ApplyCost(), -500);
    service->ApplyChanges();
    EXPECT_EQ(car->saves, 0);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(money->Money(), 1000);
}

TEST_F(CarServiceTest, ADamagedCarIsRepairedFirstAtACostThatGrowsWithTheDamage) {
    PlayerMoney* money = MakeMoney(700);
    MakeCar();
    // The damage has to exist before entry, because entering picks the first category: repair when
    // one is due, paint otherwise.
    controller->AddDamage(0.5f);
    MakeGarage();
    service->EnterService();
    EXPECT_TRUE(service->CarNeedsRepair());
    EXPECT_EQ(service->activeCategory.get(), repair);
    EXPECT_EQ(service->ApplyCost(), 500);
    EXPECT_TRUE(repair->ui->button->gameObject()->activeSelf());
    EXPECT_FALSE(paint->ui->button->interactable) << "other categories wait for the repair";
    // The apply button refreshes its state in the frame loop, unlike the category buttons checked
    // above.
    Frames(1);
    EXPECT_FALSE(apply->Button()->interactable) << "the repair button pays the repair";
    // The balance of 700 would cover the 500, so the refusal comes from the repair category and
    // not from a lack of money.
    service->ApplyChanges();
    EXPECT_EQ(money->Money(), 700) << "an apply takes no repair price";
    EXPECT_EQ(controller->damage(), 0.5f);

    // A paid repair takes 500 from 700, clears the damage and moves on to the default category,
    // which also releases the other category buttons.
    service->OnCarRepairPressed();
    EXPECT_EQ(money->Money(), 200);
    EXPECT_EQ(controller->damage(), 0.0f);
    EXPECT_FALSE(service->CarNeedsRepair());
    EXPECT_EQ(service->activeCategory.get(), paint);
    EXPECT_TRUE(paint->ui->button->interactable);
    EXPECT_FALSE(repair->ui->button->gameObject()->activeSelf());
}

TEST_F(CarServiceTest, RepairRefusesWhenNothingIsDueOrTheCostIsUnknownOrUnpaid) {
    PlayerMoney* money = MakeMoney(300);
    MakeCar();
    controller->AddDamage(0.5f);
    MakeGarage();
    service->EnterService();

    // Out of the repair category the cost is unknown: no free repair.
    paint->Select();
    ASSERT_EQ(service->ApplyCost(), CarService::APPLY_COST_UNDEFINED);
    service->OnCarRepairPressed();
    EXPECT_EQ(controller->damage(), 0.5f);
    EXPECT_TRUE(service->CarNeedsRepair());

    // Returning to the repair category makes the cost known again, so this attempt fails on the
    // balance alone.
    repair->Select();
    service->OnCarRepairPressed();
    EXPECT_EQ(controller->damage(), 0.5f) << "500 cannot be paid with 300";
    EXPECT_EQ(money->Money(), 300);
}

TEST_F(CarServiceTest, AnUndamagedCarNeedsNoRepair) {
    MakeMoney(0);
    MakeCar();
    MakeGarage();
    service->EnterService();
    EXPECT_FALSE(service->CarNeedsRepair());
    EXPECT_FALSE(repair->ui->button->gameObject()->activeSelf());
}

TEST_F(CarServiceTest, ATierOpensOnlyByBuyingTheOneBeforeIt) {
    PlayerMoney* money = MakeMoney(10000);
    RecordingCar* car = MakeCar();
    MakeGarage();
    const std::vector<ServiceButton*> slots = AddSlots(engine, 4);
    service->EnterService();
    engine->Select();
    // OpenTier gives the highest tier that can be chosen. It starts at 1, so tiers 0 and 1 are
    // available and 2 and 3 are locked.
    ASSERT_EQ(tier_progress::OpenTier("sedan", TierKind::Engine), 1);
    EXPECT_TRUE(slots[1]->button->interactable);
    EXPECT_FALSE(slots[2]->button->interactable);
    EXPECT_FALSE(slots[3]->button->interactable);
    // A locked tier stays in the list but is drawn with a different alpha.
    EXPECT_FLOAT_EQ(slots[2]->image->color.a, ServiceMenu::LOCKED_TIER_ALPHA);

    // Previewing tier 1 and then buying tier 0 opens nothing.
    slots[1]->button->Press();
    // The last press decides what is bought, so the earlier preview of tier 1 must not count as
    // progress.
    slots[0]->button->Press();
    service->ApplyChanges();
    EXPECT_EQ(car->saved.EngineTear, 0);
    EXPECT_EQ(tier_progress::OpenTier("sedan", TierKind::Engine), 1);

    // Previewing tier 1 and then buying a paint opens nothing either.
    slots[1]->button->Press();
    paint->Select();
    menu->SetChassisColor(2);
    service->ApplyChanges();
    EXPECT_EQ(tier_progress::OpenTier("sedan", TierKind::Engine), 1);

    // Buying tier 1 opens tier 2; a second touch of the same tier adds nothing.
    engine->Select();
    slots[1]->button->Press();
    slots[1]->button->Press();
    service->ApplyChanges();
    EXPECT_EQ(car->saved.EngineTear, 1);
    // The 400 is the total charged over every apply in this test, so pressing tier 1 twice did not
    // charge it twice.
    EXPECT_EQ(money->Money(), 10000 - 400);
    EXPECT_EQ(tier_progress::OpenTier("sedan", TierKind::Engine), 2);
    // The progress is also written to the preferences, under a hashed key made from the car and
    // tier names.
    EXPECT_EQ(dt::Prefs::GetInt(HashedKey("sedan_engine_tear")), 2);
    EXPECT_TRUE(slots[2]->button->interactable);
    EXPECT_FALSE(slots[3]->button->interactable);
}

TEST_F(CarServiceTest, OptionButtonsShowTheListWithPricesAndTheirPreviewedAndOwnedMarks) {
    MakeMoney(0);
    RecordingCar* car = MakeCar();
    car->config.wheelColors[1].price = 0;
    car->saved.WheelColor = 2;
    car->current.WheelColor = 2;
    MakeGarage();
    // More slots than colours: the three options fill the first slots and the other five must be
    // hidden.
    const std::vector<ServiceButton*> slots = AddSlots(wheelColors, 8);
    service->EnterService();
    wheelColors->Select();
    int shown = 0;
    for (ServiceButton* s : slots) shown += s->gameObject()->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(slots[0]->money.text->text(), "10");
    EXPECT_TRUE(slots[0]->money.Shown());
    EXPECT_FALSE(slots[0]->free.Shown());
    EXPECT_TRUE(slots[1]->free.Shown());
    EXPECT_FALSE(slots[1]->money.Shown());
    EXPECT_EQ(slots[2]->button->colors.normal, menu->currentButttonColor)
        << "previewed and owned: previewed wins";

    // Moving the preview to slot 0 separates the two marks: slot 2 keeps only the owned colour,
    // and slot 1, neither previewed nor owned, has the default one.
    slots[0]->button->Press();
    EXPECT_EQ(slots[0]->button->colors.normal, menu->currentButttonColor);
    EXPECT_EQ(slots[2]->button->colors.normal, menu->selectedButtonColor);
    EXPECT_EQ(slots[1]->button->colors.normal, menu->defaultButtonColor);
}

TEST_F(CarServiceTest, TheApplyButtonFollowsTheCost) {
    // With no money the button still becomes pressable for a 300 option below. It follows the
    // chosen cost and not the balance, which ApplyChanges checks.
    MakeMoney(0);
    MakeCar();
    MakeGarage();
    const std::vector<ServiceButton*> slots = AddSlots(paint, 3);
    service->EnterService();
    Frames(1);
    dt::Button* button = apply->Button();
    EXPECT_FALSE(button->interactable) << "nothing chosen";
    EXPECT_FALSE(apply->price->activeSelf());

    slots[2]->button->Press();
    Frames(1);
    EXPECT_TRUE(button->interactable) << "a free option";
    EXPECT_FALSE(apply->price->activeSelf());

    slots[0]->button->Press();
    Frames(1);
    EXPECT_TRUE(button->interactable);
    EXPECT_TRUE(apply->price->activeSelf());
    EXPECT_EQ(apply->text->text(), "300");
}

TEST_F(CarServiceTest, TheCameraEasesTowardTheCategoryPoseOnlyWhileOpenAndNotOrbiting) {
    MakeMoney(0);
    MakeCar();
    MakeGarage();
    dt::Transform* camera = dt::GameObject::Create("Camera")->transform();
    service->camTransform = camera;
    paint->cameraPos.position = dt::Vec3(0.0f, 0.0f, 60.0f);
    engine->cameraPos.position = dt::Vec3(0.0f, 60.0f, 0.0f);
    // A category that uses rotation leaves the camera to the orbit control, so its camera position
    // must have no effect here.
    engine->useRotation = true;

    camera->SetPosition(dt::Vec3(0.0f));
    Frames(1);
    EXPECT_EQ(camera->position(), dt::Vec3(0.0f)) << "closed";

    service->EnterService();
    // Resets the start point after entry, so the next frame is measured from zero: a sixth of 60
    // is 10.
    camera->SetPosition(dt::Vec3(0.0f));
    Frames(1);
    // A sixtieth of a second moves a sixth of the way.
    EXPECT_NEAR(camera->position().z, 10.0f, 1e-3f);

    engine->Select();
    const dt::Vec3 before = camera->position();
    // Easing toward the engine pose would raise y during these frames, so an unchanged position
    // shows that it is off.
    Frames(3);
    EXPECT_EQ(camera->position(), before) << "the orbit camera has it";
}

TEST_F(CarServiceTest, ACategoryChosenWhileTheServiceIsClosedChangesNothing) {
    MakeMoney(0);
    RecordingCar* car = MakeCar();
    MakeGarage();
    service->EnterService();
    service->ExitService();
    // Set directly on the car and never saved, so a revert to the saved settings would show up as
    // a changed colour.
    car->current.ChassisColor = 2;
    engine->Select();
    EXPECT_EQ(service->activeCategory.get(), nullptr);
    EXPECT_EQ(car->current.ChassisColor, 2) << "not reverted";
}

}  // namespace
}  // namespace service_test
