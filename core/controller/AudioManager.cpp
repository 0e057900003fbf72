/*
 * Joins the camera mode and the in-car state into one yes or no for scene audio. Both listeners
 * are added on enable and removed on disable: the bus one by an equal pair of object and method,
 * the camera one by the id stored in cameraListener_, since its lambda cannot be matched again.
 * OnStart sends a first value, so audio need not wait for a change.
 */
#include "core/controller/AudioManager.h"

#include "core/events/GlobalEvents.h"

namespace drivetown {

namespace {
using InCarListener = GlobalEvents::GlobalDelegate<bool, EnterExitCar*>;
}

void AudioManager::OnCreate() {
    if (!carCamera) carCamera = gameObject()->GetComponent<CarCamera>();
    if (!gameController) gameController = dt::GameObject::FindFirst<GameController>(true);
}

void AudioManager::OnEnable() {
    cameraListener_ = CarCamera::onCameraChanged().AddListener(
        [this](CarCamera* camera, CarCamera::CameraMode mode) { OnCameraChanged(camera, mode); });
    GlobalEvents::onPlayerInCarStateChanged.Subscribe(
        InCarListener::Bind<&AudioManager::OnPlayerInCarStateChanged>(this));
}

void AudioManager::OnDisable() {
    CarCamera::onCameraChanged().RemoveListener(cameraListener_);
    GlobalEvents::onPlayerInCarStateChanged.Unsubscribe(
        InCarListener::Bind<&AudioManager::OnPlayerInCarStateChanged>(this));
}

void AudioManager::OnStart() {
    const GameController* controller = gameController.get();
    onPlayerInCar.Invoke(controller && controller->IsPlayerInCar() && CameraInFirstPerson());
}

bool AudioManager::CameraInFirstPerson() const {
    const CarCamera* camera = carCamera.get();
    return camera && camera->cameraMode == CarCamera::CameraMode::FPS;
}

void AudioManager::OnCameraChanged(CarCamera* camera, CarCamera::CameraMode mode) {
    // Adopts the first camera to report when none was found at creation, so later in-car changes
    // can ask it for its mode.
    if (!carCamera && camera) carCamera = camera;
    onPlayerInCar.Invoke(mode == CarCamera::CameraMode::FPS);
}

void AudioManager::OnPlayerInCarStateChanged(bool playerInCar, EnterExitCar*) {
    onPlayerInCar.Invoke(playerInCar && CameraInFirstPerson());
}

}  // namespace drivetown
