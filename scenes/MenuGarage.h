#pragma once
// The garage of the main menu: it tunes the car shown on the showroom's
// turntable, which the menu camera orbits; the garage's service and its menu.
// A turntable with no car gets the default car's model when the garage opens.
#include "platform/engine/GameObject.h"
#include "service/MenuService.h"
#include "ui/GUIGroup.h"

namespace dt {
class Camera;
}

namespace drivetown {

// The garage under the scene's root; `mainMenu` is hidden while it is open.
// Returns the service; its `adverts` are for the scene to wire to the ad manager.
MenuService* BuildMenuGarage(dt::Camera& camera, GUIGroup& mainMenu, dt::Transform& turntable);

// Opens the garage on the shown car (the default car's model placed when none is) and enters the service.
void OpenMenuGarage(MenuService& garage);

}  // namespace drivetown
