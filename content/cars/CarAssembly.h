#pragma once
// CarAssembly: the full cars of the catalogue, as object templates. A full
// car is its model (CarModels) with every game component the game hangs on a
// car: the car's part list and its openable parts (doors with their windows
// linked, hood, trunk, gas cap) with sounds and touch controls, the seat and
// get-out point, tank and odometer, lamps, horn, radio, hazard switch, trunk
// slots, dashboard needles, camera mounts and chase-camera framing, and on the
// police car the siren; the door markers and the tuning controller, which
// loads nothing by itself (the spawner does).
//
// Templates, per model named N (CarModelTraits::name): "N" the game car,
// "N Garage" the showroom model (no physics), "N AI" the racer's car (the
// game car: the AI driver is not part of the game yet), and, for network
// creation, "N Online" (the game car with a network view, its networked
// parts and, under the audio sources, the kBrakeSqueal source a replica plays
// while its owner brakes).
//
// Limits: RegisterTemplates runs once at start-up, before the first scene
// makes a car; registering again replaces the templates. Sounds are made once
// and shared by every car.
#include "content/cars/CarModels.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

class CarAssembly {
public:
    // The layer of the touch controls' trigger spheres (the scenes' thumb layer).
    static constexpr int kThumbLayer = 10;
    static constexpr int kCabinThumbLayer = 12;  // the dashboard's controls, for the driver only
    // The networked car's brake squeal source.
    static constexpr const char* kBrakeSqueal = "Brake Squeal AudioSource";

    // A full game car of `traits` under `parent`; `networked` adds a network view.
    static dt::GameObject* BuildGameCar(const CarModelTraits& traits, dt::Transform* parent,
                                        bool networked = false);
    // Registers every template above with the catalogue's registry and the
    // network templates with the network client; also the tuning's wheel and
    // spoiler models and its named materials.
    static void RegisterTemplates();
};

}  // namespace drivetown
