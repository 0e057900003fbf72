#include "city/life/CityNavMesh.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace drivetown {

std::uint64_t CityNavMesh::Key(const CityLayout& layout) {
    // Mixed so that a new version never maps one layout onto another's key.
    return layout.Hash() ^ (kVersion * 0x9E3779B97F4A7C15ull);
}

dt::NavBuildSettings CityNavMesh::Settings() {
    dt::NavBuildSettings settings;
    // Cells of half a metre keep the build of a whole city short; a kerb of
    // 15 cm is still a step the agents climb onto a crossing's end.
    settings.cellSize = 0.5f;
    settings.cellHeight = 0.1f;
    settings.agentRadius = 0.5f;
    settings.agentClimb = 0.3f;
    settings.tileSize = 64;
    return settings;
}

void CityNavMesh::AddCrossings(const CityLayout& layout, dt::NavBuildInput& input) {
    const dt::Mat4 world(1.0f);
    for (const CityStreet& street : layout.streets) {
        if (street.from < 0 || street.to < 0 ||
            static_cast<std::size_t>(street.from) >= layout.junctions.size() ||
            static_cast<std::size_t>(street.to) >= layout.junctions.size())
            continue;
        const dt::Vec3 along = layout.junctions[street.to].center - layout.junctions[street.from].center;
        const bool alongX = std::fabs(along.x) >= std::fabs(along.z);
        const CityBox& a = street.area;
        // A thin slab on the road: its top wins the cell's area over the road's.
        const float top = a.max.y + 0.01f;
        const float half = kCrossingWidth * 0.5f;
        for (const float end : {0.0f, 1.0f}) {
            dt::Vec3 center, extent;
            if (alongX) {
                const float x = end == 0.0f ? a.min.x + half : a.max.x - half;
                center = dt::Vec3(x, top - 0.005f, (a.min.z + a.max.z) * 0.5f);
                extent = dt::Vec3(half, 0.005f, (a.max.z - a.min.z) * 0.5f);
            } else {
                const float z = end == 0.0f ? a.min.z + half : a.max.z - half;
                center = dt::Vec3((a.min.x + a.max.x) * 0.5f, top - 0.005f, z);
                extent = dt::Vec3((a.max.x - a.min.x) * 0.5f, 0.005f, half);
            }
            input.AddBox(world, center, extent, dt::NavArea::Crossing);
        }
    }
}

dt::NavBuildInput CityNavMesh::Input(const CityLayout& layout) {
    dt::NavBuildInput input;
    if (dt::Scene* scene = dt::Engine::Instance().activeScene()) input.AddSceneColliders(*scene);
    AddCrossings(layout, input);
    return input;
}

dt::Navigation::Source CityNavMesh::Load(const CityLayout& layout, const std::filesystem::path& cacheFolder) {
    if (!enabled) return dt::Navigation::Source::None;
    const dt::NavBuildInput input = Input(layout);
    dt::Navigation& navigation = dt::Navigation::Instance();
    const dt::Navigation::Source source = cacheFolder.empty()
                                              ? navigation.Load(input, Settings(), Key(layout))
                                              : navigation.Load(input, Settings(), cacheFolder, Key(layout));
    if (source == dt::Navigation::Source::None)
        dt::Log::Warning("City: no navigation mesh; traffic and pedestrians stand still");
    return source;
}

}  // namespace drivetown
