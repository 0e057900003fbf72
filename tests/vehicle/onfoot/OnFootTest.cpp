/*
 * Drives the on-foot controls with injected touches, keys and controller axes and reads the result
 * from the character. The stick turns a touch into a direction and sends it through
 * onPositionUpdate; the input controller takes directions in OnMove and drags in OnDrag and hands
 * them to the character as movement and look. Injected input takes effect when a frame runs, so
 * tests inject, run frames and then check. Preferences, input, UI, settings and the aim
 * sensitivity are shared by the whole process and are reset around each test.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <vector>

#include "platform/character/FirstPersonCharacter.h"
#include "platform/character/FirstPersonController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/physics/PhysicsFixture.h"
#include "tests/ui/settings/InverseLookPanel.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/onfoot/FPSInputController.h"
#include "vehicle/onfoot/VirtualJoistick.h"

using namespace drivetown;

namespace onfoot_test {
namespace {

constexpr float kStep = 0.02f;  // one frame, one physics step

// A floor to walk on, with helpers that build the stick and the player. A test makes just the ones
// it needs.
class OnFootTest : public dt::test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Reset();
        dt::PhysicsSystem::Install();
        dt::ColliderSettings floor;
        // Half extents: a slab 100 x 1 x 100 centred at y = -0.5, so its top lies at y = 0.
        floor.shape.halfExtents = dt::Vec3(50.0f, 0.5f, 50.0f);
        floor.position = dt::Vec3(0.0f, -0.5f, 0.0f);
        dt::PhysicsSystem::Instance().world().AddCollider(floor);
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        // Comes last, so that whatever is written while the base class tears down is cleared as
        // well.
        Reset();
    }
    static void Reset() {
        dt::Prefs::Reset();
        dt::Input::ResetForTests();
        dt::UiSystem::Instance().ResetForTests();
        GameSettings::ResetForTests();
        // A static value that outlasts the controllers; one test raises it to 1.6.
        dt::FirstPersonController::SetSharedAimSensitivity(1.0f);
    }

    // The on-foot overlay: a canvas with a 200 x 200 stick at the screen's
    // centre (1280 x 720) and its knob.
    VirtualJoistick* MakeJoystick() {
        dt::GameObject* canvas = dt::GameObject::Create("FPS Canvas");
        canvas->AddComponent<dt::Canvas>();
        dt::GameObject* area = dt::CreateUiObject("Joystick", canvas->transform());
        area->GetComponent<dt::RectTransform>()->SetSizeDelta(dt::Vec2(200.0f, 200.0f));
        dt::GameObject* knob = dt::CreateUiObject("Knob", area->transform());
        auto* stick = canvas->AddComponent<VirtualJoistick>();
        stick->joistick = area->GetComponent<dt::RectTransform>();
        stick->thumb = knob->GetComponent<dt::RectTransform>();
        // The component was added to an active canvas before its two references were set.
        // Switching it off and on runs its enabling again, now with both in place.
        stick->SetEnabled(false);
        stick->SetEnabled(true);
        stick->onPositionUpdate.AddListener([this](dt::Vec3 d) { sent.push_back(d); });
        return stick;
    }

    // Where a test wants the controller to find the stick by itself, MakeJoystick has to run
    // first, because the search happens on creation.
    FPSInputController* MakePlayer() {
        player = dt::GameObject::Create("Player");
        player->transform()->SetPosition(dt::Vec3(0.0f, 0.2f, 0.0f));
        character = player->AddComponent<dt::FirstPersonCharacter>();
        return player->AddComponent<FPSInputController>();
    }

    // A touch at a point of the stick's local space (its centre is the screen's).
    static dt::Vec2 TouchAt(float localX, float localY) { return {640.0f + localX, 360.0f - localY}; }

    dt::GameObject* player = nullptr;
    dt::FirstPersonCharacter* character = nullptr;
    // The directions the stick sent, oldest first; back() is that of the latest frame.
    std::vector<dt::Vec3> sent;
};

// --- the stick

TEST_F(OnFootTest, ATouchInsideTheStickSendsItsDirectionAndOutsideNothing) {
    VirtualJoistick* stick = MakeJoystick();
    // The stick is 200 wide, so its edge is 100 from the centre and 150 misses it.
    dt::Input::InjectTouchDown(1, TouchAt(150.0f, 0.0f));  // outside the rectangle
    Frames(1, kStep);
    EXPECT_FALSE(stick->Pressed);
    EXPECT_EQ(sent.back(), dt::Vec3(0.0f));
    dt::Input::InjectTouchUp(1, TouchAt(150.0f, 0.0f));
    Frames(2, kStep);

    // The offset (30, 40) is 50 long, which gives the unit direction (0.6, 0.8). The knob itself
    // stays at the raw offset.
    dt::Input::InjectTouchDown(2, TouchAt(30.0f, 40.0f));
    Frames(1, kStep);
    EXPECT_TRUE(stick->Pressed);
    EXPECT_NEAR(sent.back().x, 0.6f, 1e-4f);
    EXPECT_NEAR(sent.back().y, 0.8f, 1e-4f);
    EXPECT_EQ(sent.back().z, 0.0f);
    EXPECT_NEAR(stick->thumb->localPosition().x, 30.0f, 1e-3f);
}

TEST_F(OnFootTest, TheKnobFollowsTheTouchWithinHalfTheWidth) {
    VirtualJoistick* stick = MakeJoystick();
    dt::Input::InjectTouchDown(1, TouchAt(90.0f, 0.0f));
    Frames(1, kStep);
    // A move of 80, less than the width of 200, so the stick stays held. The knob stops at half
    // the width, 100.
    dt::Input::InjectTouchMove(1, TouchAt(170.0f, 0.0f));
    Frames(1, kStep);
    EXPECT_TRUE(stick->Pressed) << "dragged out of the rectangle, still held";
    EXPECT_NEAR(stick->thumb->localPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(sent.back().x, 1.0f, 1e-5f);
}

TEST_F(OnFootTest, AJumpFartherThanTheWidthReleasesTheStick) {
    VirtualJoistick* stick = MakeJoystick();
    dt::Input::InjectTouchDown(1, TouchAt(10.0f, 0.0f));
    Frames(2, kStep);
    ASSERT_TRUE(stick->Pressed);
    // From 10 to -260 is a jump of 270, more than the width of 200.
    dt::Input::InjectTouchMove(1, TouchAt(-260.0f, 0.0f));
    Frames(1, kStep);
    EXPECT_FALSE(stick->Pressed);
    EXPECT_NEAR(glm::length(stick->thumb->localPosition()), 0.0f, 1e-4f);
    EXPECT_EQ(sent.back(), dt::Vec3(0.0f));
}

TEST_F(OnFootTest, LiftingTheFingerReleasesTheStick) {
    VirtualJoistick* stick = MakeJoystick();
    dt::Input::InjectTouchDown(1, TouchAt(0.0f, 50.0f));
    Frames(1, kStep);
    dt::Input::InjectTouchUp(1, TouchAt(0.0f, 50.0f));
    Frames(2, kStep);
    EXPECT_FALSE(stick->Pressed);
    EXPECT_EQ(sent.back(), dt::Vec3(0.0f));
}

TEST_F(OnFootTest, AStickPivotedAtItsCornerRestsAtZeroAndPointsFromItsCentre) {
    VirtualJoistick* stick = MakeJoystick();
    // The rectangle from (540, 260) to (740, 460) as before, its origin now at the bottom left.
    stick->joistick->SetPivot(dt::Vec2(0.0f));
    // The centre is now at (100, 100) in the stick's local space, and that is where the knob has
    // to rest. A direction measured from the origin would be wrong even with no touch.
    stick->joistick->SetAnchoredPosition(dt::Vec2(-100.0f, -100.0f));
    Frames(1, kStep);
    EXPECT_EQ(sent.back(), dt::Vec3(0.0f));
    EXPECT_NEAR(stick->thumb->localPosition().x, 100.0f, 1e-3f) << "the knob rests at the centre";

    dt::Input::InjectTouchDown(1, TouchAt(0.0f, 60.0f));
    Frames(1, kStep);
    EXPECT_NEAR(sent.back().x, 0.0f, 1e-4f);
    EXPECT_NEAR(sent.back().y, 1.0f, 1e-4f);
    // The touch is 180 above the centre and is held to 100, so the knob's local y is 100 + 100 =
    // 200.
    dt::Input::InjectTouchMove(1, TouchAt(0.0f, 180.0f));
    Frames(1, kStep);
    EXPECT_NEAR(stick->thumb->localPosition().y, 200.0f, 1e-3f) << "clamped around the centre";
}

TEST_F(OnFootTest, TheStickShowsItsElementsOnlyWhileEnabled) {
    VirtualJoistick* stick = MakeJoystick();
    stick->SetEnabled(false);
    EXPECT_FALSE(stick->joistick->gameObject()->activeSelf());
    EXPECT_FALSE(stick->thumb->gameObject()->activeSelf());
    stick->SetEnabled(true);
    EXPECT_TRUE(stick->joistick->gameObject()->activeSelf());
}

// --- walking and aiming

TEST_F(OnFootTest, WalkingStraightAheadForASecondStartsTheSprint) {
    FPSInputController* input = MakePlayer();
    // 45 frames of 0.02 s are 0.9 s, just short of the second that starts the sprint. The 10
    // frames further down bring it to 1.1 s.
    for (int i = 0; i < 45; ++i) {
        input->OnMove(dt::Vec3(0.0f, 1.0f, 0.0f));
        Frames(1, kStep);
    }
    EXPECT_FLOAT_EQ(character->sprintMultiplier, 1.0f) << "0.9 s";
    EXPECT_EQ(character->input().move, dt::Vec2(0.0f, 1.0f));
    for (int i = 0; i < 10; ++i) {
        // A slight sideways lean still counts as straight ahead.
        input->OnMove(dt::Vec3(0.1f, 1.0f, 0.0f));
        Frames(1, kStep);
    }
    EXPECT_FLOAT_EQ(character->sprintMultiplier, 1.4f);

    // About 53 degrees off straight ahead, enough to reset the timer. The checks follow without a
    // frame, so OnMove does this itself.
    input->OnMove(dt::Vec3(0.8f, 0.6f, 0.0f));
    EXPECT_FLOAT_EQ(input->timer, 0.0f) << "turning aside resets the timer";
    EXPECT_FLOAT_EQ(character->sprintMultiplier, 1.4f) << "but keeps the sprint";
    EXPECT_GT(player->transform()->position().z, 1.0f);

    // Disabling must leave nothing behind, or the character would go on walking with the last
    // direction.
    input->SetEnabled(false);
    EXPECT_FLOAT_EQ(character->sprintMultiplier, 1.0f);
    EXPECT_EQ(character->input().move, dt::Vec2(0.0f));
    EXPECT_EQ(input->moveDirection, dt::Vec3(0.0f));
}

TEST_F(OnFootTest, ADragAimsByTheTouchFactorAndTheSharedSensitivity) {
    FPSInputController* input = MakePlayer();
    Frames(1, kStep);
    dt::FirstPersonController::SetSharedAimSensitivity(1.6f);
    dt::PointerEventData drag;
    drag.delta = dt::Vec2(50.0f, 25.0f);
    input->OnDrag(drag);
    input->OnDrag(drag);  // two drags in one frame both count
    Frames(1, kStep);
    // Two drags of (50, 25) add up to (100, 50). Times the touch factor 0.05 and the sensitivity
    // 1.6 that is 8 degrees of yaw and -4 of pitch.
    EXPECT_NEAR(character->yaw(), 100.0f * 0.05f * 1.6f, 1e-3f);
    EXPECT_NEAR(character->pitch(), -50.0f * 0.05f * 1.6f, 1e-3f) << "a drag up looks up";
}

TEST_F(OnFootTest, ClosingTheSettingsMakesTheLookFollowTheInverseSwitch) {
    FPSInputController* input = MakePlayer();
    EXPECT_FALSE(input->Inverted);
    GameSettings* settings = InverseLookPanel();
    // Writing the preference does not reach the controller by itself; hiding the panel makes it
    // read the value again.
    dt::Prefs::SetInt("inverse_look", 1);
    settings->Hide();
    EXPECT_TRUE(input->Inverted);

    Frames(1, kStep);
    dt::PointerEventData drag;
    drag.delta = dt::Vec2(100.0f, 0.0f);
    input->OnDrag(drag);
    Frames(1, kStep);
    // 100 * 0.05 is 5 degrees, turned the other way by the inversion, and the yaw wraps into 0 to
    // 360: 355.
    EXPECT_NEAR(character->yaw(), 360.0f - 5.0f, 1e-3f);

    input->SetEnabled(false);
    dt::Prefs::SetInt("inverse_look", 0);
    settings->Hide();
    EXPECT_TRUE(input->Inverted) << "a disabled controller no longer listens";
    input->SetEnabled(true);
    EXPECT_FALSE(input->Inverted) << "enabling reads it again";
}

TEST_F(OnFootTest, TheKeysWalkWhileTheStickIsIdle) {
    VirtualJoistick* stick = MakeJoystick();
    FPSInputController* input = MakePlayer();
    input->joistick = stick;
    // The overlay forwards the stick every frame, as the scene wires it.
    stick->onPositionUpdate.AddListener([input](dt::Vec3 d) { input->OnMove(d); });
    // The idle stick goes on sending a zero direction every frame, and this must not cancel the
    // keys.
    dt::Input::InjectKeyDown(dt::Key::W);
    // 60 frames are 1.2 s, so walking by key also passes the second needed for the sprint.
    for (int i = 0; i < 60; ++i) Frames(1, kStep);
    EXPECT_FLOAT_EQ(character->sprintMultiplier, 1.4f);
    EXPECT_GT(player->transform()->position().z, 1.5f);

    dt::Input::InjectKeyUp(dt::Key::W);
    dt::Input::InjectKeyDown(dt::Key::Left);
    Frames(2, kStep);
    EXPECT_EQ(character->input().move, dt::Vec2(-1.0f, 0.0f));

    // Without an overlay, the controller reads the keys itself.
    stick->SetEnabled(false);
    Frames(1, kStep);
    EXPECT_EQ(character->input().move, dt::Vec2(-1.0f, 0.0f));
    dt::Input::InjectKeyUp(dt::Key::Left);
    Frames(1, kStep);
    EXPECT_EQ(character->input().move, dt::Vec2(0.0f));
}

// A game controller: the left stick walks, the right stick looks as a drag
// would, and neither moves inside its dead zone.
TEST_F(OnFootTest, TheGameControllersSticksWalkAndLook) {
    FPSInputController* input = MakePlayer();
    dt::FirstPersonController::SetSharedAimSensitivity(1.0f);
    dt::Input::InjectControllerConnected(3);
    Frames(1, kStep);
    // A tilt of 0.1 on either stick must have no effect.
    dt::Input::InjectControllerAxis(3, dt::ControllerAxis::LeftY, -0.1f);
    dt::Input::InjectControllerAxis(3, dt::ControllerAxis::RightX, 0.1f);
    Frames(2, kStep);
    EXPECT_EQ(character->input().move, dt::Vec2(0.0f)) << "inside the dead zone";
    EXPECT_NEAR(character->yaw(), 0.0f, 1e-4f);

    dt::Input::InjectControllerAxis(3, dt::ControllerAxis::LeftY, -1.0f);  // pushed up: forward
    dt::Input::InjectControllerAxis(3, dt::ControllerAxis::RightX, 1.0f);
    Frames(1, kStep);
    // The look stick is tilted for one frame only. The walk stick stays up, so the movement is
    // still there after the second frame.
    dt::Input::InjectControllerAxis(3, dt::ControllerAxis::RightX, 0.0f);
    Frames(1, kStep);
    EXPECT_NEAR(character->input().move.x, 0.0f, 1e-5f);
    EXPECT_NEAR(character->input().move.y, 1.0f, 1e-5f);
    // Speed times frame time gives pixels, and the touch factor turns them into degrees. A speed
    // of 1000 would give 1000 * 0.02 = 20 pixels, and at a factor of 0.05 a turn of 1 degree.
    EXPECT_NEAR(character->yaw(), input->stickLookSpeed * kStep * input->TouchSensMult, 1e-3f)
        << "one frame at full tilt turns as far as a drag of that many pixels";

    dt::Input::InjectControllerAxis(3, dt::ControllerAxis::LeftY, 0.0f);
    Frames(2, kStep);
    EXPECT_EQ(character->input().move, dt::Vec2(0.0f)) << "letting go stops the walk";
}

TEST_F(OnFootTest, EnablingAndDisablingTheControllerShowsAndHidesTheStick) {
    VirtualJoistick* stick = MakeJoystick();
    FPSInputController* input = MakePlayer();
    EXPECT_EQ(input->joistick.get(), stick) << "found on creation";
    // Deactivating the player disables its controller, and that in turn disables the stick, which
    // sits on another object.
    player->SetActive(false);
    EXPECT_FALSE(stick->enabled());
    player->SetActive(true);
    EXPECT_TRUE(stick->enabled());
}

}  // namespace
}  // namespace onfoot_test
