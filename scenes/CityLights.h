#pragma once
// The city's street lamps at night and its cameras' cull distances.

namespace drivetown {

// Gives every street lamp a flare that fades with the distance, switched on
// at dusk and off at dawn by the scene's sun, and every camera of the scene
// the cull distances of the city's small things (pedestrians, cars, boats,
// shop windows), scaled by the quality level. Called once, after the
// cameras are made.
void BuildCityLights();

}  // namespace drivetown
