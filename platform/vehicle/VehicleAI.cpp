/*
 * Wraps waypoint indices round the closed loop: with five, -1 gives 4.
 */
#include "platform/vehicle/VehicleAI.h"

namespace dt {

Vec3 WaypointsContainer::At(int i) const {
    const int n = Count();
    if (n == 0) return Vec3(0.0f);
    return waypoints[static_cast<std::size_t>(((i % n) + n) % n)];
}

}  // namespace dt
