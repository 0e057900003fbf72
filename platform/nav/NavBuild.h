#pragma once
// What a navigation mesh is made of: walkable triangles with an area each and
// off-mesh links, gathered from a scene's static colliders or added by code,
// and the build of them into compressed tile layers (the form the mesh is kept
// in, on disk and in memory, so obstacles can carve a tile again at run time).
#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace dt {

class Scene;
struct TriangleMesh;

// Area types of the mesh. 0 is "not walkable" (and what a carving obstacle leaves).
enum class NavArea : std::uint8_t {
    Ground = 1,  // a walkable surface with no type of its own
    Road = 2,
    Sidewalk = 3,
    Crossing = 4,
    Park = 5,
    Stairs = 6,  // off-mesh links
    Jump = 7,
};
inline constexpr int kNavAreaCount = 8;  // ids 0..7
// Polygons carry 1 << area as their flags, so an area mask is a set of these bits.
constexpr std::uint16_t NavAreaBit(NavArea area) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(area));
}
inline constexpr std::uint16_t kNavAllAreas = 0xFE;
bool IsNavArea(unsigned value);

// A link between two points the mesh does not join (stairs, a jump down a wall).
struct NavLink {
    Vec3 start{0.0f};
    Vec3 end{0.0f};
    float radius = 0.5f;  // how near the ends an agent must be to take it
    bool bidirectional = true;
    NavArea area = NavArea::Jump;
    bool operator==(const NavLink&) const = default;
};

// Sizes of the build. The cache keeps them: a cache made with others is built again.
struct NavBuildSettings {
    float cellSize = 0.3f;    // metres across a cell
    float cellHeight = 0.2f;  // metres of a height step
    float agentHeight = 2.0f;
    float agentRadius = 0.4f;  // walkable area keeps this far from walls
    float agentClimb = 0.5f;   // the highest step walked up
    float maxSlopeDegrees = 45.0f;
    int tileSize = 64;  // cells along a tile's side
    int maxObstacles = 256;
    int maxAgents = 128;
    float maxAgentRadius = 2.0f;
    bool operator==(const NavBuildSettings&) const = default;
    // Finite, positive sizes within the limits the builder handles.
    bool Valid() const;
};

// Marks the static colliders of its object (and of its children) with an area,
// or leaves them out of the mesh. Without one a collider's surface is Ground.
class NavSurface final : public Component {
public:
    NavArea area = NavArea::Ground;
    bool leaveOut = false;
};

// An off-mesh link placed in a scene: `start` and `end` in the object's local space.
class NavMeshLink final : public Component {
public:
    NavLink link;
};

struct NavBuildInput {
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle
    std::vector<NavArea> areas;          // one per triangle
    std::vector<NavLink> links;

    void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, NavArea area);
    // A box of half extents `halfExtents` around `center`, both in the space of `world`.
    void AddBox(const Mat4& world, const Vec3& center, const Vec3& halfExtents, NavArea area);
    void AddMesh(const Mat4& world, const TriangleMesh& mesh, NavArea area);
    // The static colliders (no body, not a trigger) of the scene's active objects
    // on the layers of `layerMask`, and its NavMeshLinks. Spheres and capsules
    // count as their boxes.
    void AddSceneColliders(const Scene& scene, std::uint32_t layerMask = ~0u);
    // False when there is no triangle.
    bool Bounds(Vec3& min, Vec3& max) const;
};

// The mesh as compressed tile layers over a grid of tiles from `origin`.
struct NavTileSet {
    Vec3 boundsMin{0.0f};
    Vec3 boundsMax{0.0f};
    int tilesX = 0;
    int tilesZ = 0;
    std::vector<std::vector<std::uint8_t>> layers;
};

// Builds the layers of every tile. False (with a log line) for bad settings, no
// triangles or a build step that fails; `out` is then empty.
bool BuildNavTiles(const NavBuildInput& input, const NavBuildSettings& settings, NavTileSet& out);

namespace navdetail {
inline constexpr int kMaxLayersPerTile = 8;
inline constexpr int kMaxTilesPerSide = 256;
// Cells of border around a tile's own cells.
int BorderCells(const NavBuildSettings& settings);
// Checks a tile layer's header and grid against the set it belongs to: the
// sizes, its tile position, the area ids and that no cell links outside the
// grid. What passes is safe to hand to the tile cache.
bool ValidLayer(const std::vector<std::uint8_t>& layer, const NavBuildSettings& settings,
                const NavTileSet& set);
}  // namespace navdetail

}  // namespace dt
