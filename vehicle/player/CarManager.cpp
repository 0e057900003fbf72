#include "vehicle/player/CarManager.h"

#include "core/controller/GameController.h"
#include "platform/engine/Log.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/catalogue/CarSettings.h"

CarManager::Car::Car(dt::GameObject* carObject) {
    if (!carObject) return;
    controller = carObject->GetComponent<dt::VehicleController>();
    enterExit = carObject->GetComponentInChildren<EnterExitCar>(true);
    behaviour = carObject->GetComponent<CarBehaviour>();
    horn = carObject->GetComponentInChildren<Horn>(true);
    siren = carObject->GetComponentInChildren<Siren>(true);
    networkView = carObject->GetComponent<dt::NetworkView>();
}

dt::GameObject* CarManager::Car::gameObject() const {
    if (dt::VehicleController* car = controller.get()) return car->gameObject();
    if (EnterExitCar* car = enterExit.get()) return car->gameObject();
    return nullptr;
}

dt::GameObject* CarManager::SpawnCar(CarState& car, const dt::Transform* place) {
    const dt::Vec3 position = place ? place->position() : dt::Vec3(0.0f);
    const dt::Quat rotation = place ? place->rotation() : dt::IdentityQuat();
    return car.InstantiateGameModel(position, rotation, nullptr, false);
}

void CarManager::OnCreate() {
    CarSettings* settings = CarSettings::Instance();
    auto* controller = dt::GameObject::FindFirst<GameController>(true);
    // The catalogue itself logs the one error line of a missing catalogue.
    CarState* car = settings ? settings->ResolveDefaultCar() : nullptr;
    if (!car) return;
    if (!carSpawn) dt::Log::Warning("CarManager: no spawn point; the car is made at the origin");
    dt::GameObject* carObject = SpawnCar(*car, carSpawn.get());
    if (!carObject) return;
    Car record(carObject);
    if (dt::VehicleController* vehicle = record.controller.get()) {
        GameSettings* gameSettings = GameSettings::Instance();
        vehicle->damageEnabled = gameSettings ? gameSettings->DamageEnabled() : true;
    }
    if (controller) {
        controller->SetCurrentCar(record);
    } else {
        dt::Log::Warning("CarManager: no game controller in the scene; the car is not made current");
    }
}
