#pragma once
// CarCamera: the camera that follows the player's car, in one of seven modes:
// chase (TPS), driver's view from the hood mount (FPS), wheel view (WHEEL),
// roadside (FIXED), cinematic (CINEMATIC), top view (TOP) and free orbit
// (ORBIT). Its object is active only while the player drives: it follows
// PlayerCar from creation to destruction (so also while inactive) and is
// active exactly while the player sits in the current car.
//
// Layout: this object -> `pivot` (shake and TOP distance) -> the rendering
// dt::Camera `cam`. On creation the rendering camera is found among the
// descendants; a missing pivot is made as a "Pivot" child holding it.
//
// Calls: every frame the smoothed speed, the shake phase and the field of
// view advance (and the slow-motion key is read when a keyboard is present);
// after the frame calls the mode's step moves the camera and the
// change-camera key cycles the modes. Smoothing follows
// value += (target - value) * clamp01(rate * time step), so a paused game
// (a zero step) leaves everything where it is.
//
// Persistence: the mode's name ("TPS", "FPS", ...) in GameState::CameraMode.
// The first run stores the configured mode; a stored name that does not parse
// (case-insensitive) is logged and replaced by TPS.
//
// Missing parts: a mode whose mount or scene camera is missing (FPS without a
// hood mount, ...) shows the chase view instead and says TPS, while the stored
// choice is kept for the next car. A mode written into cameraMode directly is
// taken as the choice at the next reset (SetPlayerCar).
//
// Limits: main thread only; one followed car at a time.
#include <optional>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/ui/Selectable.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/cameras/CinematicCamera.h"
#include "platform/vehicle/cameras/FixedCamera.h"
#include "platform/vehicle/cameras/HoodCamera.h"
#include "platform/vehicle/cameras/WheelCamera.h"

namespace drivetown {

class CarCamera : public dt::Component {
public:
    enum class CameraMode { TPS = 0, FPS, WHEEL, FIXED, CINEMATIC, TOP, ORBIT };
    static constexpr int kModeCount = 7;

    // "TPS", "FPS", ...
    static std::string_view ModeName(CameraMode mode);
    // Case-insensitive; none for anything else.
    static std::optional<CameraMode> ParseMode(std::string_view name);

    // Listeners are called after every mode change.
    static dt::Notification<CarCamera*, CameraMode>& onCameraChanged();

    // --- followed car and parts
    dt::Ref<dt::Transform> playerCar;
    dt::Ref<dt::Rigidbody> playerRigid;
    dt::Ref<dt::Camera> cam;
    dt::Ref<dt::Transform> pivot;
    dt::Ref<dt::HoodCamera> hoodCam;
    dt::Ref<dt::WheelCamera> wheelCam;
    dt::Ref<dt::FixedCamera> fixedCam;
    dt::Ref<dt::CinematicCamera> cinematicCam;

    CameraMode cameraMode = CameraMode::TPS;

    // --- modes offered when cycling
    bool useTPSCameraMode = true;
    bool useHoodCameraMode = true;
    bool useWheelCameraMode = true;
    bool useFixedCameraMode = true;
    bool useTopCameraMode = false;
    bool useOrbitCameraMode = false;
    bool useCinematicCameraMode = false;

    bool useRotationInFPSMode = false;
    bool useRotationInTPSMode = false;
    float resetCameraTime = 3.0f;  // seconds without a drag before TPS/FPS drop the offsets

    // --- TOP
    bool useOrthoForTopCamera = true;
    dt::Vec3 topCameraAngle{45.0f, 45.0f, 0.0f};
    float distanceOffset = 0.0f;
    float maximumZDistanceOffset = 10.0f;
    float topCameraDistance = 100.0f;
    float minimumOrtSize = 10.0f;
    float maximumOrtSize = 20.0f;

    // --- TPS
    float TPSDistance = 6.0f;
    float TPSHeight = 1.5f;
    float TPSHeightDamping = 5.0f;
    float TPSRotationDamping = 3.0f;
    float TPSMinimumFOV = 50.0f;
    float TPSMaximumFOV = 60.0f;
    float maximumTilt = 15.0f;

    float targetFieldOfView = 60.0f;  // or the orthographic size in TOP
    float hoodCameraFOV = 65.0f;
    float wheelCameraFOV = 60.0f;
    float orbitCameraFOV = 50.0f;

    // --- running state
    float tiltAngle = 0.0f;
    int cameraModeIndex = 0;
    float speed = 0.0f;  // smoothed forward speed, km/h (negative when reversing)
    dt::Vec3 collisionVector{0.0f};
    dt::Vec3 collisionPos{0.0f};
    dt::Quat collisionRot = dt::IdentityQuat();
    float index = 0.0f;   // crash shake phase, decays to 0
    float orbitX = 0.0f;  // drag pitch, degrees
    float orbitY = 0.0f;  // drag yaw, degrees
    float minOrbitY = -20.0f;
    float maxOrbitY = 80.0f;
    float orbitXSpeed = 10.0f;
    float orbitYSpeed = 10.0f;
    float minFpsRotationY = -20.0f;
    float maxFpsRotationY = 80.0f;
    float minFpsRotationX = -80.0f;
    float maxFpsRotationX = 80.0f;
    dt::Vec3 orbitPosition{0.0f};
    dt::Quat orbitRotation = dt::IdentityQuat();
    float currentRotationAngle = 0.0f;
    float orgTimeScale = 1.0f;
    float timeWhileNotDrag = 0.0f;
    bool Inverted = false;
    // A game controller's right stick turns the view as a drag of
    // stickLookSpeed pixels a second would at full tilt, past its dead zone.
    float stickLookSpeed = 600.0f;
    float stickDeadZone = 0.15f;
    dt::Vec3 targetPosition{0.0f};
    dt::Vec3 pastFollowerPosition{0.0f};
    dt::Vec3 pastTargetPosition{0.0f};

    // Follow this car and reset the camera in the current mode. Null stops
    // following and puts the camera at the scene root, so it outlives the car.
    void SetPlayerCar(dt::GameObject* car);
    // Follow this transform and refresh its parts, without a reset.
    void SetPlayerCarTransform(dt::Transform* car);
    // Re-reads the car's camera settings, body and mounts, and the scene's cameras.
    void UpdatePlayerCar();
    void ResetCamera();

    void NextCameraMode();
    void ChangeCameraMode(CameraMode mode);
    // A drag on the in-car overlay's drag area.
    void OnDrag(const dt::PointerEventData& event);
    // The game controller's right stick, as a drag; every frame.
    void LookByController(float dt);
    // The followed car hit something: shakes the chase view. Called through
    // the followed car's VehicleController::onCollision.
    void Collision(const dt::Contact& contact);
    // The offered mode, checking the mounts and scene cameras it needs.
    bool IsModeAvailable(CameraMode mode) const;

    // The interpolation of the top view: where the camera goes this step. A
    // rate or a step that is not finite and positive, or any point at the
    // origin, keeps the camera's current position.
    dt::Vec3 SmoothApproach(const dt::Vec3& pastPosition, const dt::Vec3& pastTargetPosition,
                            const dt::Vec3& target, float rate) const;

    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;
    void OnLateFrame() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Listens to the collisions of the followed car only.
    void FollowCollisions(dt::VehicleController* car);
    void ReadInversion();
    // The mode shown for `wanted`: TPS when the mount or scene camera it needs is missing.
    CameraMode Effective(CameraMode wanted) const;
    bool HasPartsFor(CameraMode mode) const;
    void TpsStep(float dt);
    void FpsStep(float dt);
    void TopStep();
    void OrbitStep();
    void SetPivotLocal(const dt::Vec3& position, const dt::Quat& rotation);
    // Attaches this object to `parent` with a zero local pose (or keeping the world pose).
    void AttachTo(dt::Transform* parent, bool keepWorldPose);
    void OnPlayerCarChanged();

    dt::Notification<>::ListenerId settingsListener_ = 0;
    dt::Notification<>::ListenerId playerCarListener_ = 0;
    // The player's choice, kept while a car without its mount shows TPS.
    CameraMode wantedMode_ = CameraMode::TPS;
    CameraMode shownMode_ = CameraMode::TPS;  // cameraMode as this component last set it
    dt::Ref<dt::VehicleController> collisionSource_;
    dt::Notification<const dt::Contact&>::ListenerId collisionListener_ = 0;
};

}  // namespace drivetown
