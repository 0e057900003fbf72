/*
 * Swaps the player between walking and driving. Enter and Exit are the guarded entry points, with
 * opened telling whether the car can be entered, while GetIn and GetOut do the swap on the walker,
 * camera, controller and dashboard. The walker is kept as a weak reference during the ride, so
 * getting out has to cope with it being gone.
 */
#include "vehicle/player/EnterExitCar.h"

#include <vector>

#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/vehicle/VehicleSettings.h"
#include "vehicle/camera/CarCamera.h"
#include "vehicle/camera/CarCameraHolder.h"

namespace drivetown {

// References that are already set are kept; only empty ones are searched for. An existing get-out
// child is reused as placed, otherwise one is made 1.5 units along the car's negative local x.
void EnterExitCar::OnCreate() {
    if (!carController) carController = gameObject()->GetComponent<dt::VehicleController>();
    if (!getOutPosition) {
        dt::Transform* existing = transform()->FindChild(kGetOutName);
        if (!existing) {
            existing = dt::GameObject::Create(kGetOutName, transform())->transform();
            existing->SetLocalPosition(dt::Vec3(-1.5f, 0.0f, 0.0f));
            existing->SetLocalRotation(dt::IdentityQuat());
        }
        getOutPosition = existing;
    }
    if (!dashboard) dashboard = dt::GameObject::FindFirst<dt::VehicleDashboard>(true);
    if (!carCamera) {
        if (CarCamera* camera = CarCameraHolder::SceneCamera()) carCamera = camera->gameObject();
    }
}

// Repeated each physics step, so an empty car stays without control even if other code switches it
// on.
void EnterExitCar::OnFixedStep() {
    if (!isPlayerIn && carController) carController->canControl = false;
}

// A second Enter before Exit is ignored, which keeps the first player from being replaced and left
// hidden. Exit has the matching guard.
void EnterExitCar::Enter(dt::GameObject* newPlayer) {
    if (!opened) return;
    player = newPlayer;
    GetIn();
    opened = false;
}

void EnterExitCar::Exit() {
    if (opened) return;
    GetOut();
    opened = true;
}

void EnterExitCar::GetIn() {
    if (dt::GameObject* walker = player.get()) walker->SetActive(false);
    // Set before control is given below, since OnFixedStep takes control away from a car that has
    // nobody in.
    isPlayerIn = true;
    dt::GameObject* camera = carCamera.get();
    if (!camera) return;
    if (auto* carCameraComponent = camera->GetComponent<CarCamera>())
        carCameraComponent->SetPlayerCar(gameObject());
    if (dt::GameObject* walker = player.get()) {
        walker->transform()->SetLocalPosition(dt::Vec3(0.0f));
        walker->transform()->SetLocalRotation(dt::IdentityQuat());
    }
    camera->SetActive(true);
    dt::VehicleController* controller = carController.get();
    if (controller) controller->canControl = true;
    if (dt::VehicleDashboard* board = dashboard.get()) {
        board->gameObject()->SetActive(true);
        board->SetVehicle(controller);
    }
    // The engine may still be running from an earlier ride when keepEnginesAlive is set, so it is
    // started only when it is off.
    if (controller && !controller->engineRunning()) controller->StartEngine();
}

void EnterExitCar::GetOut() {
    isPlayerIn = false;
    dt::GameObject* walker = player.get();
    if (walker && getOutPosition) {
        // Upright whatever the car's tilt: only the heading is kept.
        const dt::Vec3 euler = getOutPosition->eulerAngles();
        // The walker is moved while still inactive. A get-out rotation of (10, 90, 5) places them
        // at (0, 90, 0).
        walker->transform()->SetPositionAndRotation(getOutPosition->position(),
                                                    dt::QuatFromEuler(dt::Vec3(0.0f, euler.y, 0.0f)));
    }
    if (dt::GameObject* camera = carCamera.get()) {
        // The chase and mounted views hang the camera under the car: let go of
        // the car first, so removing the car later cannot take the scene's
        // camera with it.
        if (auto* carCameraComponent = camera->GetComponent<CarCamera>())
            carCameraComponent->SetPlayerCar(nullptr);
        camera->SetActive(false);
    }
    if (walker) {
        // The player's colliders come back only once the object is active
        // again, so they start from the new place, not from where they left.
        std::vector<dt::Collider*> switched;
        // Only colliders that were enabled are switched off and remembered, so one that was
        // disabled before stays disabled afterwards. The search includes inactive objects because
        // the walker is still inactive here.
        for (dt::Collider* collider : walker->GetComponentsInChildren<dt::Collider>(true)) {
            if (!collider->enabled()) continue;
            collider->SetEnabled(false);
            switched.push_back(collider);
        }
        walker->SetActive(true);
        for (dt::Collider* collider : switched) collider->SetEnabled(true);
    } else {
        // The rest of the exit still runs without a walker, so the car gives up control and the
        // dashboard is hidden.
        dt::Log::Warning("EnterExitCar: the player who got in is gone; nobody is placed at the car");
    }
    if (dt::VehicleController* controller = carController.get()) {
        // Control ends at once and does not wait for the next physics step.
        controller->canControl = false;
        if (!dt::VehicleSettings::Instance().keepEnginesAlive) controller->StopEngine();
    }
    if (dt::VehicleDashboard* board = dashboard.get()) board->gameObject()->SetActive(false);
}

}  // namespace drivetown
