#pragma once
// The city as a game scene: the generated city with its harbour, and the game
// objects a drive needs, created in the order the game reads them (see
// CityScene.cpp for the order and the layers).
#include "platform/engine/Scene.h"

namespace drivetown {

void BuildCityScene(dt::Scene& scene);

}  // namespace drivetown
