#include "scenario/GameView.h"

#include "core/controller/GameController.h"
#include "platform/engine/GameObject.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/player/EnterExitCar.h"

namespace scenario {

bool GameView::Find() {
    controller_ = dt::GameObject::FindFirst<GameController>();
    return controller_.get() != nullptr;
}

bool GameView::InCar() const {
    const GameController* game = controller_.get();
    return game && game->IsPlayerInCar();
}

dt::VehicleController* GameView::Car() const {
    const GameController* game = controller_.get();
    return game ? game->CurrentCar().controller.get() : nullptr;
}

CarBehaviour* GameView::CarParts() const {
    const GameController* game = controller_.get();
    return game ? game->CurrentCar().behaviour.get() : nullptr;
}

dt::Transform* GameView::GetOutPoint() const {
    const GameController* game = controller_.get();
    const EnterExitCar* car = game ? game->CurrentCar().enterExit.get() : nullptr;
    return car ? car->getOutPosition.get() : nullptr;
}

dt::GameObject* GameView::Walker() const {
    const GameController* game = controller_.get();
    return game ? game->player() : nullptr;
}

}  // namespace scenario
