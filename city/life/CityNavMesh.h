#pragma once
// The city's navigation mesh: the static colliders the city builder made
// (road, sidewalks, the park, with their NavSurface areas) and a crossing
// strip at each end of every street, built at load or read from the cache
// beside the player's data, keyed by the layout's hash.
//
// Loading the whole city costs a build of some seconds the first time and a
// short read after (see the README for figures); a test that does not walk
// the mesh turns it off with `CityNavMesh::enabled`.
#include <cstdint>
#include <filesystem>

#include "content/city/CityLayout.h"
#include "platform/nav/NavBuild.h"
#include "platform/nav/Navigation.h"

namespace drivetown {

class CityNavMesh {
public:
    // Off, `Load` leaves the navigation empty (agents stay off the mesh).
    static inline bool enabled = true;

    // Bumped whenever what goes into the mesh changes without the layout
    // changing (areas, crossings, settings), so old cache files are not read.
    static constexpr std::uint64_t kVersion = 1;

    // Width of a crossing strip across a street, metres.
    static constexpr float kCrossingWidth = CityLayout::kCrossingWidth;

    // The cache key of a layout's mesh.
    static std::uint64_t Key(const CityLayout& layout);
    // The build settings for a city: agents as big as a car's half width.
    static dt::NavBuildSettings Settings();
    // The city's static colliders in the active scene plus its crossings.
    static dt::NavBuildInput Input(const CityLayout& layout);
    // Adds the crossings only (strips on the road at both ends of each street).
    static void AddCrossings(const CityLayout& layout, dt::NavBuildInput& input);

    // Builds or reads the mesh; with an empty `cacheFolder`, beside the player's data.
    static dt::Navigation::Source Load(const CityLayout& layout,
                                       const std::filesystem::path& cacheFolder = {});
};

}  // namespace drivetown
