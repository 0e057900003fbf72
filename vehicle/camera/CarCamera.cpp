/*
 * Moves the camera rig of the player's car through its view modes. SetPlayerCar collects the car's
 * parts and ResetCamera attaches the rig for the current mode; after that OnFrame smooths speed
 * and field of view, and OnLateFrame runs the step of the mode. Drags, the controller stick and
 * collisions do not move the rig themselves: they change shared orbit angles, offsets and targets
 * that the steps read. When a part for the wanted mode is missing, TPS is shown while the wanted
 * mode is remembered and stored.
 */
#include "vehicle/camera/CarCamera.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "core/player/PlayerCar.h"
#include "core/state/GameState.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/vehicle/VehicleSettings.h"
#include "platform/vehicle/cameras/CinematicCamera.h"
#include "platform/vehicle/cameras/FixedCamera.h"
#include "platform/vehicle/cameras/HoodCamera.h"
#include "platform/vehicle/cameras/VehicleCameraSettings.h"
#include "platform/vehicle/cameras/WheelCamera.h"
#include "ui/settings/GameSettings.h"

namespace drivetown {

using dt::Quat;
using dt::Vec3;

namespace {

// The order must match the values of CameraMode, since ModeName and ParseMode convert by index.
// The names are also what GameState stores, so a renamed mode makes an older stored choice
// unknown. They must be in capitals, because ParseMode raises only its input.
constexpr std::array<std::string_view, CarCamera::kModeCount> kModeNames = {
    "TPS", "FPS", "WHEEL", "FIXED", "CINEMATIC", "TOP", "ORBIT"};
constexpr float kSlowMotionScale = 0.2f;

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// Moves `from` towards `to` along the shorter arc, in degrees.
float LerpAngle(float from, float to, float t) {
    // From 350 to 10 the difference is -340, which becomes +20, so the camera turns 20 degrees and
    // not 340 back. The result is not wrapped (370 here), which fmod absorbs on the next call.
    float delta = std::fmod(to - from, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    if (delta < -180.0f) delta += 360.0f;
    return from + delta * Clamp01(t);
}

bool IsFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

std::string_view CarCamera::ModeName(CameraMode mode) {
    const int i = static_cast<int>(mode);
    // A value outside the enum gives an empty name.
    return i >= 0 && i < kModeCount ? kModeNames[static_cast<std::size_t>(i)] : std::string_view();
}

std::optional<CarCamera::CameraMode> CarCamera::ParseMode(std::string_view name) {
    for (int i = 0; i < kModeCount; ++i) {
        const std::string_view candidate = kModeNames[static_cast<std::size_t>(i)];
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (std::size_t c = 0; c < name.size() && same; ++c)
            same = std::toupper(static_cast<unsigned char>(name[c])) == candidate[c];
        if (same) return static_cast<CameraMode>(i);
    }
    return std::nullopt;
}

dt::Notification<CarCamera*, CarCamera::CameraMode>& CarCamera::onCameraChanged() {
    // One notification serves every car camera, so the sender is passed as the first argument.
    static dt::Notification<CarCamera*, CameraMode> changed;
    return changed;
}

void CarCamera::OnCreate() {
    playerCarListener_ = PlayerCar::Follow<&CarCamera::OnPlayerCarChanged>(this);
    if (!cam) cam = gameObject()->GetComponentInChildren<dt::Camera>(true);
    if (!pivot) {
        dt::Transform* camTransform = cam ? cam->transform() : nullptr;
        // The pivot carries shake and look offsets apart from the rig's own pose, so it has to be
        // a separate transform between the rig and the camera. A camera directly under the rig
        // gets a new one.
        if (camTransform && camTransform->parent() && camTransform->parent() != transform()) {
            pivot = camTransform->parent();
        } else {
            dt::Transform* made = dt::GameObject::Create("Pivot", transform())->transform();
            if (camTransform) camTransform->SetParent(made, false);
            pivot = made;
        }
    }
    // Kept so that OnFrame can return to it when the slow motion key is released.
    orgTimeScale = dt::Time::timeScale();

    const std::optional<std::string> stored = GameState::CameraMode();
    if (!stored) {
        GameState::SetCameraMode(ModeName(cameraMode));
    } else if (const std::optional<CameraMode> parsed = ParseMode(*stored)) {
        cameraMode = *parsed;
    } else {
        dt::Log::Warning("CarCamera: stored camera mode " + dt::Log::Quote(*stored) +
                         " is unknown, using TPS");
        // The replacement is stored too, so the same unknown name is not met again at the next
        // creation.
        cameraMode = CameraMode::TPS;
        GameState::SetCameraMode(ModeName(cameraMode));
    }
    // Both start equal to cameraMode; otherwise the first ResetCamera would take the difference
    // for a new choice.
    wantedMode_ = shownMode_ = cameraMode;
    cameraModeIndex = static_cast<int>(cameraMode);
    // A car handed over while this object had never been active is mounted now, in the stored mode.
    if (playerCar) {
        UpdatePlayerCar();
        ResetCamera();
    }
}

void CarCamera::OnEnable() {
    // Read on every enable because no listener is registered while disabled, and the panel may
    // have closed in between.
    ReadInversion();
    settingsListener_ = GameSettings::onSettingsClosed().AddListener([this] { ReadInversion(); });
}

void CarCamera::OnDisable() {
    GameSettings::onSettingsClosed().RemoveListener(settingsListener_);
}

void CarCamera::OnDestroy() {
    // The collision listener captures this object, so it must be gone before the object is.
    FollowCollisions(nullptr);
    PlayerCar::Unfollow(playerCarListener_);
}

// Registered from creation to destruction and not per enable: an inactive rig has to hear that the
// player is in a car again to switch itself back on.
void CarCamera::OnPlayerCarChanged() {
    gameObject()->SetActive(PlayerCar::InCar());
}

void CarCamera::FollowCollisions(dt::VehicleController* car) {
    // The same car again keeps its listener, so a collision is not handled twice.
    if (collisionSource_.get() == car) return;
    if (dt::VehicleController* previous = collisionSource_.get())
        previous->onCollision.RemoveListener(collisionListener_);
    collisionSource_ = car;
    collisionListener_ =
        car ? car->onCollision.AddListener([this](const dt::Contact& contact) { Collision(contact); }) : 0;
}

void CarCamera::ReadInversion() {
    const GameSettings* settings = GameSettings::Instance();
    Inverted = settings && settings->InverseControl();
}

void CarCamera::SetPlayerCar(dt::GameObject* car) {
    playerCar = car ? car->transform() : nullptr;
    FollowCollisions(car ? car->GetComponent<dt::VehicleController>() : nullptr);
    if (!car) {
        playerRigid = nullptr;
        if (dt::FixedCamera* fixed = fixedCam.get()) fixed->StopTracking();
        if (dt::CinematicCamera* cinematic = cinematicCam.get()) cinematic->SetTarget(nullptr);
        // The rig may hang under the car or one of the cameras, so it is taken to the scene root
        // when there is no car to follow.
        transform()->SetParent(nullptr);
        return;
    }
    // Has to come before the reset, which picks the mode and its mount from the parts found here.
    UpdatePlayerCar();
    ResetCamera();
}

void CarCamera::SetPlayerCarTransform(dt::Transform* car) {
    // Refreshes the parts without resetting the mode, so the rig keeps its present parent until
    // the next ResetCamera.
    playerCar = car;
    UpdatePlayerCar();
}

void CarCamera::UpdatePlayerCar() {
    dt::Transform* car = playerCar.get();
    if (!car) return;
    dt::GameObject* object = car->gameObject();
    if (const auto* settings = object->GetComponent<dt::VehicleCameraSettings>()) {
        TPSDistance = settings->distance;
        TPSHeight = settings->height;
    }
    // A body on the car object itself is preferred; children are searched only without one.
    dt::Rigidbody* body = object->GetComponent<dt::Rigidbody>();
    playerRigid = body ? body : object->GetComponentInChildren<dt::Rigidbody>(true);
    hoodCam = object->GetComponentInChildren<dt::HoodCamera>(true);
    wheelCam = object->GetComponentInChildren<dt::WheelCamera>(true);
    // Only active scene cameras: the car camera is put under them.
    fixedCam = dt::GameObject::FindFirst<dt::FixedCamera>();
    cinematicCam = dt::GameObject::FindFirst<dt::CinematicCamera>();
    // Starts at the car, pitched by 10 degrees. TPS and ORBIT are attached with their world pose
    // kept and so begin from here.
    transform()->SetPositionAndRotation(car->position(),
                                        car->rotation() * dt::QuatFromEuler(Vec3(10.0f, 0.0f, 0.0f)));
}

bool CarCamera::HasPartsFor(CameraMode mode) const {
    switch (mode) {
        case CameraMode::FPS:
            return static_cast<bool>(hoodCam);
        case CameraMode::WHEEL:
            return static_cast<bool>(wheelCam);
        case CameraMode::FIXED:
            return static_cast<bool>(fixedCam);
        case CameraMode::CINEMATIC:
            return static_cast<bool>(cinematicCam);
        default:
            // The remaining modes need nothing but the car itself.
            return true;
    }
}

// Used when cycling through the modes. ChangeCameraMode does not ask it, so a direct call can
// choose a mode that is not offered here.
bool CarCamera::IsModeAvailable(CameraMode mode) const {
    bool offered = false;
    switch (mode) {
        case CameraMode::TPS:
            offered = useTPSCameraMode;
            break;
        case CameraMode::FPS:
            offered = useHoodCameraMode;
            break;
        case CameraMode::WHEEL:
            offered = useWheelCameraMode;
            break;
        case CameraMode::FIXED:
            offered = useFixedCameraMode;
            break;
        case CameraMode::CINEMATIC:
            offered = useCinematicCameraMode;
            break;
        case CameraMode::TOP:
            offered = useTopCameraMode;
            break;
        case CameraMode::ORBIT:
            offered = useOrbitCameraMode;
            break;
    }
    return offered && HasPartsFor(mode);
}

CarCamera::CameraMode CarCamera::Effective(CameraMode wanted) const {
    // Without a car there are no parts to judge by, so the wish is kept as it is.
    if (!playerCar || HasPartsFor(wanted)) return wanted;
    dt::Log::Debug(std::string("CarCamera: this car has no part for ") + std::string(ModeName(wanted)) +
                   ", showing TPS");
    return CameraMode::TPS;
}

void CarCamera::SetPivotLocal(const Vec3& position, const Quat& rotation) {
    if (dt::Transform* p = pivot.get()) {
        p->SetLocalPosition(position);
        p->SetLocalRotation(rotation);
    }
}

// Keeping the world pose lets a smoothed mode move on from where the rig is; otherwise the rig
// snaps exactly onto the new parent.
void CarCamera::AttachTo(dt::Transform* parent, bool keepWorldPose) {
    transform()->SetParent(parent, keepWorldPose);
    if (!keepWorldPose) {
        transform()->SetLocalPosition(Vec3(0.0f));
        transform()->SetLocalRotation(dt::IdentityQuat());
    }
}

void CarCamera::ResetCamera() {
    // Stopped for every mode first; the FIXED case below starts it again.
    if (dt::FixedCamera* fixed = fixedCam.get()) fixed->StopTracking();
    tiltAngle = 0.0f;
    collisionPos = Vec3(0.0f);
    collisionRot = dt::IdentityQuat();
    SetPivotLocal(collisionPos, collisionRot);
    // Undoes the orthographic projection that TopStep may have set.
    if (dt::Camera* c = cam.get()) c->projection = dt::Projection::Perspective;

    dt::Transform* car = playerCar.get();
    if (car) {
        // A mode written straight into cameraMode since the last reset is the new choice.
        if (cameraMode != shownMode_) wantedMode_ = cameraMode;
        // If WHEEL is wanted and the car has no wheel camera, cameraMode becomes TPS while
        // wantedMode_ stays WHEEL, so the next car that has one shows it.
        cameraMode = Effective(wantedMode_);
        switch (cameraMode) {
            case CameraMode::TPS:
                AttachTo(car, true);
                orbitX = orbitY = 0.0f;
                targetFieldOfView = TPSMaximumFOV;
                // Starts at the car's own heading, so the view does not swing round from an angle
                // left by earlier use.
                currentRotationAngle = car->eulerAngles().y;
                break;
            case CameraMode::FPS:
                // Effective has already replaced modes whose part is missing, which is why this
                // case and the next ones use their part unchecked.
                AttachTo(hoodCam->transform(), false);
                orbitX = orbitY = 0.0f;
                targetFieldOfView = hoodCameraFOV;
                hoodCam->FixShake();
                break;
            case CameraMode::WHEEL:
                AttachTo(wheelCam->transform(), false);
                targetFieldOfView = wheelCameraFOV;
                break;
            case CameraMode::FIXED:
                AttachTo(fixedCam->transform(), false);
                targetFieldOfView = 60.0f;
                fixedCam->SetTarget(car);
                fixedCam->StartTracking();
                break;
            case CameraMode::CINEMATIC: {
                dt::Transform* mount =
                    cinematicCam->pivot ? cinematicCam->pivot.get() : cinematicCam->transform();
                AttachTo(mount, false);
                targetFieldOfView = 30.0f;
                cinematicCam->SetTarget(car);
                break;
            }
            case CameraMode::TOP:
                transform()->SetParent(nullptr);
                targetFieldOfView = minimumOrtSize;
                SetPivotLocal(Vec3(0.0f), dt::IdentityQuat());
                targetPosition = car->position() + car->forward() * distanceOffset;
                transform()->SetPosition(car->position());
                // Gives SmoothApproach a fresh past; old positions would drag the view in from
                // where TOP was last used.
                pastFollowerPosition = car->position();
                pastTargetPosition = targetPosition;
                break;
            case CameraMode::ORBIT:
                AttachTo(car, true);
                orbitX = orbitY = 0.0f;
                targetFieldOfView = orbitCameraFOV;
                break;
        }
    }
    transform()->SetLocalScale(Vec3(1.0f));
    cameraModeIndex = static_cast<int>(cameraMode);
    // Taken after the fallback, so a later difference from cameraMode can only be a direct write
    // to it.
    shownMode_ = cameraMode;
}

void CarCamera::NextCameraMode() {
    const bool anyOffered = useTPSCameraMode || useHoodCameraMode || useWheelCameraMode ||
                            useFixedCameraMode || useTopCameraMode || useOrbitCameraMode ||
                            useCinematicCameraMode;
    if (anyOffered) {
        // A full round ends at the starting mode, so a sole available mode is chosen again. Index
        // 6 is followed by (6 + 1) % 7 = 0. Counting starts from the mode shown, not from the
        // wanted one.
        for (int step = 0; step < kModeCount; ++step) {
            cameraModeIndex = (cameraModeIndex + 1) % kModeCount;
            const auto mode = static_cast<CameraMode>(cameraModeIndex);
            if (IsModeAvailable(mode)) {
                ChangeCameraMode(mode);
                return;
            }
        }
    }
    // Reached when nothing is offered or every offered mode lacks its part.
    ChangeCameraMode(CameraMode::TPS);
}

void CarCamera::ChangeCameraMode(CameraMode mode) {
    wantedMode_ = mode;
    // Stores the wish and not the fallback, so a car without the part does not erase the player's
    // choice.
    GameState::SetCameraMode(ModeName(mode));
    cameraMode = Effective(mode);
    // Updated before ResetCamera, which would otherwise read a fallback to TPS as a new wish and
    // overwrite wantedMode_.
    shownMode_ = cameraMode;
    // Listeners run before the rig is attached for the new mode.
    onCameraChanged().Invoke(this, cameraMode);
    ResetCamera();
}

void CarCamera::OnFrame() {
    dt::Transform* car = playerCar.get();
    const dt::Rigidbody* body = playerRigid.get();
    if (!car || !body) {
        // Looks for the parts again each frame until a body turns up.
        if (car) UpdatePlayerCar();
        return;
    }
    const float dt = dt::Time::deltaTime();
    LookByController(dt);
    const Vec3 localVelocity = car->InverseTransformDirection(body->velocity());
    // A forward velocity of 20 aims at 72; with a step of 0.02 s, 6 percent of the gap is closed,
    // so 0 becomes 4.32. Reversing makes speed negative. A non-finite velocity is skipped because
    // it would stay in this running value for good.
    if (std::isfinite(localVelocity.z)) speed += (localVelocity.z * 3.6f - speed) * Clamp01(3.0f * dt);
    // Drains the swing started by Collision by 5 per second, so the largest value of 10 lasts two
    // seconds.
    if (index > 0.0f) index = std::max(0.0f, index - 5.0f * dt);
    // At 0.02 s a tenth of the gap is closed: from 60 towards 80 gives 62.
    if (dt::Camera* c = cam.get())
        c->fieldOfView += (targetFieldOfView - c->fieldOfView) * Clamp01(5.0f * dt);

    const dt::VehicleSettings& settings = dt::VehicleSettings::Instance();
    if (settings.keyboardPresent) {
        if (dt::Input::IsKeyHeld(settings.keys.slowMotion))
            dt::Time::SetTimeScale(kSlowMotionScale);
        else if (dt::Input::WasKeyReleased(settings.keys.slowMotion))
            dt::Time::SetTimeScale(orgTimeScale);
    }
}

void CarCamera::OnLateFrame() {
    dt::Transform* car = playerCar.get();
    if (!car || !playerRigid || !car->gameObject()->activeInHierarchy()) return;
    const float dt = dt::Time::deltaTime();
    switch (cameraMode) {
        case CameraMode::TPS:
            TpsStep(dt);
            break;
        case CameraMode::FPS:
            FpsStep(dt);
            break;
        case CameraMode::WHEEL:
            break;
        case CameraMode::FIXED:
            // Taken out of any parent so that it does not move along with one; the rig stays
            // mounted beneath it.
            if (dt::FixedCamera* fixed = fixedCam.get()) fixed->transform()->SetParent(nullptr);
            break;
        case CameraMode::CINEMATIC:
            if (dt::CinematicCamera* cinematic = cinematicCam.get()) {
                cinematic->transform()->SetParent(nullptr);
                // Replaces the starting value from ResetCamera with the zoom the cinematic camera
                // asks for.
                targetFieldOfView = cinematic->targetFieldOfView;
            }
            break;
        case CameraMode::TOP:
            TopStep();
            break;
        case CameraMode::ORBIT:
            OrbitStep();
            break;
    }
    // Counts up here and is zeroed by OnDrag; TPS and FPS return to the straight view once it
    // passes resetCameraTime.
    timeWhileNotDrag += dt;
    const dt::VehicleSettings& settings = dt::VehicleSettings::Instance();
    // Checked after the step, so a new mode takes its first step in the next late frame.
    if (settings.keyboardPresent && dt::Input::WasKeyPressed(settings.keys.changeCamera)) NextCameraMode();
}

void CarCamera::TpsStep(float dt) {
    dt::Transform* car = playerCar.get();
    const dt::Rigidbody* body = playerRigid.get();
    if (timeWhileNotDrag > resetCameraTime) orbitX = orbitY = 0.0f;
    // With limits of 50 and 70, speed 75 and index 0 this is 50 + 10 + 5 = 65. After a collision
    // the falling index runs through the cosine and makes the view swing.
    targetFieldOfView = TPSMinimumFOV +
                        (TPSMaximumFOV - TPSMinimumFOV) * std::min(std::abs(speed) / 150.0f, 1.0f) +
                        5.0f * std::cos(index);

    const float vx = car->InverseTransformDirection(body->velocity()).x;
    // Sideways velocity below 1 gives no tilt, which keeps the view still on a straight road. At
    // 10 the tilt is -0.2 * maximumTilt.
    const float side = vx >= 1.0f ? -1.0f : (vx <= -1.0f ? 1.0f : 0.0f);
    tiltAngle = maximumTilt * side * std::min(std::abs(vx) / 50.0f, 1.0f);
    if (!std::isfinite(tiltAngle)) tiltAngle = 0.0f;

    float wantedYaw = car->eulerAngles().y + orbitY;
    // Looks backwards when reversing; the threshold keeps slow manoeuvring from turning the view
    // round.
    if (speed < -10.0f) wantedYaw += 180.0f;
    currentRotationAngle = LerpAngle(currentRotationAngle, wantedYaw, TPSRotationDamping * dt);

    const Vec3 carPosition = car->position();
    const float cameraHeight = transform()->position().y;
    // Only the height is smoothed; x and z are set exactly, so the horizontal distance to the car
    // stays TPSDistance.
    targetPosition.y =
        cameraHeight + (carPosition.y + TPSHeight - cameraHeight) * Clamp01(TPSHeightDamping * dt);
    const float yaw = glm::radians(currentRotationAngle);
    // Yaw 0 puts the rig at z - TPSDistance, behind a car that faces +z; yaw 90 puts it at x -
    // TPSDistance.
    targetPosition.x = carPosition.x - std::sin(yaw) * TPSDistance;
    targetPosition.z = carPosition.z - std::cos(yaw) * TPSDistance;
    // With a non-finite target the rig keeps its last pose.
    if (IsFinite(targetPosition)) {
        transform()->SetPosition(targetPosition);
        // Aims one unit above the car's origin. The tilt is added afterwards because LookAt sets
        // the whole rotation, and it is held to 10 degrees either way whatever maximumTilt says.
        transform()->LookAt(carPosition + Vec3(0.0f, 1.0f, 0.0f));
        const Vec3 look = transform()->eulerAngles();
        transform()->SetRotation(
            dt::QuatFromEuler(Vec3(look.x, look.y, std::clamp(tiltAngle, -10.0f, 10.0f))));
    }

    // Two stages: the collision offset fades to zero while the pivot chases it, so a hit is felt
    // as a push and a return instead of a jump.
    const float f = Clamp01(5.0f * dt);
    collisionPos += (Vec3(0.0f) - collisionPos) * f;
    if (dt != 0.0f) collisionRot = glm::slerp(collisionRot, dt::IdentityQuat(), f);
    if (dt::Transform* p = pivot.get()) {
        p->SetLocalPosition(p->localPosition() + (collisionPos - p->localPosition()) * f);
        p->SetLocalRotation(glm::slerp(p->localRotation(), collisionRot, f));
    }
}

void CarCamera::FpsStep(float dt) {
    if (timeWhileNotDrag > resetCameraTime) {
        orbitX = orbitY = 0.0f;
        orbitRotation = dt::IdentityQuat();
    }
    // The angles are turned into a target that the pivot approaches below, so a reset to zero
    // glides back instead of snapping.
    orbitRotation = dt::QuatFromEuler(Vec3(orbitX, orbitY, 0.0f));
    dt::Transform* p = pivot.get();
    if (!p) return;
    if (useRotationInFPSMode)
        p->SetLocalRotation(glm::slerp(p->localRotation(), orbitRotation, Clamp01(10.0f * dt)));
    else
        p->SetLocalRotation(dt::IdentityQuat());
}

// Follows a target that moves evenly during the frame, so the lag does not depend on the frame
// rate as a plain lerp would. On one axis, with past position and past target 10, target 12 and t
// = 1: v = 2, f = 2, and the result is 12 - 2 + 2 * 0.368 = 10.74.
dt::Vec3 CarCamera::SmoothApproach(const Vec3& pastPosition, const Vec3& pastTarget, const Vec3& target,
                                   float rate) const {
    const Vec3 current = transform()->position();
    constexpr float kAtOrigin = 1e-10f;
    // A position practically at the world origin counts as not set yet, and the rig stays where it
    // is.
    if (!std::isfinite(rate) || glm::dot(pastPosition, pastPosition) < kAtOrigin ||
        glm::dot(pastTarget, pastTarget) < kAtOrigin || glm::dot(target, target) < kAtOrigin)
        return current;
    const float t = dt::Time::deltaTime() * rate;
    // A paused game (zero step) would divide by zero below.
    if (!(t > 0.0f) || !std::isfinite(t)) return current;
    const Vec3 v = (target - pastTarget) / t;
    const Vec3 f = pastPosition - pastTarget + v;
    const Vec3 result = target - v + f * std::exp(-t);
    return IsFinite(result) ? result : current;
}

void CarCamera::TopStep() {
    dt::Transform* car = playerCar.get();
    // Uses the offset from the previous step; the one for the current speed is worked out below.
    targetPosition = car->position() + car->forward() * distanceOffset;
    dt::Camera* c = cam.get();
    if (c && useOrthoForTopCamera) c->projection = dt::Projection::Orthographic;
    // At speed 50 this is 0.5: half the largest look-ahead and a size midway between the limits.
    const float d = std::min(std::abs(speed) / 100.0f, 1.0f);
    distanceOffset = maximumZDistanceOffset * d;
    const float size = minimumOrtSize + (maximumOrtSize - minimumOrtSize) * d;
    // Both projections get the same number: OnFrame eases the field of view towards it, while the
    // orthographic size takes it at once.
    targetFieldOfView = size;
    if (c) c->orthographicSize = size;
    // The floor of 0.5 keeps the rate above zero; at zero SmoothApproach returns the current
    // position and the view would stop short of a standing car.
    transform()->SetPosition(SmoothApproach(pastFollowerPosition, pastTargetPosition, targetPosition,
                                            std::max(std::abs(speed), 0.5f)));
    transform()->SetRotation(dt::QuatFromEuler(topCameraAngle));
    pastFollowerPosition = transform()->position();
    pastTargetPosition = targetPosition;
    // Backs the camera away along the rig's own view direction, so topCameraAngle decides from
    // which side it looks down.
    if (dt::Transform* p = pivot.get()) p->SetLocalPosition(Vec3(0.0f, 0.0f, -topCameraDistance));
}

void CarCamera::OrbitStep() {
    const dt::Transform* car = playerCar.get();
    orbitRotation = dt::QuatFromEuler(Vec3(orbitX, orbitY, 0.0f));
    // The same rotation places and turns the rig, so it faces the car from any angle. The angles
    // are in world space, so the view does not turn with the car.
    orbitPosition = car->position() + orbitRotation * Vec3(0.0f, 0.0f, -TPSDistance);
    transform()->SetPositionAndRotation(orbitPosition, orbitRotation);
}

void CarCamera::LookByController(float dt) {
    int slot = -1;
    // The first connected controller is used.
    for (int s = 0; s < dt::Input::kMaxControllers && slot < 0; ++s)
        if (dt::Input::isControllerConnected(s)) slot = s;
    if (slot < 0 || !std::isfinite(dt)) return;
    const float x = dt::Input::controllerAxis(slot, dt::ControllerAxis::RightX);
    const float y = dt::Input::controllerAxis(slot, dt::ControllerAxis::RightY);
    // The cap of 0.9 keeps the divisor 1 - zone below away from zero.
    const float zone = std::isfinite(stickDeadZone) ? std::clamp(stickDeadZone, 0.0f, 0.9f) : 0.0f;
    const float length = std::sqrt(x * x + y * y);
    if (!std::isfinite(length) || length <= zone) return;
    // Rescaled so that looking starts from zero at the edge of the dead zone. With zone 0.2 and
    // length 0.6 the strength is 0.4 / 0.8 = 0.5; dividing by the length keeps only the stick's
    // direction.
    const float scaled = std::min((length - zone) / (1.0f - zone), 1.0f) / length;
    // The stick's y grows downwards, a drag's upwards.
    dt::PointerEventData drag;
    // A held stick is a state and not a movement, so it is multiplied by the frame time to act
    // like a drag of that length.
    drag.delta = dt::Vec2(x, -y) * (scaled * stickLookSpeed * dt);
    OnDrag(drag);
}

void CarCamera::OnDrag(const dt::PointerEventData& event) {
    // Restarts the wait before TPS and FPS straighten the view, for stick input as well.
    timeWhileNotDrag = 0.0f;
    float dx = event.delta.x;
    float dy = event.delta.y;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    if (!Inverted) {
        dx = -dx;
        dy = -dy;
    }
    const bool turns = (cameraMode == CameraMode::TPS && useRotationInTPSMode) ||
                       (cameraMode == CameraMode::FPS && useRotationInFPSMode) ||
                       cameraMode == CameraMode::ORBIT;
    if (!turns) return;
    // Dragging 10 to the right without inversion gives dx = -10, so with orbitXSpeed 5 the yaw
    // grows by 1 degree.
    orbitY -= dx * orbitXSpeed * 0.02f;
    orbitX += dy * orbitYSpeed * 0.02f;
    if (cameraMode == CameraMode::FPS) {
        // orbitX is the pitch, turned by vertical drags, so it takes the limits named Y; the yaw
        // takes those named X.
        orbitX = std::clamp(orbitX, minFpsRotationY, maxFpsRotationY);
        orbitY = std::clamp(orbitY, minFpsRotationX, maxFpsRotationX);
    } else if (cameraMode == CameraMode::ORBIT) {
        orbitX = std::clamp(orbitX, minOrbitY, maxOrbitY);
    }
}

void CarCamera::Collision(const dt::Contact& contact) {
    // Only TpsStep fades the collision offset, so in another mode it would stay on the rig's
    // state.
    if (!isActiveAndEnabled() || cameraMode != CameraMode::TPS || contact.contactCount < 1) return;
    const Vec3 n = contact.normal;
    const Vec3 r = contact.relativeVelocity;
    if (!IsFinite(n) || !IsFinite(r)) return;
    const Vec3 up = transform()->up();
    // Weakens hits along the rig's up axis: a landing, with its normal straight up, shrinks to
    // nothing, while a wall keeps its full strength.
    const Vec3 c = r * (1.0f - std::abs(glm::dot(n, up)));
    const float length = glm::length(c);
    const Vec3 direction = length > 0.00001f ? c / length : Vec3(0.0f);
    // Ignores light and grazing contacts: strength 10 head-on counts as 10, but with a normal that
    // matches by 0.3 it counts as 3 and is dropped.
    if (length * std::abs(glm::dot(n, direction)) < 5.0f) return;

    // A hit of 15 along one axis gives 0.5 here, which moves the offset by 2.5 units and turns the
    // view by up to 25 degrees.
    collisionVector = transform()->InverseTransformDirection(c) / 30.0f;
    collisionPos -= collisionVector * 5.0f;
    collisionRot = dt::QuatFromEuler(
        Vec3(-collisionVector.z * 50.0f, -collisionVector.y * 50.0f, -collisionVector.x * 50.0f));
    const float relativeSpeed = glm::length(r);
    const float fieldOfView = cam ? cam->fieldOfView : targetFieldOfView;
    // From a view of 60 a hit at 20 aims at 45, as the cut stops at 15; TpsStep sets its own
    // target again on its next run.
    targetFieldOfView = fieldOfView - std::min(relativeSpeed, 15.0f);
    // A hit at 20 gives 4, which OnFrame drains in 0.8 seconds while TpsStep turns it into a swing
    // of the view.
    index = std::min(relativeSpeed / 5.0f, 10.0f);
}

}  // namespace drivetown
