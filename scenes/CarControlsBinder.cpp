/*
 * Connects the current car's player input to the canvas on this component's own object. It looks
 * the car up again on each enable, so a changed current car is picked up then.
 */
#include "scenes/CarControlsBinder.h"

#include "core/controller/GameController.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehiclePlayerInput.h"

namespace drivetown {

void CarControlsBinder::OnEnable() {
    const GameController* game = dt::GameObject::FindFirst<GameController>(true);
    dt::GameObject* car = game ? game->CurrentCar().gameObject() : nullptr;
    if (!car || !car->GetComponent<dt::VehicleController>()) return;
    car->GetOrAddComponent<dt::VehiclePlayerInput>()->SetCanvas(gameObject()->GetComponent<dt::Canvas>());
}

}  // namespace drivetown
