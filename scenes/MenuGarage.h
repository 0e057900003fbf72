#pragma once
// The garage of the main menu: the player's default car as its showroom model
// on a turntable the menu camera orbits, the garage's service and its menu.
// The model is made when the garage is first opened.
#include "platform/engine/GameObject.h"
#include "service/MenuService.h"
#include "ui/GUIGroup.h"

namespace dt {
class Camera;
}

namespace drivetown {

// The garage under the scene's root; `mainMenu` is hidden while it is open.
// Returns the service; its `adverts` are for the scene to wire to the ad manager.
MenuService* BuildMenuGarage(dt::Camera& camera, GUIGroup& mainMenu);

// Opens the garage: the default car's model placed (once) and the service entered.
void OpenMenuGarage(MenuService& garage);

}  // namespace drivetown
