#pragma once
// The city's life: its navigation mesh (built at load, or read from the cache
// beside the player's data) and the controllers that fill the streets around
// the camera.
#include "content/city/CityLayout.h"

namespace drivetown {

// Traffic in the city (on by default). Scripted drives switch it off: their
// routes expect free lanes.
inline bool cityTrafficEnabled = true;
// Pedestrians on the sidewalks (on by default); scripted runs switch them off
// with the traffic unless asked for city life.
inline bool cityPedestriansEnabled = true;

// Called once, right after the city is built and before anything else with a
// static collider stands in the scene (the mesh is the city's alone, so the
// layout's hash keys it).
void BuildCityLife(const CityLayout& city);

}  // namespace drivetown
