#pragma once
// The city's day and night: the cycle on the scene's sun, its colours, and
// the street lamps and lit windows it switches.
#include "platform/engine/GameObject.h"

namespace drivetown {

class Sun;

// Puts a Sun on `sunObject` (which holds the directional light), marks the
// lamps' and windows' materials for the night's glow and switches the lamps'
// lights on at dusk and off at dawn. Called once, after the city is built.
Sun* BuildCityDayNight(dt::GameObject* sunObject);

}  // namespace drivetown
