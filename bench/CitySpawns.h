#pragma once
// Where the benchmarks put their physics cars in the generated city.
// Header-only, for bench/ programs.
#include <cmath>
#include <vector>

#include "content/city/CityLayout.h"
#include "platform/engine/Math.h"

namespace bench {

struct CarSpawn {
    dt::Vec3 position;
    dt::Quat rotation;
};

// `count` cars spread along the lanes away from the city's edge (their
// circles stay on the paving), `height` above the road, each heading for its
// point's successor.
inline std::vector<CarSpawn> CarSpawns(const drivetown::CityLayout& layout, int count, float height) {
    constexpr float kEdgeMargin = 12.0f;
    std::vector<const drivetown::CityRoadPoint*> inner;
    for (const drivetown::CityRoadPoint& p : layout.roadPoints) {
        const dt::Vec3& at = p.position;
        if (at.x > layout.ground.min.x + kEdgeMargin && at.x < layout.ground.max.x - kEdgeMargin &&
            at.z > layout.ground.min.z + kEdgeMargin && at.z < layout.ground.max.z - kEdgeMargin)
            inner.push_back(&p);
    }
    std::vector<CarSpawn> spawns;
    for (int i = 0; i < count && !inner.empty(); ++i) {
        const drivetown::CityRoadPoint& p =
            *inner[(static_cast<std::size_t>(i) * inner.size()) / static_cast<std::size_t>(count)];
        dt::Vec3 heading(0.0f, 0.0f, 1.0f);
        if (!p.next.empty()) {
            const dt::Vec3 d =
                layout.roadPoints[static_cast<std::size_t>(p.next.front())].position - p.position;
            if (glm::length(d) > 0.01f) heading = glm::normalize(dt::Vec3(d.x, 0.0f, d.z));
        }
        spawns.push_back({p.position + dt::Vec3(0.0f, height, 0.0f),
                          glm::angleAxis(std::atan2(heading.x, heading.z), dt::Vec3(0.0f, 1.0f, 0.0f))});
    }
    return spawns;
}

}  // namespace bench
