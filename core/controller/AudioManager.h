#pragma once
// AudioManager: on the car camera's object, tells scene-configured audio
// whether the player hears the car from the inside: true exactly while the
// player drives with the camera in its first-person mode. Told at start, on
// every camera mode change and on every in-car state change.
#include "core/controller/GameController.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "vehicle/camera/CarCamera.h"

namespace drivetown {

class AudioManager : public dt::Component {
public:
    dt::Notification<bool> onPlayerInCar;  // scene-bound
    dt::Ref<CarCamera>
        carCamera;  // on the same object, found on creation when not set; else the first to report
    dt::Ref<GameController> gameController;  // found on creation when not set

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

private:
    bool CameraInFirstPerson() const;
    void OnCameraChanged(CarCamera* camera, CarCamera::CameraMode mode);
    void OnPlayerInCarStateChanged(bool playerInCar, EnterExitCar* car);

    dt::Notification<CarCamera*, CarCamera::CameraMode>::ListenerId cameraListener_ = 0;
};

}  // namespace drivetown
