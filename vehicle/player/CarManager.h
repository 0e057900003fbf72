#pragma once
// CarManager: spawns the player's car when a game scene is created and makes
// it the current car (PlayerCar::SetCar).
//
// On creation it resolves the default car in the catalogue (the stored one, or
// the first entry when none is stored or the stored id has left the
// catalogue; the key then names the car spawned), makes it at carSpawn, gives
// it (with its stored tuning applied) the damage switch and the gearbox of the settings
// (GameSettings::ApplyToCar) and makes it PlayerCar's current car. Without a catalogue it logs one error and
// spawns nothing; without a spawn point the car stands at the origin.
//
// CarManager::Car is the record through which the other subsystems reach the
// current car's components. It holds weak references only; any of them reads
// as none when the car lacks that part or has been destroyed.
#include "interaction/devices/Horn.h"
#include "interaction/devices/Siren.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/net/NetworkView.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/player/EnterExitCar.h"

namespace drivetown {

class CarState;

class CarManager : public dt::Component {
public:
    struct Car {
        Car() = default;
        // Gathers the record from a car object; an empty record for nullptr.
        explicit Car(dt::GameObject* carObject);

        dt::Ref<dt::VehicleController> controller;  // on the car object
        dt::Ref<EnterExitCar> enterExit;            // on the car object or below
        dt::Ref<CarBehaviour> behaviour;            // on the car object
        dt::Ref<Horn> horn;                         // below the car object, or none
        dt::Ref<Siren> siren;                       // below it, inactive ones included, or none
        dt::Ref<dt::NetworkView> networkView;       // on the car object, or none

        // The car object (the controller's), or nullptr once it is gone.
        dt::GameObject* gameObject() const;
        // Whether the car object still exists.
        bool Exists() const { return gameObject() != nullptr; }
    };

    dt::Ref<dt::Transform> carSpawn;  // where the car is made; the origin when none

    // Makes `car`'s game model at `place` (not networked) and loads its stored
    // tuning into its TuningController (when it has one); nullptr when the
    // model cannot be made (logged by the catalogue).
    static dt::GameObject* SpawnCar(CarState& car, const dt::Transform* place);

    void OnCreate() override;
};

}  // namespace drivetown
