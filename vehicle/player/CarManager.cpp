/*
 * Makes the player's car from the catalogue's default entry and hands it over as the current car.
 * The work runs in a fixed order: model, stored tuning, player settings, then PlayerCar, so the
 * car becomes current only when it is fully set up.
 */
#include "vehicle/player/CarManager.h"

#include "core/player/PlayerCar.h"
#include "platform/engine/Log.h"
#include "tuning/controller/TuningController.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/catalogue/CarSettings.h"

namespace drivetown {

// Components expected on the car object itself are looked up there alone; the others are searched
// for through its descendants, inactive ones included. Whatever is not found leaves its reference
// empty.
CarManager::Car::Car(dt::GameObject* carObject) {
    if (!carObject) return;
    controller = carObject->GetComponent<dt::VehicleController>();
    enterExit = carObject->GetComponentInChildren<EnterExitCar>(true);
    behaviour = carObject->GetComponent<CarBehaviour>();
    horn = carObject->GetComponentInChildren<Horn>(true);
    siren = carObject->GetComponentInChildren<Siren>(true);
    networkView = carObject->GetComponent<dt::NetworkView>();
}

// The controller is asked first because it sits on the car object. The fallback gives the object
// that holds enterExit, which may be a descendant.
dt::GameObject* CarManager::Car::gameObject() const {
    if (dt::VehicleController* car = controller.get()) return car->gameObject();
    if (EnterExitCar* car = enterExit.get()) return car->gameObject();
    return nullptr;
}

// Does not touch PlayerCar or the settings; a caller that wants the car driven must do both, as
// OnCreate does. Without a place it uses the origin and no rotation.
dt::GameObject* CarManager::SpawnCar(CarState& car, const dt::Transform* place) {
    const dt::Vec3 position = place ? place->position() : dt::Vec3(0.0f);
    const dt::Quat rotation = place ? place->rotation() : dt::IdentityQuat();
    dt::GameObject* carObject = car.InstantiateGameModel(position, rotation, nullptr, false);
    // The car is made before its CarStateHolder is filled: the controller finds its entry again.
    if (carObject)
        if (auto* tuning = carObject->GetComponent<TuningController>()) {
            tuning->Initialize();
            tuning->Load();
        }
    return carObject;
}

void CarManager::OnCreate() {
    CarSettings* settings = CarSettings::Instance();
    // The catalogue itself logs the one error line of a missing catalogue.
    CarState* car = settings ? settings->ResolveDefaultCar() : nullptr;
    if (!car) return;
    if (!carSpawn) dt::Log::Warning("CarManager: no spawn point; the car is made at the origin");
    dt::GameObject* carObject = SpawnCar(*car, carSpawn.get());
    if (!carObject) return;
    if (auto* vehicle = carObject->GetComponent<dt::VehicleController>())
        GameSettings::ApplyToCar(GameSettings::Instance(), *vehicle);
    PlayerCar::SetCar(carObject);
}

}  // namespace drivetown
