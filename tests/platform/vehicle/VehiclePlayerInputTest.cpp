/*
 * Feeds keys, touches and game controller events into the input system and checks what reaches the
 * car through the player input component. An event is injected first and takes effect in the step
 * that follows, so each test alternates the two. Input, vehicle settings and the interface are
 * process-wide, and the fixture resets them around every test. On-screen controls exist once a
 * canvas has been handed over, and the controller type decides whether they show.
 */
#include "platform/vehicle/VehiclePlayerInput.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "platform/vehicle/VehicleSettings.h"
#include "tests/platform/vehicle/VehicleFixture.h"

namespace dt {
namespace {

// The same height sets the screen size and flips touch positions, so the two cannot drift apart.
constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;

class PlayerInputTest : public test::VehicleTest {
protected:
    // The base fixture comes first because the road and car need its fresh world. The shared state
    // is reset before the car exists, so the component never sees settings or held keys from an
    // earlier test.
    void SetUp() override {
        VehicleTest::SetUp();
        Input::ResetForTests();
        VehicleSettings::ResetForTests();
        UiSystem::Instance().ResetForTests();
        UiSystem::Instance().SetScreenSize({kScreenWidth, kScreenHeight});
        FlatRoad();
        car = Car(Vec3(0.0f, 0.6f, 0.0f));
        input = car->gameObject()->AddComponent<VehiclePlayerInput>();
    }
    // The world goes first and the shared state after it, so nothing a test changed, such as the
    // keyboard being absent, leaks into the next one.
    void TearDown() override {
        VehicleTest::TearDown();
        Input::ResetForTests();
        VehicleSettings::ResetForTests();
        UiSystem::Instance().ResetForTests();
    }
    // Each runs one frame of one physics step.
    void Press(Key key) {
        Input::InjectKeyDown(key);
        Steps(1);
    }
    void Release(Key key) {
        Input::InjectKeyUp(key);
        Steps(1);
    }
    // Down and up get a step each, so the press is seen in a frame of its own before the release
    // arrives.
    void Tap(Key key) {
        Press(key);
        Release(key);
    }
    // Touches in screen points (bottom-left origin), as the interface reads them.
    static Vec2 Pixels(const Vec2& p) { return {p.x, kScreenHeight - p.y}; }
    // The finger number ties a touch's down, move and up together; a second number lets a test
    // hold two controls at once.
    void TouchDown(const Vec2& p, int finger = 1) {
        Input::InjectTouchDown(finger, Pixels(p));
        Steps(1);
    }
    void TouchMove(const Vec2& p, int finger = 1) {
        Input::InjectTouchMove(finger, Pixels(p));
        Steps(1);
    }
    void TouchUp(const Vec2& p, int finger = 1) {
        Input::InjectTouchUp(finger, Pixels(p));
        Steps(1);
    }
    static Vec2 CenterOf(Component* c) {
        return c->gameObject()->GetComponent<RectTransform>()->screenRect().center();
    }
    // Picks the mobile type, hands over a new canvas and runs a step, after which callers can ask
    // for the controls' positions. A second call makes another canvas, so positions taken from the
    // first must be looked up again.
    Canvas* MobileControls() {
        VehicleSettings::Instance().controllerType = VehicleControllerType::Mobile;
        auto* canvas = GameObject::Create("canvas")->AddComponent<Canvas>();
        input->SetCanvas(canvas);
        Steps(1);
        return canvas;
    }

    VehicleController* car = nullptr;
    VehiclePlayerInput* input = nullptr;
};

TEST_F(PlayerInputTest, KeysDriveTheCarAndTheSteeringSwingsToFullLock) {
    Press(Key::W);
    EXPECT_EQ(car->input().gas, 1.0f);
    Release(Key::W);
    EXPECT_EQ(car->input().gas, 0.0f);
    Press(Key::Down);  // the arrows work as well as the bound keys
    EXPECT_EQ(car->input().brake, 1.0f);
    Release(Key::Down);

    // Injected directly, because Press would run a step of its own and the ramp below counts
    // exactly five.
    Input::InjectKeyDown(Key::A);
    Steps(5);
    // Steering moves at a fixed rate per second, negative to the left, and stops at exactly -1
    // once a full second has passed.
    EXPECT_NEAR(car->input().steer, -SecondsIn(5) * input->keySteerSpeed, 1e-4f);
    Steps(StepsFor(1.0f));
    EXPECT_EQ(car->input().steer, -1.0f);
    Input::InjectKeyUp(Key::A);
    Steps(StepsFor(1.0f));
    EXPECT_EQ(car->input().steer, 0.0f);

    Press(Key::Space);
    EXPECT_EQ(car->input().handbrake, 1.0f);
    // No keyboard (a phone): keys are not read.
    VehicleSettings::Instance().keyboardPresent = false;
    // Space is still down from before, so the handbrake reading 0 shows that held keys are dropped
    // too, not just new presses.
    Press(Key::W);
    EXPECT_EQ(car->input().gas, 0.0f);
    EXPECT_EQ(car->input().handbrake, 0.0f);
}

// The wheels feel a key or an on-screen pedal in the first physics step after
// it went down: the player's input is read before the car steps, and pointer
// events reach the pedals at the frame's start.
TEST_F(PlayerInputTest, AKeyOrPedalPressedBeforeAStepActsInThatStep) {
    MobileControls();
    Steps(StepsFor(0.5f));  // settled on the road
    // Motor torque is a result of the car's own step, so it shows that the input arrived before
    // that step and was not merely stored after it.
    const auto driveTorque = [this] {
        float torque = 0.0f;
        for (const WheelState& w : car->wheels()) torque += w.motorTorque;
        return torque;
    };
    const Vec2 gas = Pixels(CenterOf(input->gasPedal()));
    const struct {
        const char* name;
        std::function<void()> press, release;
    } cases[] = {
        {"key", [] { Input::InjectKeyDown(Key::W); }, [] { Input::InjectKeyUp(Key::W); }},
        {"pedal", [gas] { Input::InjectTouchDown(1, gas); }, [gas] { Input::InjectTouchUp(1, gas); }},
    };
    // Both cases start and end with zero torque, so the second cannot pass on what the first left
    // behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(driveTorque(), 0.0f);
        c.press();
        Steps(1);
        EXPECT_EQ(car->input().gas, 1.0f);
        EXPECT_GT(driveTorque(), 0.0f);
        c.release();
        Steps(1);
        EXPECT_EQ(driveTorque(), 0.0f);
    }
}

TEST_F(PlayerInputTest, OnlyTheCarBeingDrivenReadsThePlayer) {
    Press(Key::W);
    ASSERT_EQ(car->input().gas, 1.0f);
    // Losing control clears what the player held.
    car->canControl = false;
    Steps(1);
    EXPECT_EQ(car->input().gas, 0.0f);
    // The switches are cut off as well as the pedals.
    Tap(Key::L);
    EXPECT_FALSE(car->lowBeam);
    // An AI driver's inputs are left alone.
    car->canControl = true;
    car->AIController = true;
    // Three steps with no key held would clear these values if the component still wrote its own.
    car->SetInput({0.4f, 0.0f, 0.2f, 0.0f});
    Steps(3);
    EXPECT_EQ(car->input().gas, 0.4f);
    EXPECT_EQ(car->input().steer, 0.2f);
}

TEST_F(PlayerInputTest, SwitchKeysToggleEngineLightsIndicatorsAndGears) {
    Tap(Key::I);
    EXPECT_FALSE(car->engineRunning());
    Tap(Key::I);
    EXPECT_TRUE(car->engineRunning());
    Tap(Key::L);
    Tap(Key::K);
    EXPECT_TRUE(car->lowBeam);
    EXPECT_TRUE(car->highBeam);
    Tap(Key::L);
    EXPECT_FALSE(car->lowBeam);

    struct Case {
        Key key;
        IndicatorState after;
    };
    // Each row starts from the state the row before it left. A repeated key switches its side off,
    // as the second E does, while a different key changes over at once, as Q does after Z.
    for (const Case c : {Case{Key::Q, IndicatorState::Left}, Case{Key::E, IndicatorState::Right},
                         Case{Key::E, IndicatorState::Off}, Case{Key::Z, IndicatorState::All},
                         Case{Key::Q, IndicatorState::Left}, Case{Key::Q, IndicatorState::Off}}) {
        Tap(c.key);
        EXPECT_EQ(car->indicator(), c.after);
    }

    // The automatic gearbox picks its own gears; a manual one takes the keys.
    Tap(Key::LeftShift);
    EXPECT_EQ(car->gear(), 1);
    // The settings are copied, edited and handed back as a whole.
    auto settings = car->settings();
    settings.gearbox.mode = TransmissionMode::Manual;
    car->SetSettings(settings);
    Tap(Key::LeftShift);
    EXPECT_EQ(car->gear(), 2);
    // Three taps go down one gear at a time, from 2 through 1 and 0 to reverse at -1.
    Tap(Key::LeftControl);
    Tap(Key::LeftControl);
    Tap(Key::LeftControl);
    EXPECT_EQ(car->gear(), -1);
}

TEST_F(PlayerInputTest, GameControllerTriggersStickAndButtons) {
    constexpr int kPad = 7;
    Input::InjectControllerConnected(kPad);
    Input::InjectControllerAxis(kPad, ControllerAxis::RightTrigger, 0.6f);
    Input::InjectControllerAxis(kPad, ControllerAxis::LeftX, 0.05f);
    Steps(1);
    EXPECT_FLOAT_EQ(car->input().gas, 0.6f);
    EXPECT_EQ(car->input().steer, 0.0f);  // inside the dead zone
    Input::InjectControllerAxis(kPad, ControllerAxis::RightTrigger, 0.0f);
    Input::InjectControllerAxis(kPad, ControllerAxis::LeftTrigger, 1.0f);
    // A full push must still give the whole -1, so the dead zone may not shorten the far end of
    // the range.
    Input::InjectControllerAxis(kPad, ControllerAxis::LeftX, -1.0f);
    Input::InjectControllerButton(kPad, ControllerButton::South, true);
    Steps(1);
    EXPECT_EQ(car->input().gas, 0.0f);
    EXPECT_EQ(car->input().brake, 1.0f);
    EXPECT_FLOAT_EQ(car->input().steer, -1.0f);
    EXPECT_EQ(car->input().handbrake, 1.0f);
    Input::InjectControllerButton(kPad, ControllerButton::DpadDown, true);
    Steps(1);
    EXPECT_EQ(car->indicator(), IndicatorState::All);
}

TEST_F(PlayerInputTest, OnScreenPedalsAndArrowsShowOnlyForTheMobileType) {
    Canvas* canvas = MobileControls();
    ASSERT_NE(input->gasPedal(), nullptr);
    PointerArea* gas = input->gasPedal();
    // Handing over the same canvas again must keep the existing controls; the pedal is compared by
    // address to catch a rebuild.
    input->SetCanvas(canvas);  // the overlay hands it over on every showing
    EXPECT_EQ(input->gasPedal(), gas);
    EXPECT_TRUE(input->gasPedal()->gameObject()->activeInHierarchy());
    EXPECT_TRUE(input->steerRightButton()->gameObject()->activeInHierarchy());
    EXPECT_FALSE(input->steeringWheel()->gameObject()->activeInHierarchy());

    TouchDown(CenterOf(input->gasPedal()));
    Steps(1);
    EXPECT_EQ(car->input().gas, 1.0f);
    // A second finger on the brake at the same time.
    TouchDown(CenterOf(input->brakePedal()), 2);
    Steps(1);
    EXPECT_EQ(car->input().brake, 1.0f);
    TouchUp(CenterOf(input->gasPedal()));
    TouchUp(CenterOf(input->brakePedal()), 2);
    Steps(1);
    EXPECT_EQ(car->input().gas, 0.0f);
    EXPECT_EQ(car->input().brake, 0.0f);

    // Back to the keyboard type: hidden, and a pedal held then lets go.
    TouchDown(CenterOf(input->gasPedal()));
    VehicleSettings::Instance().controllerType = VehicleControllerType::Keyboard;
    // The finger is never lifted, so the gas falls to 0 because the pedal was hidden and not
    // because of a release.
    Steps(2);
    EXPECT_FALSE(input->gasPedal()->gameObject()->activeInHierarchy());
    EXPECT_EQ(car->input().gas, 0.0f);
    // Without a canvas the component lets go of its controls, and the accessor returns null.
    input->SetCanvas(nullptr);
    EXPECT_EQ(input->gasPedal(), nullptr);
}

TEST_F(PlayerInputTest, ArrowButtonsSwingTheSteeringWithTheirSensitivity) {
    for (const float sensitivity : {1.0f, 2.0f}) {
        VehicleSettings::Instance().uiButtonSensitivity = sensitivity;
        MobileControls();
        const Vec2 right = CenterOf(input->steerRightButton());
        TouchDown(right);
        // The press reaches the controls at the frame's start, so its own step swings too.
        Steps(10);
        // TouchDown runs one step and ten more follow, hence 11. The minimum covers a swing that
        // has already reached full lock.
        const float expected =
            std::min(1.0f, SecondsIn(11) * VehiclePlayerInput::kArrowSwingPerSecond * sensitivity);
        EXPECT_NEAR(car->input().steer, expected, 1e-4f) << sensitivity;
        TouchUp(right);
        Steps(StepsFor(1.0f));
        EXPECT_EQ(car->input().steer, 0.0f) << sensitivity;
    }
}

TEST_F(PlayerInputTest, SteeringWheelTurnsWithTheDragAndSpringsBack) {
    VehicleSettings::Instance().useSteeringWheelForSteering = true;
    MobileControls();
    PointerArea* wheel = input->steeringWheel();
    ASSERT_TRUE(wheel->gameObject()->activeInHierarchy());
    EXPECT_FALSE(input->steerLeftButton()->gameObject()->activeInHierarchy());
    const Vec2 centre = CenterOf(wheel);
    const float r = 100.0f;
    // From the top of the wheel a quarter turn clockwise, to its right side.
    TouchDown(centre + Vec2(0.0f, r));
    // Six moves of 15 degrees each, from straight up at 90 degrees down to 0 at the right. At i =
    // 3 the angle is 45 degrees, so the finger is at about (71, 71) from the centre.
    for (int i = 1; i <= 6; ++i) {
        const float a = 1.5707963f * (1.0f - i / 6.0f);
        TouchMove(centre + Vec2(std::cos(a) * r, std::sin(a) * r));
    }
    Steps(1);
    EXPECT_NEAR(input->wheelAngle(), 90.0f, 1.0f);
    // Steering is the wheel's angle as a share of its largest angle, and clockwise is positive, to
    // the right.
    EXPECT_NEAR(car->input().steer, 90.0f / input->wheelMaxAngle, 0.01f);
    TouchUp(centre + Vec2(r, 0.0f));
    Steps(StepsFor(1.0f));
    EXPECT_EQ(input->wheelAngle(), 0.0f);
    EXPECT_EQ(car->input().steer, 0.0f);
}

}  // namespace
}  // namespace dt
