/*
 * Answers the scenario runner's questions about the running game by looking things up afresh on
 * each call; the methods here store nothing. The player and the current car come from the static
 * PlayerCar contract, and the parts, seat, hitch and catalogue state are then found as components
 * on that car or below it. Money, showroom camera and city layout are searched for in the scene by
 * type. A missing link in such a chain ends in null, false, nullopt or an empty string, so callers
 * have to test the result.
 */
#include "scenario/GameView.h"

#include "core/player/PlayerCar.h"
#include "core/state/GameState.h"
#include "economy/PlayerMoney.h"
#include "platform/engine/GameObject.h"
#include "platform/vehicle/VehicleController.h"
#include "scenes/CityLayoutHolder.h"
#include "vehicle/camera/MouseOrbitImproved.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarStateHolder.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/player/EnterExitCar.h"
#include "vehicle/trailer/TrailerConnection.h"

namespace drivetown {

namespace scenario {

bool GameView::Find() {
    return PlayerCar::Car() != nullptr || PlayerCar::Player() != nullptr;
}

bool GameView::InCar() const {
    return PlayerCar::InCar();
}

dt::VehicleController* GameView::Car() const {
    return PlayerCar::Controller();
}

CarBehaviour* GameView::CarParts() const {
    dt::GameObject* car = PlayerCar::Car();
    return car ? car->GetComponent<CarBehaviour>() : nullptr;
}

dt::Transform* GameView::GetOutPoint() const {
    dt::GameObject* car = PlayerCar::Car();
    const EnterExitCar* seat = car ? car->GetComponentInChildren<EnterExitCar>(true) : nullptr;
    return seat ? seat->getOutPosition.get() : nullptr;
}

dt::GameObject* GameView::Walker() const {
    return PlayerCar::Player();
}

std::optional<std::int32_t> GameView::Money() const {
    PlayerMoney* money = dt::GameObject::FindFirst<PlayerMoney>();
    if (!money) return std::nullopt;
    return money->Money();
}

// A current car without a CarStateHolder, or whose holder has no state, gives an empty id. The
// stored default is read just when there is no current car.
std::string GameView::PlayerCarId() const {
    if (dt::GameObject* car = PlayerCar::Car()) {
        const CarStateHolder* holder = car->GetComponent<CarStateHolder>();
        return holder && holder->state ? holder->state->id : std::string();
    }
    return GameState::DefaultCar();
}

std::optional<float> GameView::ShowroomYaw() const {
    const MouseOrbitImproved* orbit = dt::GameObject::FindFirst<MouseOrbitImproved>();
    if (!orbit) return std::nullopt;
    return orbit->x;
}

bool GameView::TrailerCoupled() const {
    dt::GameObject* car = PlayerCar::Car();
    const TrailerConnection* hitch = car ? car->GetComponentInChildren<TrailerConnection>() : nullptr;
    return hitch && hitch->IsTrailerConnected();
}

// A scene without a city layout and a name the layout does not know both end as nullopt.
std::optional<dt::Vec3> GameView::LotCentre(const std::string& name) const {
    const auto* holder = dt::GameObject::FindFirst<CityLayoutHolder>(true);
    const CityLot* lot = holder ? holder->layout.FindLot(name) : nullptr;
    if (!lot) return std::nullopt;
    return lot->center;
}

}  // namespace scenario

}  // namespace drivetown
