#pragma once
// The main menu: the showroom (every catalogue car on the turntable the
// camera orbits, a row of car toggles, the shown car's data and how a locked
// car opens), the garage for the shown car, the level selection behind
// "Drive" (every start through the preloader) and the privacy panel.
#include "platform/engine/Scene.h"

namespace drivetown {

void BuildMenuScene(dt::Scene& scene);

}  // namespace drivetown
