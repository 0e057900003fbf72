#pragma once
// Turns a CityLayout into scene objects under one "City" root: the paved
// ground (streets and quay), raised blocks whose edges are the kerbs, the park
// lawn, buildings, street lights (a pole and a point light each), the sea floor,
// the water surface and the deep-water trigger volume on its own layer. Every
// mesh is static so renderers of one material batch; every solid part has a
// static box collider, so the kerbs are real steps.
//
// Limits: builds on the main thread at a frame boundary (in a scene builder);
// the road and sidewalk points stay plain data in the layout for the traffic
// and pedestrian systems to use.
#include "content/city/CityLayout.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

class CityBuilder {
public:
    // The layer of the deep-water volume (a trigger), apart from solid ground.
    static constexpr int kWaterLayer = 4;

    // Builds the city and returns its root object.
    static dt::GameObject* Build(const CityLayout& layout);
};

}  // namespace drivetown
