// The fuel gauge: level reports, the empty-tank pulse, the refill button and
// the gauge's colour.
#include <gtest/gtest.h>

#include <vector>

#include "ads/AdsData.h"
#include "ads/AdsDelayHost.h"
#include "ads/AdsManager.h"
#include "core/events/GlobalEvents.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "tests/ads/FakeLiteManager.h"
#include "tests/vehicle/fuel/FuelFixture.h"
#include "vehicle/fuel/GasolineUI.h"

using namespace drivetown;

namespace fuel_test {
namespace {

// A parked car with a tank, and a panel holding the gauge, its warning icon, the refill button and
// a fill image. Tests change the tank, run frames and read what the gauge did.
class GasolineUITest : public FuelTest {
protected:
    void SetUp() override {
        FuelTest::SetUp();
        // The global events outlive a test, so they are cleared on both sides: a subscription made
        // in one test must not answer in the next.
        GlobalEvents::ResetForTests();
        dt::GameObject* car = Car();
        // No road is built here, so an enabled body would have nothing to stand on.
        car->GetComponent<dt::Rigidbody>()->SetEnabled(false);           // stays put
        car->GetComponent<dt::VehicleController>()->canControl = false;  // parked: nothing burns
        // Enabling the tank reads the level stored under its carId, so the id has to be in place
        // before the car is active again.
        car->SetActive(false);
        tank = car->AddComponent<Gasoline>();
        tank->carId = "hatch";
        car->SetActive(true);

        dt::GameObject* panel = dt::CreateUiObject("Fuel", nullptr);
        icon = dt::CreateUiObject("Warning", panel->transform())->GetComponent<dt::RectTransform>();
        // A resting scale other than 1 shows that the pulse multiplies the icon's own scale
        // instead of replacing it.
        icon->SetLocalScale(dt::Vec3(2.0f));
        dt::GameObject* offer = dt::CreateUiObject("Refill Offer", panel->transform());
        button = dt::CreateUiObject("AcceptButton", offer->transform())->AddComponent<dt::Button>();
        offer->SetActive(false);
        dt::GameObject* fill = dt::CreateUiObject("Fill", panel->transform());
        image = fill->AddComponent<dt::Image>();

        // The icon is scene data, set before the gauge is created (which takes its scale).
        panel->SetActive(false);
        gauge = panel->AddComponent<GasolineUI>();
        gauge->indicator = icon;
        panel->SetActive(true);
        gauge->gasoline = tank;
        // Added before any frame runs, so the report of the first frame is recorded too.
        gauge->onGasolineChanged.AddListener([this](float level) { reports.push_back(level); });
        // Nothing assigns the gauge to this component; a test below expects it to have found the
        // one on the parent panel.
        colour = fill->AddComponent<GasolineImageFillGradient>();
        colour->gradient = dt::Gradient::Between(kRed, kGreen);
    }
    void TearDown() override {
        GlobalEvents::ResetForTests();
        FuelTest::TearDown();
    }

    static constexpr dt::Vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr dt::Vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
    Gasoline* tank = nullptr;
    dt::RectTransform* icon = nullptr;
    dt::Button* button = nullptr;
    dt::Image* image = nullptr;
    GasolineUI* gauge = nullptr;
    GasolineImageFillGradient* colour = nullptr;
    std::vector<float> reports;
};

TEST_F(GasolineUITest, ReportsTheLevelWhenItChangesByAThousandth) {
    tank->gasoline = 0.5f;
    Frames(1, kFrame);
    EXPECT_EQ(reports, std::vector<float>{0.5f}) << "the first frame always reports";
    // 0.0004 away from the reported 0.5, so no report; 0.502 is 0.002 away and gives one.
    tank->gasoline = 0.5004f;
    Frames(1, kFrame);
    EXPECT_EQ(reports.size(), 1u) << "less than a thousandth";
    tank->gasoline = 0.502f;
    Frames(1, kFrame);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FLOAT_EQ(reports.back(), 0.502f);

    tank->SetEnabled(false);
    Frames(1, kFrame);
    EXPECT_FLOAT_EQ(reports.back(), 1.0f) << "a disabled tank shows full";

    tank->SetEnabled(true);
    // Enabling the tank reads its stored level back, so the level is set after it and not before.
    tank->gasoline = 0.502f;
    Frames(1, kFrame);
    // The level stays the same from here on, so one more report can come only from enabling the
    // gauge again.
    const std::size_t before = reports.size();
    gauge->SetEnabled(false);
    gauge->SetEnabled(true);
    Frames(1, kFrame);
    EXPECT_EQ(reports.size(), before + 1) << "enabling the gauge reports again";
}

TEST_F(GasolineUITest, TheWarningIconPulsesOnlyWhileTheTankIsEmpty) {
    // The peak is the resting scale times this: 2.0 * 1.5 = 3.0.
    gauge->maxScale = 1.5f;
    tank->gasoline = 0.6f;
    Frames(10, kFrame);
    EXPECT_FLOAT_EQ(icon->localScale().x, 2.0f);

    tank->gasoline = 0.0f;
    float largest = 0.0f;
    // 150 frames of 0.02 s are 3 s. The bounds hold on every frame, and the largest scale shows
    // that the pulse really came near its peak.
    for (int i = 0; i < 150; ++i) {
        Frames(1, kFrame);
        largest = std::max(largest, icon->localScale().x);
        EXPECT_GE(icon->localScale().x, 2.0f - 1e-5f);
        EXPECT_LE(icon->localScale().x, 3.0f + 1e-5f);
    }
    EXPECT_GT(largest, 2.9f);
    tank->gasoline = 0.5f;
    Frames(1, kFrame);
    EXPECT_FLOAT_EQ(icon->localScale().x, 2.0f);
}

TEST_F(GasolineUITest, WithoutAnAdvertTheRefillButtonIsOffAndTheClickDoesNothing) {
    EXPECT_EQ(gauge->rewardButton.get(), button) << "found among inactive children by its name";
    tank->gasoline = 0.2f;
    Frames(1, kFrame);
    EXPECT_FALSE(button->interactable);
    gauge->OnRefuelButtonClick();
    EXPECT_FLOAT_EQ(tank->gasoline, 0.2f);
}

TEST_F(GasolineUITest, TheAdvertRewardFillsTheTankAndIsReported) {
    int rewards = 0;
    GlobalEvents::onWatchedRefuelReward.Subscribe(
        GlobalEvents::GlobalDelegate<>::Callable(&rewards, [&] { ++rewards; }));
    tank->gasoline = 0.3f;
    // Calls the reward step directly, without the ad manager.
    gauge->RefuelByAdReward();
    EXPECT_FLOAT_EQ(tank->gasoline, 1.0f);
    EXPECT_EQ(rewards, 1);
}

// The refill through the ad manager: the button is on while a rewarded
// advert is ready; a watched one fills and stores the tank, a skipped one
// gives nothing.
TEST_F(GasolineUITest, AWatchedRewardedAdvertRefillsTheTankAndASkippedOneDoesNot) {
    auto sdk = drivetown::test::StartManagerOnFakeLite();
    const AdsSettings& settings = LoadedAdsSettings();
    Frames(80, kFrame);  // started, and the first loads asked for
    // load and show are weak references, so each is checked before lock() is dereferenced.
    ASSERT_FALSE(sdk->load.expired());

    for (const auto state : {dt::LiteCompletionState::Skipped, dt::LiteCompletionState::Completed}) {
        // Both passes start from 0.3, so a full tank can only come from the pass that has just
        // run.
        tank->gasoline = 0.3f;
        drivetown::test::FromSdkThread([&] { sdk->load.lock()->OnAdLoaded(settings.liteRewardedId); });
        Frames(40, kFrame);
        ASSERT_TRUE(button->interactable);
        gauge->OnRefuelButtonClick();
        // No frame runs between the click and this check: the button goes off within the click
        // itself.
        EXPECT_FALSE(button->interactable);
        ASSERT_FALSE(sdk->show.expired());
        drivetown::test::FromSdkThread(
            [&] { sdk->show.lock()->OnShowComplete(settings.liteRewardedId, state); });
        Frames(1, kFrame);
        EXPECT_FLOAT_EQ(tank->gasoline, state == dt::LiteCompletionState::Completed ? 1.0f : 0.3f);
    }
    EXPECT_EQ(sdk->shows.size(), 2u);
    // Reads the stored level, not the tank. The tank was not disabled on the way, so the refill
    // itself must have saved it.
    EXPECT_FLOAT_EQ(Gasoline::LoadLevel("hatch"), 1.0f);
}

TEST_F(GasolineUITest, TheGaugeGreysOutWhileItsTankIsDisabled) {
    EXPECT_EQ(colour->ui.get(), gauge);
    // A full fill takes the green end of the gradient. The fill is not touched again, so the last
    // check fails if the colour is worked out only when the fill changes.
    image->SetFillAmount(1.0f);
    Frames(1, kFrame);
    EXPECT_EQ(image->color, kGreen);
    tank->SetEnabled(false);
    Frames(1, kFrame);
    EXPECT_EQ(image->color, colour->disabledColor);
    tank->SetEnabled(true);
    Frames(1, kFrame);
    EXPECT_EQ(image->color, kGreen) << "the colour comes back even at the same fill";
}

}  // namespace
}  // namespace fuel_test
