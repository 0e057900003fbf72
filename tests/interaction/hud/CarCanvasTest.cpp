// The driving overlay: numbers, the exit button, the door indicator, the
// indicator toggles and the siren button, in the test game scene.
#include "interaction/hud/CarCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/vehicle/player/CarSceneFixture.h"

using namespace drivetown;

namespace {

using cluster_test::CarOptions;

// Checks the driving overlay in two ways: ShownNumber alone as a plain conversion, and the rest
// through a loaded game scene. The scene tests put the player in the car through Drive, change the
// car by operating its parts or its controller, and read back the texts, toggles and active flags
// of the canvas. Odometer, siren and destroyed-car changes are read after a frame has run, while
// indicator changes and a switch of car are expected at once.
TEST(CarCanvasNumbers, ReadingsAreShownAsClampedWholeNumbers) {
    struct Case {
        float value;
        std::int32_t shown;
    };
    // C++ leaves casting NaN, infinity or an out-of-range float to an integer undefined, so these
    // must be settled before the cast. What remains is cut toward zero, not rounded: -3.9 gives
    // -3, where rounding down would give -4.
    const std::vector<Case> cases = {
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {12345678.0f, 9999999},
        {std::numeric_limits<float>::infinity(), 9999999},
        {-50000000.0f, -999999},
        {12.7f, 12},
        {-3.9f, -3},
        {0.0f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CarCanvas::ShownNumber(c.value), c.shown) << c.value;
}

class CarCanvasTest : public cluster_test::CarSceneTest {
protected:
    // The scene needs a frame before the event, and the overlay another after it, before a test
    // reads it. The return type stays void because ASSERT_TRUE returns without a value.
    void Drive(const CarOptions& options = {}) {
        LoadScene(options);
        Frames(1);
        GlobalEvents::OnPlayerInCarStateChanged(true, CarEnterExit());
        Frames(1);
        ASSERT_TRUE(canvas()->gameObject()->activeSelf());
    }
    CarCanvas* canvas() const { return parts.carCanvas; }
    bool ExitShown() const { return canvas()->carExitButton->gameObject()->activeSelf(); }
    bool DoorIndicatorShown() const { return canvas()->openedDoorIndicator->gameObject()->activeSelf(); }
};

TEST_F(CarCanvasTest, SpeedAndOdometerTexts) {
    Drive();
    EXPECT_EQ(canvas()->speedText->text(), "0");
    EXPECT_EQ(canvas()->odometerText->text(), "000000");
    car->GetComponent<Odometer>()->PassedDistance = 12.7f;
    Frames(1);
    // 12.7 is cut to 12, then padded with zeros to six digits.
    EXPECT_EQ(canvas()->odometerText->text(), "000012");
    EXPECT_EQ(canvas()->odometer.get(), car->GetComponent<Odometer>());
}

TEST_F(CarCanvasTest, ExitButtonOnlyWithTheDriversDoorOpen) {
    Drive();
    EXPECT_FALSE(ExitShown());
    Operate(CarPartType::DOOR_FR);
    Operate(CarPartType::DOOR_RL);
    EXPECT_FALSE(ExitShown()) << "other doors do not let the driver out";
    Operate(CarPartType::DOOR_FL);
    EXPECT_TRUE(ExitShown());
    canvas()->OnExitCarButtonPressed();
    // Leaving must show on both sides: the car's own flag and the controller's view of the player.
    EXPECT_FALSE(CarEnterExit()->isPlayerIn);
    EXPECT_FALSE(parts.controller->IsPlayerInCar());
}

TEST_F(CarCanvasTest, DoorIndicatorForDoorsButNotTrunkOrHood) {
    Drive();
    EXPECT_FALSE(DoorIndicatorShown());
    Operate(CarPartType::TRUNK);
    Operate(CarPartType::HOOD);
    EXPECT_FALSE(DoorIndicatorShown());
    Operate(CarPartType::DOOR_RL);
    EXPECT_TRUE(DoorIndicatorShown());
    // Operate toggles, so the second call closes the door that the first one opened.
    Operate(CarPartType::DOOR_RL);
    EXPECT_FALSE(DoorIndicatorShown());
}

TEST_F(CarCanvasTest, IndicatorTogglesFollowTheCarWithoutActingOnIt) {
    Drive();
    // The toggles are wired to the overlay's operations, as in the scene.
    canvas()->leftToggle->onValueChanged.AddListener([this](bool on) { canvas()->OnLeftBlinkerEnabled(on); });
    canvas()->rightToggle->onValueChanged.AddListener(
        [this](bool on) { canvas()->OnRightBlinkerEnabled(on); });
    canvas()->OnLeftBlinkerEnabled(true);
    EXPECT_TRUE(canvas()->leftToggle->isOn());
    EXPECT_FALSE(canvas()->rightToggle->isOn());
    // Hazard lights clear the left toggle while its listener is attached. Were that change passed
    // on to the car as "left off", the indicator would not stay at All, which the check below
    // would catch.
    canvas()->OnEmergencyEnabled(true);
    EXPECT_FALSE(canvas()->leftToggle->isOn());
    EXPECT_FALSE(canvas()->rightToggle->isOn());
    EXPECT_EQ(Vehicle()->indicator(), dt::IndicatorState::All)
        << "clearing the left toggle kept the hazard lights";
    canvas()->OnRightBlinkerEnabled(true);
    EXPECT_TRUE(canvas()->rightToggle->isOn());
}

TEST_F(CarCanvasTest, ShownOverlayFollowsAnotherCurrentCarAndHidesOnFoot) {
    Drive();
    dt::GameObject* other =
        cluster_test::BuildCar({.name = "Other", .position = dt::Vec3(10.0f, 0.0f, 0.0f)});
    Frames(1);
    PlayerCar::Set(other, true);
    Vehicle()->SetIndicator(dt::IndicatorState::Left);
    EXPECT_FALSE(canvas()->leftToggle->isOn()) << "the old car is no longer followed";
    // No frame runs before the check, so the overlay has to hear of the change directly; a poll
    // once a frame would fail here.
    other->GetComponent<dt::VehicleController>()->SetIndicator(dt::IndicatorState::Right);
    EXPECT_TRUE(canvas()->rightToggle->isOn());
    PlayerCar::Set(other, false);
    EXPECT_FALSE(canvas()->gameObject()->activeSelf());
    EXPECT_TRUE(parts.fpsCanvas->gameObject()->activeSelf());
}

TEST_F(CarCanvasTest, LightsToggleShowsTheCarsBeamsWhenShown) {
    // Drive is not used because the beam has to be on before the overlay is shown: the toggle must
    // take its state at that moment.
    LoadScene(CarOptions{});
    Frames(1);
    Vehicle()->highBeam = true;
    GlobalEvents::OnPlayerInCarStateChanged(true, CarEnterExit());
    EXPECT_TRUE(canvas()->lightsToggle->isOn());
}

TEST_F(CarCanvasTest, SirenButtonAppearsWithTheSirenObject) {
    Drive(CarOptions{.siren = true});
    // The option only fits the car with a siren; the button waits for LendSiren and a frame.
    EXPECT_FALSE(canvas()->sirenButton->gameObject()->activeSelf());
    ASSERT_TRUE(parts.controller->LendSiren());
    Frames(1);
    EXPECT_TRUE(canvas()->isSirenActive);
    EXPECT_TRUE(canvas()->sirenButton->gameObject()->activeSelf());
    canvas()->OnSirenEnabled(true);
    EXPECT_TRUE(parts.controller->CurrentCar().siren->Active());
}

TEST_F(CarCanvasTest, DestroyedCarLeavesTheOverlayQuiet) {
    Drive();
    car->GetComponent<Odometer>()->PassedDistance = 5.0f;
    Frames(1);
    ASSERT_EQ(canvas()->odometerText->text(), "000005");
    dt::GameObject::Destroy(car);
    Frames(2);
    EXPECT_EQ(canvas()->odometerText->text(), "000000");
    EXPECT_FALSE(ExitShown());
    EXPECT_EQ(canvas()->speedText->text(), "0");
    // With the car gone, the button operations and a hide and show of the canvas must all get by
    // without one.
    canvas()->OnExitCarButtonPressed();
    canvas()->OnLightsEnabled(true);
    canvas()->gameObject()->SetActive(false);
    canvas()->gameObject()->SetActive(true);
    Frames(1);
    EXPECT_EQ(canvas()->shownOdometer, 0);
}

}  // namespace
