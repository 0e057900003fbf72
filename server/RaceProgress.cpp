#include "server/RaceProgress.h"

#include <cmath>

namespace dt::server {

std::string CheckRaceProgress(const NetProperties& changes) {
    const auto found = changes.find(kPassedDistanceKey);
    if (found == changes.end()) return "";
    // Other kinds (and a clearing null) read as 0 on every client.
    const float* distance = found->second.Get<float>();
    if (distance && (!std::isfinite(*distance) || *distance < 0.0f))
        return std::string(kPassedDistanceKey) +
               " is not a finite distance of 0 or more: " + found->second.Describe();
    return "";
}

}  // namespace dt::server
