#pragma once
// Lists of scene points placed in scene data: spawn points of cars and
// pickups, waypoints of routes. The transforms are weak: a point removed from
// the scene reads as none.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace drivetown {

class Points : public dt::Component {
public:
    std::vector<dt::Ref<dt::Transform>> points;
};

class SpawnPoints : public Points {};

class Waypoints : public Points {};

}  // namespace drivetown
