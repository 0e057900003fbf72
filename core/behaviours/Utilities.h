#pragma once
// Small static helpers shared by the game code.
#include <cstdint>

#include "platform/engine/Math.h"

namespace drivetown {

class Utilities {
public:
    // True when bit `layer` of `mask` is set; the layer is taken modulo 32, so
    // layer 33 tests bit 1 and layer -1 tests bit 31.
    static bool IsMaskContainsLayer(std::uint32_t mask, int layer) {
        return ((mask >> (static_cast<std::uint32_t>(layer) & 31u)) & 1u) != 0;
    }
    // Euclidean distance of two points.
    static float Distance(const dt::Vec3& from, const dt::Vec3& to) { return glm::distance(from, to); }
};

}  // namespace drivetown
