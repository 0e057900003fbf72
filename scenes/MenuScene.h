#pragma once
// The main menu: a title and a "Drive" button that takes the player to the
// city through the preloader, over a plain camera picture. A minimal menu
// until the showroom menu is built.
#include "platform/engine/Scene.h"

namespace drivetown {

void BuildMenuScene(dt::Scene& scene);

}  // namespace drivetown
