/*
 * Drives a CarCamera through GoogleTest cases and checks the mode it picks, the object it mounts
 * on, its framing, and its response to drags, crashes, keys and a paused game. A typical case
 * builds a car and a camera with the fixture, hands the car over with SetPlayerCar, runs frames
 * through Drive and then reads the camera's public fields. Drive sets the car's velocity again
 * before each frame, so the view is measured at a steady, known speed. The stored mode, settings,
 * time scale and camera-changed listeners outlive a single world, so cases that loop over fresh
 * worlds call Restart and then ResetAll before building anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/state/GameState.h"
#include "platform/engine/LogCapture.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/cameras/CinematicCamera.h"
#include "platform/vehicle/cameras/FixedCamera.h"
#include "platform/vehicle/cameras/VehicleCameraSettings.h"
#include "tests/ui/settings/InverseLookPanel.h"
#include "tests/vehicle/camera/CameraFixture.h"
#include "vehicle/camera/CarCameraHolder.h"

using namespace drivetown;

namespace camera_test {
namespace {

using Mode = CarCamera::CameraMode;

// One NaN or infinite component is enough to make the whole vector fail.
bool Finite(const dt::Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Signed roll of a transform, degrees.
float Roll(const dt::Transform* t) {
    // Angles above 180 are wrapped to negative ones, so a roll read as 352.5 becomes -7.5 and can
    // be compared with a signed expectation.
    const float z = t->eulerAngles().z;
    return z > 180.0f ? z - 360.0f : z;
}

// The normal should have unit length: the crash tests scale it by a speed, so that side * 12 means
// exactly 12 m/s along the normal.
dt::Contact Crash(const dt::Vec3& normal, const dt::Vec3& relativeVelocity) {
    dt::Contact contact;
    contact.normal = normal;
    contact.relativeVelocity = relativeVelocity;
    contact.contactCount = 1;
    return contact;
}

// --- persistence

TEST_F(CameraTest, TheFirstRunStoresTheConfiguredMode) {
    // The fixture's reset leaves no stored mode, which is what makes this a first run. Creating
    // the camera is then enough to write the default; no car or frame is needed.
    EXPECT_FALSE(GameState::CameraMode().has_value());
    CarCamera* camera = MakeCamera();
    EXPECT_EQ(camera->cameraMode, Mode::TPS);
    EXPECT_EQ(GameState::CameraMode().value_or(""), "TPS");
}

TEST_F(CameraTest, AStoredModeIsReadWhateverItsCase) {
    // The stored text differs in case from the enum names in the first two rows, while the third
    // matches exactly. Each row makes a new camera, because the mode is read as the component is
    // created.
    const std::pair<const char*, Mode> cases[] = {
        {"wheel", Mode::WHEEL}, {"Orbit", Mode::ORBIT}, {"FPS", Mode::FPS}};
    for (const auto& [stored, mode] : cases) {
        GameState::SetCameraMode(stored);
        EXPECT_EQ(MakeCamera()->cameraMode, mode) << stored;
    }
}

TEST_F(CameraTest, AStoredModeThatDoesNotParseFallsBackToTpsAndIsLogged) {
    // The capture has to exist before MakeCamera, since the warning is logged while the camera is
    // being created.
    GameState::SetCameraMode("SIDEWAYS");
    dt::LogCapture log;
    CarCamera* camera = MakeCamera();
    EXPECT_EQ(camera->cameraMode, Mode::TPS);
    EXPECT_TRUE(log.Contains(dt::LogLevel::Warning,
                             "CarCamera: stored camera mode \"SIDEWAYS\" is unknown, using TPS"));
    // A name that does not parse is replaced in the store, unlike a valid mode that the current
    // car merely cannot show, which stays stored.
    EXPECT_EQ(GameState::CameraMode().value_or(""), "TPS");

    // A damaged store's huge value is quoted clipped, not written whole.
    GameState::SetCameraMode(std::string(1 << 20, 'x'));
    // Clearing drops the SIDEWAYS warning, so the count of one below belongs to the second camera
    // alone.
    log.Clear();
    MakeCamera();
    ASSERT_EQ(log.Lines().size(), 1u);
    // The stored value is 1,048,576 characters long, so a line under 400 proves that the quote was
    // cut.
    EXPECT_LT(log.Lines()[0].text.size(), 400u);
    EXPECT_EQ(GameState::CameraMode().value_or(""), "TPS");
}

// --- the mode cycle

TEST_F(CameraTest, CyclingVisitsTheOfferedModesTheCarAndSceneCanShow) {
    // Each cycle starts from TPS, the mode of a camera with nothing stored, and lists the modes in
    // the order NextCameraMode reaches them, ending back on TPS. Without a hood camera FPS is
    // skipped; without a roadside camera FIXED is skipped. ORBIT, TOP and CINEMATIC do not appear,
    // as they are not offered by default.
    struct Case {
        bool hood;
        bool fixedCamera;
        std::vector<Mode> cycle;
    };
    const Case cases[] = {
        {true, true, {Mode::FPS, Mode::WHEEL, Mode::FIXED, Mode::TPS}},
        {false, true, {Mode::WHEEL, Mode::FIXED, Mode::TPS}},
        {true, false, {Mode::FPS, Mode::WHEEL, Mode::TPS}},
    };
    for (const Case& c : cases) {
        // A new world keeps the second case's roadside camera out of the third case, which expects
        // none. ResetAll then clears the stored mode, so the cycle starts from TPS again, and
        // removes the previous pass's listener, whose captured locals no longer exist.
        Restart();
        ResetAll();
        if (c.fixedCamera) dt::GameObject::Create("Roadside")->AddComponent<dt::FixedCamera>();
        TestCar car = MakeCar(c.hood, true);
        CarCamera* camera = MakeCamera();
        camera->SetPlayerCar(car.object);
        std::vector<Mode> heard;
        // Added after SetPlayerCar, so that only the changes made by the cycle are recorded. The
        // lambda captures this pass's locals by reference and must not be called once the pass has
        // ended.
        CarCamera::onCameraChanged().AddListener([&](CarCamera* who, Mode mode) {
            EXPECT_EQ(who, camera);
            heard.push_back(mode);
        });
        for (std::size_t i = 0; i < c.cycle.size(); ++i) {
            camera->NextCameraMode();
            EXPECT_EQ(camera->cameraMode, c.cycle[i]) << "hood " << c.hood << " step " << i;
            // Every step of the cycle also saves the new mode, so the player's choice survives a
            // restart of the game.
            EXPECT_EQ(GameState::CameraMode().value_or(""), CarCamera::ModeName(c.cycle[i]));
        }
        // Comparing the whole list catches a step that raises the event twice or not at all, which
        // the check of the current mode would miss.
        EXPECT_EQ(heard, c.cycle);
    }
}

TEST_F(CameraTest, WithNoModeOfferedTheCycleStaysOnTps) {
    TestCar car = MakeCar();
    CarCamera* camera = MakeCamera();
    // With these four switches off no mode is offered at all, so the search for the next one has
    // to end by itself instead of running round the modes for ever.
    camera->useTPSCameraMode = camera->useHoodCameraMode = camera->useWheelCameraMode = false;
    camera->useFixedCameraMode = false;
    camera->SetPlayerCar(car.object);
    camera->NextCameraMode();
    EXPECT_EQ(camera->cameraMode, Mode::TPS);
}

TEST_F(CameraTest, EachModeMountsTheCameraWhereItLooksFrom) {
    auto* fixed = dt::GameObject::Create("Roadside")->AddComponent<dt::FixedCamera>();
    auto* cinematic = dt::GameObject::Create("Cinematic")->AddComponent<dt::CinematicCamera>();
    TestCar car = MakeCar();
    CarCamera* camera = MakeCamera();
    camera->SetPlayerCar(car.object);
    // Handing over the car mounts the camera at once, in the default TPS mode and directly under
    // the car.
    EXPECT_EQ(camera->transform()->parent(), car.object->transform());

    camera->ChangeCameraMode(Mode::FPS);
    EXPECT_EQ(camera->transform()->parent(), car.hood->transform());
    // A zero local position puts the camera exactly on the hood mount, whatever offset the mode
    // before had left.
    EXPECT_EQ(camera->transform()->localPosition(), dt::Vec3(0.0f));
    EXPECT_FLOAT_EQ(camera->targetFieldOfView, camera->hoodCameraFOV);

    camera->ChangeCameraMode(Mode::WHEEL);
    EXPECT_EQ(camera->transform()->parent(), car.wheel->transform());

    camera->ChangeCameraMode(Mode::FIXED);
    EXPECT_EQ(camera->transform()->parent(), fixed->transform());
    EXPECT_TRUE(fixed->isTracking());
    EXPECT_EQ(fixed->target(), car.object->transform());

    camera->ChangeCameraMode(Mode::CINEMATIC);
    EXPECT_FALSE(fixed->isTracking()) << "a mode change stops the roadside camera";
    EXPECT_EQ(camera->transform()->parent(), cinematic->pivot.get());
    EXPECT_FLOAT_EQ(camera->targetFieldOfView, 30.0f);

    camera->ChangeCameraMode(Mode::TOP);
    // The top view hangs from no object, so the car's own turning does not carry the camera round.
    EXPECT_EQ(camera->transform()->parent(), nullptr);
    // The orthographic values are read after 12 frames (0.2 s at 60 a second). The car stands
    // still, so the size is expected at its minimum.
    Drive(car, dt::Vec3(0.0f), 0.2f);
    EXPECT_EQ(camera->cam->projection, dt::Projection::Orthographic);
    EXPECT_FLOAT_EQ(camera->cam->orthographicSize, camera->minimumOrtSize);
    EXPECT_FLOAT_EQ(camera->pivot->localPosition().z, -camera->topCameraDistance);

    camera->ChangeCameraMode(Mode::TPS);
    // Leaving the top view must restore perspective at once; no frame runs between the change and
    // this check.
    EXPECT_EQ(camera->cam->projection, dt::Projection::Perspective);
}

TEST_F(CameraTest, AModeTheCarCannotShowFallsBackToTpsButStaysTheChoice) {
    GameState::SetCameraMode("FPS");
    TestCar plain = MakeCar(false, false);
    TestCar withHood = MakeCar(true, false);
    CarCamera* camera = MakeCamera();
    camera->SetPlayerCar(plain.object);
    EXPECT_EQ(camera->cameraMode, Mode::TPS);
    EXPECT_EQ(camera->transform()->parent(), plain.object->transform());
    // The fallback changes only the current mode. Were TPS written to the store here, the next
    // car, which does have a hood camera, could not bring FPS back.
    EXPECT_EQ(GameState::CameraMode().value_or(""), "FPS");

    camera->SetPlayerCar(withHood.object);
    EXPECT_EQ(camera->cameraMode, Mode::FPS);
    EXPECT_EQ(camera->transform()->parent(), withHood.hood->transform());
}

TEST_F(CameraTest, ACarHandedToACameraNeverActiveYetIsMountedInTheStoredMode) {
    GameState::SetCameraMode("FPS");
    TestCar car = MakeCar();
    dt::GameObject* root = dt::GameObject::Create("Car Camera");
    // Deactivated before CarCamera is added, so the component has not started when it receives the
    // car. The stored mode and the mount must both be right once the object becomes active.
    root->SetActive(false);
    // The rendering camera sits directly under the root with no pivot between them, so the
    // component has to insert one and move the camera beneath it.
    dt::GameObject::Create("Camera", root->transform())->AddComponent<dt::Camera>();
    CarCamera* camera = root->AddComponent<CarCamera>();
    camera->SetPlayerCar(car.object);
    root->SetActive(true);
    EXPECT_EQ(camera->cameraMode, Mode::FPS);
    EXPECT_EQ(camera->transform()->parent(), car.hood->transform());
    ASSERT_TRUE(camera->pivot);
    EXPECT_EQ(camera->cam->transform()->parent(), camera->pivot.get()) << "a pivot is made between them";
}

TEST_F(CameraTest, TheCarsCameraSettingsSetTheChaseFraming) {
    TestCar car = MakeCar();
    auto* framing = car.object->AddComponent<dt::VehicleCameraSettings>();
    framing->distance = 9.0f;
    framing->height = 2.5f;
    CarCamera* camera = MakeCamera();
    camera->SetPlayerCar(car.object);
    EXPECT_FLOAT_EQ(camera->TPSDistance, 9.0f);
    EXPECT_FLOAT_EQ(camera->TPSHeight, 2.5f);
    // Three seconds, or 180 frames, let the smoothed chase position settle before it is measured.
    Drive(car, dt::Vec3(0.0f), 3.0f);
    const dt::Vec3 offset = camera->transform()->position() - car.object->transform()->position();
    // Distance is measured in the horizontal plane only and height separately, so the result does
    // not depend on which way the view faces.
    EXPECT_NEAR(std::hypot(offset.x, offset.z), 9.0f, 0.05f);
    EXPECT_NEAR(offset.y, 2.5f, 0.05f);
}

// --- the chase view

TEST_F(CameraTest, TheChaseFieldOfViewSettlesAt55AtRestAnd65At150) {
    // Speeds are in km/h. The row at 200 shows that the angle stops widening at 150 and stays at
    // 65 degrees.
    const std::pair<float, float> cases[] = {{0.0f, 55.0f}, {150.0f, 65.0f}, {200.0f, 65.0f}};
    for (const auto& [kmh, fov] : cases) {
        Restart();
        ResetAll();
        TestCar car = MakeCar();
        CarCamera* camera = MakeCamera();
        camera->SetPlayerCar(car.object);
        // Dividing by 3.6 turns km/h into m/s: 150 becomes about 41.7. The camera's own speed
        // field is in km/h again, hence the direct comparison below.
        Drive(car, dt::Vec3(0.0f, 0.0f, kmh / 3.6f), 4.0f);
        EXPECT_NEAR(camera->speed, kmh, 0.5f);
        EXPECT_NEAR(camera->cam->fieldOfView, fov, 0.1f) << kmh << " km/h";
    }
}

TEST_F(CameraTest, ReversingFasterThan10KmhLooksFromTheFront) {
    // The two rows lie on either side of the 10 km/h limit: 11 km/h is about 3.06 m/s backwards, 9
    // km/h is 2.5 m/s.
    const std::pair<float, bool> cases[] = {{11.0f, true}, {9.0f, false}};
    for (const auto& [kmh, fromFront] : cases) {
        Restart();
        ResetAll();
        TestCar car = MakeCar();
        CarCamera* camera = MakeCamera();
        camera->SetPlayerCar(car.object);
        Drive(car, dt::Vec3(0.0f, 0.0f, -kmh / 3.6f), 5.0f);
        // The car faces along +z, so a positive value means the camera stands in front of it and a
        // negative one behind it.
        const float ahead = camera->transform()->position().z - car.object->transform()->position().z;
        if (fromFront)
            EXPECT_GT(ahead, 5.0f) << kmh;
        else
            EXPECT_LT(ahead, -5.0f) << kmh;
    }
}

TEST_F(CameraTest, ASidewaysSlideRollsTheChaseView) {
    struct Case {
        float slide;
        float maximumTilt;
        float tilt;
        float roll;
    };
    // The expected tilts fit -slide / 50 * maximumTilt: 25 m/s with a maximum of 15 gives -7.5,
    // and 50 m/s with 30 gives -30. The first row would give -0.27 by that rule but must be 0,
    // since slides this slow are ignored. The last row shows that the roll applied to the view
    // stops at 10 degrees even when the tilt is larger.
    const Case cases[] = {{0.9f, 15.0f, 0.0f, 0.0f},
                          {25.0f, 15.0f, -7.5f, -7.5f},
                          {-25.0f, 15.0f, 7.5f, 7.5f},
                          {50.0f, 30.0f, -30.0f, -10.0f}};
    for (const Case& c : cases) {
        Restart();
        ResetAll();
        TestCar car = MakeCar();
        CarCamera* camera = MakeCamera();
        camera->maximumTilt = c.maximumTilt;
        camera->SetPlayerCar(car.object);
        Drive(car, dt::Vec3(c.slide, 0.0f, 0.0f), 0.5f);
        EXPECT_NEAR(camera->tiltAngle, c.tilt, 1e-4f) << c.slide;
        EXPECT_NEAR(Roll(camera->transform()), c.roll, 0.01f) << c.slide;
    }
}

TEST_F(CameraTest, ADragTurnsTheChaseViewUntilThreeSecondsWithoutOne) {
    TestCar car = MakeCar();
    CarCamera* camera = MakeCamera();
    camera->useRotationInTPSMode = true;
    camera->SetPlayerCar(car.object);
    dt::PointerEventData drag;
    drag.delta = dt::Vec2(10.0f, 0.0f);
    camera->OnDrag(drag);
    // A drag of 10 turns the view by 2 degrees, a fifth of its length, and OnDrag applies it at
    // once without waiting for a frame.
    EXPECT_FLOAT_EQ(camera->orbitY, 2.0f) << "not inverted: the delta is reversed, then subtracted";
    Drive(car, dt::Vec3(0.0f), 2.5f);
    EXPECT_FLOAT_EQ(camera->orbitY, 2.0f);
    // Brings the time since the drag to 3.2 s, past the three-second limit that 2.5 s had not
    // reached, so the view returns to straight behind the car.
    Drive(car, dt::Vec3(0.0f), 0.7f);
    EXPECT_FLOAT_EQ(camera->orbitY, 0.0f);

    camera->useRotationInTPSMode = false;
    camera->OnDrag(drag);
    EXPECT_FLOAT_EQ(camera->orbitY, 0.0f) << "TPS turns by drag only when allowed";
}

// A game controller's right stick turns the view as a drag the same way
// would, and not inside its dead zone.
TEST_F(CameraTest, TheControllersRightStickTurnsTheViewAsADragWould) {
    TestCar car = MakeCar();
    CarCamera* camera = MakeCamera();
    camera->SetPlayerCar(car.object);
    camera->ChangeCameraMode(Mode::ORBIT);
    dt::Input::InjectControllerConnected(2);
    // A deflection of 0.1 counts as a stick at rest, so a worn or loose stick does not turn the
    // view by itself.
    dt::Input::InjectControllerAxis(2, dt::ControllerAxis::RightX, 0.1f);
    Drive(car, dt::Vec3(0.0f), 0.2f);
    EXPECT_FLOAT_EQ(camera->orbitY, 0.0f) << "inside the dead zone";
    dt::Input::InjectControllerAxis(2, dt::ControllerAxis::RightX, 1.0f);
    Drive(car, dt::Vec3(0.0f), 0.2f);
    // The stick is centred again so that the frames run later for the pitch add no more yaw.
    dt::Input::InjectControllerAxis(2, dt::ControllerAxis::RightX, 0.0f);
    EXPECT_GT(camera->orbitY, 1.0f) << "right turns as a drag to the right does";
    dt::PointerEventData up;
    up.delta = dt::Vec2(0.0f, 2.0f);
    const float beforeDrag = camera->orbitX;
    camera->OnDrag(up);
    // The pitch change is split into two parts, first the drag's and then the stick's, so that
    // their directions can be compared.
    const float byDrag = camera->orbitX - beforeDrag;
    dt::Input::InjectControllerAxis(2, dt::ControllerAxis::RightY, -0.5f);  // pushed up
    Drive(car, dt::Vec3(0.0f), 0.05f);
    dt::Input::InjectControllerAxis(2, dt::ControllerAxis::RightY, 0.0f);
    const float byStick = camera->orbitX - beforeDrag - byDrag;
    // A drag that moved nothing would have no direction to compare with, so the test stops here
    // instead of failing less clearly below.
    ASSERT_NE(byDrag, 0.0f);
    // The product is positive only when both changes have the same sign. The amounts may differ,
    // because the stick turns the view for as long as it is held.
    EXPECT_GT(byStick * byDrag, 0.0f) << "the stick pushed up moves the pitch as a drag up does";
}

TEST_F(CameraTest, OrbitDragsClampThePitchAndFpsDragsClampBoth) {
    TestCar car = MakeCar();
    CarCamera* camera = MakeCamera();
    camera->SetPlayerCar(car.object);
    camera->ChangeCameraMode(Mode::ORBIT);
    dt::PointerEventData drag;
    // Far longer than a real drag, so the pitch is sure to run into its limit. Dragging down
    // raises orbitX.
    drag.delta = dt::Vec2(0.0f, -1000.0f);
    camera->OnDrag(drag);
    EXPECT_FLOAT_EQ(camera->orbitX, camera->maxOrbitY);

    camera->useRotationInFPSMode = true;
    camera->ChangeCameraMode(Mode::FPS);
    drag.delta = dt::Vec2(-1000.0f, 1000.0f);
    camera->OnDrag(drag);
    // The axes cross over: orbitX is the pitch, moved by the vertical drag and held by the limits
    // named Y, while orbitY is the yaw, moved by the horizontal drag and held by those named X.
    EXPECT_FLOAT_EQ(camera->orbitX, camera->minFpsRotationY);
    EXPECT_FLOAT_EQ(camera->orbitY, camera->minFpsRotationX);
}

TEST_F(CameraTest, ClosingTheSettingsMakesTheDragFollowTheInverseSwitch) {
    TestCar car = MakeCar();
    CarCamera* camera = MakeCamera();
    EXPECT_FALSE(camera->Inverted) << "no settings panel";

    // The panel is made after the camera, so the camera has to notice its closing without having
    // found it at creation.
    GameSettings* settings = InverseLookPanel();
    dt::Prefs::SetInt("inverse_look", 1);
    // Changing the stored switch alone does nothing yet; the camera takes the new value when the
    // panel is hidden.
    EXPECT_FALSE(camera->Inverted);
    settings->Hide();
    EXPECT_TRUE(camera->Inverted);

    camera->useRotationInTPSMode = true;
    camera->SetPlayerCar(car.object);
    dt::PointerEventData drag;
    drag.delta = dt::Vec2(10.0f, 0.0f);
    camera->OnDrag(drag);
    // The same drag of 10 gives +2 when the look is not inverted.
    EXPECT_FLOAT_EQ(camera->orbitY, -2.0f);
}

// --- crashes

TEST_F(CameraTest, ACrashShakesTheChaseViewOnlyFromFiveMetresASecondAlongTheNormal) {
    TestCar car = MakeCar();
    CarCamera* camera = MakeCamera();
    camera->SetPlayerCar(car.object);
    Drive(car, dt::Vec3(0.0f), 1.0f);
    // Taken after a second at rest, when the view has settled. The camera's right has unit length,
    // so it serves as the crash normal.
    const dt::Vec3 side = camera->transform()->right();

    camera->Collision(Crash(side, side * 4.9f));
    EXPECT_FLOAT_EQ(camera->index, 0.0f);
    EXPECT_EQ(camera->collisionPos, dt::Vec3(0.0f));
    // Fast, but along the surface: nothing into the normal.
    camera->Collision(Crash(side, camera->transform()->forward() * 20.0f));
    EXPECT_FLOAT_EQ(camera->index, 0.0f);
    // The total speed is about 20.4 m/s, but only 4 m/s of it runs along the normal, which is
    // still under the limit of 5.
    camera->Collision(Crash(side, side * 4.0f + camera->transform()->forward() * 20.0f));
    EXPECT_FLOAT_EQ(camera->index, 0.0f);

    camera->Collision(Crash(side, side * 12.0f));
    // The strength is the speed along the normal divided by 5, here 2.4.
    EXPECT_NEAR(camera->index, 12.0f / 5.0f, 1e-4f);
    // The push is against the normal and in proportion to the impact: 12 / 30 * 5 gives 2, with a
    // minus sign.
    EXPECT_NEAR(camera->collisionPos.x, -12.0f / 30.0f * 5.0f, 1e-3f);
    // The hit also narrows the target angle by one degree for each m/s, counted from the angle
    // shown at that moment.
    EXPECT_NEAR(camera->targetFieldOfView, camera->cam->fieldOfView - 12.0f, 1e-3f);

    // The shake fades back to rest.
    Drive(car, dt::Vec3(0.0f), 3.0f);
    // The shake moves the pivot, not the camera object itself, so a pivot back at zero means that
    // nothing of it is left.
    EXPECT_NEAR(glm::length(camera->pivot->localPosition()), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(camera->index, 0.0f);
}

TEST_F(CameraTest, OnlyTheFollowedCarsCollisionsReachTheCamera) {
    TestCar first = MakeCar();
    TestCar second = MakeCar();
    auto* firstController = first.object->AddComponent<dt::VehicleController>();
    auto* secondController = second.object->AddComponent<dt::VehicleController>();
    CarCamera* camera = MakeCamera();
    camera->SetPlayerCar(first.object);
    // Taking the second car must also stop listening to the first one, or a crash of the car left
    // behind would still shake the view.
    camera->SetPlayerCar(second.object);
    const dt::Contact hit = Crash(camera->transform()->right(), camera->transform()->right() * 20.0f);
    firstController->OnContactEnter(hit);
    EXPECT_FLOAT_EQ(camera->index, 0.0f);
    secondController->OnContactEnter(hit);
    // 20 m/s along the normal divided by 5 gives 4.
    EXPECT_NEAR(camera->index, 4.0f, 1e-4f);
}

TEST_F(CameraTest, CrashesDoNotShakeOtherModesOrADisabledCamera) {
    TestCar car = MakeCar();
    CarCamera* camera = MakeCamera();
    camera->SetPlayerCar(car.object);
    camera->ChangeCameraMode(Mode::FPS);
    // At 30 m/s along the normal this is far over the limit of 5, so only the mode can be what
    // keeps the shake away.
    camera->Collision(Crash(dt::Vec3(1.0f, 0.0f, 0.0f), dt::Vec3(30.0f, 0.0f, 0.0f)));
    EXPECT_FLOAT_EQ(camera->index, 0.0f);

    // Back in the mode that does shake, so the disabled state alone has to stop the second crash.
    camera->ChangeCameraMode(Mode::TPS);
    camera->SetEnabled(false);
    camera->Collision(Crash(dt::Vec3(1.0f, 0.0f, 0.0f), dt::Vec3(30.0f, 0.0f, 0.0f)));
    EXPECT_FLOAT_EQ(camera->index, 0.0f);
}

// --- a paused game

TEST_F(CameraTest, APausedGameLeavesEveryModeWhereItWasWithoutNaN) {
    dt::GameObject::Create("Roadside")->AddComponent<dt::FixedCamera>();
    dt::GameObject::Create("Cinematic")->AddComponent<dt::CinematicCamera>();
    // Walks the modes by number, including those the cycle does not offer, such as ORBIT, TOP and
    // CINEMATIC.
    for (int m = 0; m < CarCamera::kModeCount; ++m) {
        TestCar car = MakeCar();
        car.object->transform()->SetPosition(dt::Vec3(10.0f * m, 0.0f, 0.0f));
        CarCamera* camera = MakeCamera();
        camera->SetPlayerCar(car.object);
        camera->ChangeCameraMode(static_cast<Mode>(m));
        Drive(car, dt::Vec3(0.0f, 0.0f, 20.0f), 1.0f);
        // With the scale at zero the frames still run but no game time passes, so any smoothing
        // that divides by the frame's time would yield NaN or infinity.
        dt::Time::SetTimeScale(0.0f);
        const dt::Vec3 before = camera->transform()->position();
        // 30 paused frames. The velocity is still set to 20 m/s, yet neither the car nor the view
        // may move.
        Drive(car, dt::Vec3(0.0f, 0.0f, 20.0f), 0.5f);
        const dt::Vec3 after = camera->transform()->position();
        EXPECT_TRUE(Finite(after)) << CarCamera::ModeName(static_cast<Mode>(m));
        EXPECT_TRUE(Finite(camera->pivot->localPosition())) << CarCamera::ModeName(static_cast<Mode>(m));
        EXPECT_TRUE(std::isfinite(camera->cam->fieldOfView));
        EXPECT_NEAR(glm::distance(before, after), 0.0f, 1e-4f) << CarCamera::ModeName(static_cast<Mode>(m));
        // Must be restored before the next pass, whose first second of driving needs time to run.
        dt::Time::SetTimeScale(1.0f);
        // Lets go of the car first, so that the camera is no longer its child when the two objects
        // are destroyed one by one.
        camera->SetPlayerCar(nullptr);
        dt::GameObject::Destroy(camera->gameObject());
        dt::GameObject::Destroy(car.object);
        Frames(1, kFrame);
    }
}

TEST_F(CameraTest, TheTopViewLeadsTheCarWithSpeed) {
    TestCar car = MakeCar();
    // Away from the world origin, which the top view's smoothing takes as "no point yet".
    car.object->transform()->SetPosition(dt::Vec3(5.0f, 0.0f, 5.0f));
    CarCamera* camera = MakeCamera();
    camera->useTopCameraMode = true;
    camera->SetPlayerCar(car.object);
    camera->ChangeCameraMode(Mode::TOP);
    // 100 km/h is about 27.8 m/s, enough to bring both the lead and the view size to their maximum
    // once four seconds have smoothed them in.
    Drive(car, dt::Vec3(0.0f, 0.0f, 100.0f / 3.6f), 4.0f);
    EXPECT_NEAR(camera->distanceOffset, camera->maximumZDistanceOffset, 0.1f);
    EXPECT_NEAR(camera->cam->orthographicSize, camera->maximumOrtSize, 0.1f);
    // The camera should be ahead of the car in its direction of travel, which is +z here.
    const dt::Vec3 lead = camera->transform()->position() - car.object->transform()->position();
    EXPECT_GT(lead.z, 5.0f);
    EXPECT_LT(lead.z, 11.0f);
}

TEST_F(CameraTest, SmoothApproachKeepsTheCameraForPointsAtTheOriginOrABadRate) {
    CarCamera* camera = MakeCamera();
    camera->transform()->SetPosition(dt::Vec3(3.0f, 4.0f, 5.0f));
    Frames(1, kFrame);
    const dt::Vec3 a(1.0f), b(2.0f), c(3.0f), zero(0.0f);
    // A first point exactly at the origin counts as not set yet, so the camera's present position
    // is returned instead of a sweep from the world's centre.
    EXPECT_EQ(camera->SmoothApproach(zero, b, c, 1.0f), dt::Vec3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(camera->SmoothApproach(a, b, c, NAN), dt::Vec3(3.0f, 4.0f, 5.0f));
    // A rate of zero is refused just like NaN, so the result is the camera's position and not the
    // first point.
    EXPECT_EQ(camera->SmoothApproach(a, b, c, 0.0f), dt::Vec3(3.0f, 4.0f, 5.0f));
    const dt::Vec3 moved = camera->SmoothApproach(a, b, c, 10.0f);
    EXPECT_TRUE(Finite(moved));
    // The first and last points are about 3.46 apart; the result only has to land closer to the
    // last one, so the test does not fix the exact curve.
    EXPECT_LT(glm::distance(moved, c), glm::distance(a, c));
}

// --- keys

TEST_F(CameraTest, TheKeysSlowTimeAndChangeTheCameraOnlyWithAKeyboard) {
    TestCar car = MakeCar();
    CarCamera* camera = MakeCamera();
    camera->SetPlayerCar(car.object);
    const dt::VehicleKeys keys = dt::VehicleSettings::Instance().keys;

    dt::Input::InjectKeyDown(keys.slowMotion);
    Frames(2, kFrame);
    // Time stays slow for as long as the key is held and returns to full speed on release; it is
    // not a toggle.
    EXPECT_FLOAT_EQ(dt::Time::timeScale(), 0.2f);
    dt::Input::InjectKeyUp(keys.slowMotion);
    Frames(1, kFrame);
    EXPECT_FLOAT_EQ(dt::Time::timeScale(), 1.0f);

    dt::Input::InjectKeyDown(keys.changeCamera);
    Frames(1, kFrame);
    // Released so that the press further down counts as a new one. One press must move exactly one
    // step, from TPS to FPS.
    dt::Input::InjectKeyUp(keys.changeCamera);
    Frames(1, kFrame);
    EXPECT_EQ(camera->cameraMode, Mode::FPS);

    // From here the same keys must do nothing: a working press would have gone on to WHEEL and
    // slowed time to 0.2.
    dt::VehicleSettings::Instance().keyboardPresent = false;
    dt::Input::InjectKeyDown(keys.changeCamera);
    dt::Input::InjectKeyDown(keys.slowMotion);
    Frames(1, kFrame);
    EXPECT_EQ(camera->cameraMode, Mode::FPS);
    EXPECT_FLOAT_EQ(dt::Time::timeScale(), 1.0f);
}

// --- the holder and leaving the car

TEST_F(CameraTest, TheHolderFindsTheCameraWhileItIsInactive) {
    CarCamera* camera = MakeCamera();
    // Switched off before the holder exists, so the holder's search has to include inactive
    // objects.
    camera->gameObject()->SetActive(false);
    auto* holder = dt::GameObject::Create("Holder")->AddComponent<CarCameraHolder>();
    EXPECT_EQ(holder->Camera.get(), camera);
    EXPECT_EQ(CarCameraHolder::SceneCamera(), camera);
}

TEST_F(CameraTest, StoppingFollowingPutsTheCameraAtTheRootSoItOutlivesTheCar) {
    TestCar car = MakeCar();
    CarCamera* camera = MakeCamera();
    camera->SetPlayerCar(car.object);
    // While it follows, the camera is a child of the car and would be destroyed along with it.
    ASSERT_EQ(camera->transform()->parent(), car.object->transform());
    camera->SetPlayerCar(nullptr);
    EXPECT_EQ(camera->transform()->parent(), nullptr);
    dt::Ref<CarCamera> kept = camera;
    dt::GameObject::Destroy(car.object);
    // Gives the destruction time to take effect before the reference is checked; a camera lost
    // with the car would leave it empty.
    Frames(2, kFrame);
    EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace camera_test
