/*
 * Checks the menu garage, where an option is unlocked once, by money or by a watched advert, and
 * is free from then on. SetUp builds and opens the garage, so each test starts with a press on a
 * slot and continues with ApplyChanges. For an advert option that call only hands a callback to
 * the test, which keeps it in pending and later answers true or false. Money, unlock flags and the
 * car's count of saves then show what the answer caused.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/service/ServiceFixture.h"

namespace service_test {
namespace {

// The menu garage: a car model under the place, paint bought with money or
// unlocked by an advert, and an advert source the test answers by hand.
class MenuServiceTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        money = MakeMoney(1000);
        dt::GameObject* object = dt::GameObject::Create("Garage");
        // Kept inactive until the paint category, the callbacks and the menu are connected, then
        // activated just before EnterService.
        object->SetActive(false);
        dt::Transform* carPlace = dt::GameObject::Create("Place")->transform();
        car = dt::GameObject::Create("Model", carPlace)->AddComponent<RecordingCar>();
        car->config.chassisColor = true;
        // Option 0 costs nothing, option 1 is bought for 300, and option 2 is unlocked by an
        // advert, so its 500 must never be charged.
        car->config.chassisColors = Priced<ChassisColorConfig>({0, 300, 500});
        car->config.chassisColors[1].lockType = LockType::MONEY;
        car->config.chassisColors[2].lockType = LockType::AD;
        paint = AddCategory(object, "Paint", true);
        garage = object->AddComponent<MenuService>();
        garage->carPlace = carPlace;
        garage->tunedCarOf = [](dt::GameObject& o) -> std::optional<TunedCar> {
            // A model without a RecordingCar gives no tuned car instead of a null one.
            if (auto* c = o.GetComponent<RecordingCar>()) return c->Tuned();
            return std::nullopt;
        };
        // Reads the flag at each call, so a test can make an advert ready while the garage is
        // open.
        garage->adverts.ready = [this] { return advertReady; };
        // Only stores the callback; no reward or refusal happens until the test calls pending.
        garage->adverts.show = [this](std::function<void(bool)> done) { pending = std::move(done); };

        dt::GameObject* menuObject = dt::GameObject::Create("Menu");
        menuObject->SetActive(false);
        menu = menuObject->AddComponent<CarServiceMenuUI>();
        menu->service = garage;
        menu->chassisColor = paint;
        apply = dt::GameObject::Create("Apply", menuObject->transform())->AddComponent<ServiceApplyButton>();
        apply->gameObject()->AddComponent<dt::Button>();
        apply->ad = dt::GameObject::Create("Ad", apply->gameObject()->transform());
        noVideo = dt::GameObject::Create("No video", menuObject->transform())->AddComponent<GUIGroup>();
        noVideo->fade = false;
        noVideo->gameObject()->SetActive(false);
        menu->noVideo = noVideo;
        garage->SetUi(menu);
        slots = AddSlots(paint, 3);
        paint->ui->onUpdateCategory.AddListener([this] { menu->UpdateColorsUI(); });
        object->SetActive(true);
        garage->EnterService();
    }

    PlayerMoney* money = nullptr;
    RecordingCar* car = nullptr;
    // The names paint, menu and apply hide the fixture members that the car service tests use, so
    // here they mean the objects built in SetUp.
    CarServiceCategory* paint = nullptr;
    MenuService* garage = nullptr;
    CarServiceMenuUI* menu = nullptr;
    ServiceApplyButton* apply = nullptr;
    GUIGroup* noVideo = nullptr;
    std::vector<ServiceButton*> slots;
    bool advertReady = false;
    std::function<void(bool)> pending;
};

TEST_F(MenuServiceTest, AnOptionBoughtWithMoneyIsFreeAfterwards) {
    ASSERT_TRUE(garage->IsOpen());
    EXPECT_TRUE(slots[1]->money.Shown());
    slots[1]->button->Press();
    // Compares addresses, so the garage must point at the car's own entry, and the list must not
    // be resized while an option is selected.
    EXPECT_EQ(garage->selectedConfig, &car->config.chassisColors[1]);
    EXPECT_TRUE(apply->Button()->interactable);
    // SetUp assigns only the ad object, so a missing price object is accepted here.
    EXPECT_TRUE(apply->price == nullptr || apply->price->activeSelf());
    garage->ApplyChanges();
    EXPECT_EQ(money->Money(), 700);
    EXPECT_EQ(car->saved.ChassisColor, 1);
    EXPECT_EQ(garage->selectedConfig, nullptr);
    EXPECT_TRUE(slots[1]->free.Shown());
    EXPECT_FALSE(slots[1]->money.Shown());

    // Storing the free option first makes option 1 a real change again. A second charge of 300
    // would leave 400 instead of 700.
    slots[0]->button->Press();
    garage->ApplyChanges();
    slots[1]->button->Press();
    garage->ApplyChanges();
    EXPECT_EQ(money->Money(), 700) << "paid once";
    EXPECT_EQ(car->saved.ChassisColor, 1);
}

TEST_F(MenuServiceTest, WithoutEnoughMoneyOrWithANegativePriceNothingIsBought) {
    money->SetMoney(100);
    slots[1]->button->Press();
    garage->ApplyChanges();
    EXPECT_EQ(car->saves, 0);
    EXPECT_FALSE(car->config.chassisColors[1].Unlocked());

    // Paying this price would raise the balance from 100 to 150, so enough money alone must not
    // permit the purchase.
    car->config.chassisColors[1].price = -50;
    slots[1]->button->Press();
    garage->ApplyChanges();
    EXPECT_EQ(money->Money(), 100) << "a negative price is never paid out";
    EXPECT_FALSE(car->config.chassisColors[1].Unlocked());
}

TEST_F(MenuServiceTest, AnAdvertOptionWaitsForAReadyAdvertAndUnlocksOnlyWhenGranted) {
    slots[2]->button->Press();
    EXPECT_TRUE(apply->ad->activeSelf());
    EXPECT_FALSE(apply->Button()->interactable) << "no advert ready";
    garage->ApplyChanges();
    EXPECT_TRUE(noVideo->gameObject()->activeSelf());
    // An empty callback shows that no advert was requested while none was ready.
    EXPECT_FALSE(pending);

    // The button follows a ready advert within the polling interval.
    advertReady = true;
    // Forty frames are about 0.67 seconds, which has to cover at least one poll.
    dt::Engine::Instance().RunFrames(40, 1.0f / 60.0f);
    EXPECT_TRUE(apply->Button()->interactable);

    garage->ApplyChanges();
    ASSERT_TRUE(pending);
    // Empties pending before the call, so the next check for a callback can only pass on a new
    // request.
    std::exchange(pending, nullptr)(false);
    EXPECT_FALSE(car->config.chassisColors[2].Unlocked()) << "closed early: no reward";
    EXPECT_EQ(car->saves, 0);

    // The option is not pressed again: a refused reward leaves it selected, and another advert can
    // be requested.
    garage->ApplyChanges();
    ASSERT_TRUE(pending);
    std::exchange(pending, nullptr)(true);
    EXPECT_TRUE(car->config.chassisColors[2].Unlocked());
    EXPECT_EQ(car->saved.ChassisColor, 2);
    EXPECT_TRUE(slots[2]->free.Shown());
    EXPECT_EQ(money->Money(), 1000);
}

TEST_F(MenuServiceTest, ARewardArrivingAfterTheGarageIsGoneIsSafe) {
    advertReady = true;
    slots[2]->button->Press();
    garage->ApplyChanges();
    ASSERT_TRUE(pending);
    dt::GameObject::Destroy(garage->gameObject());
    // Runs a frame so that the destruction takes effect before the late answer arrives.
    dt::Engine::Instance().RunFrames(1, 1.0f / 60.0f);
    pending(true);
    // The car stands under a separate place object, so it outlives the garage and its count can
    // still be read.
    EXPECT_EQ(car->saves, 0);
}

TEST_F(MenuServiceTest, ARewardForAnOptionNoLongerSelectedUnlocksWithoutApplying) {
    advertReady = true;
    slots[2]->button->Press();
    garage->ApplyChanges();
    ASSERT_TRUE(pending);
    // Changes the selection while the advert is running, so the reward must go to the option it
    // was requested for and not to the current one.
    slots[0]->button->Press();
    pending(true);
    EXPECT_TRUE(car->config.chassisColors[2].Unlocked());
    EXPECT_EQ(car->saves, 0);
    EXPECT_EQ(car->current.ChassisColor, 0) << "the preview stays";
}

}  // namespace
}  // namespace service_test
