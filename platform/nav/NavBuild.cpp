/*
 * Turns scene geometry into the tile-cache layers a navigation mesh is made from. NavBuildInput
 * collects world-space triangles, with three indices and one area each, and also the links, which
 * the build itself does not read. BuildNavTiles checks settings and bounds, sorts the triangles
 * into square tiles, runs Recast on each tile that has any, and stores every kept layer as a block
 * of bytes in the NavTileSet. ValidLayer checks such a block against the settings and the set it
 * belongs to, so both must match those used for the build.
 */
#include "platform/nav/NavBuild.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/Recast.h>
#include <recastnavigation/RecastAlloc.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"
#include "platform/nav/NavTileCodec.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace dt {

namespace {

// Recast's and Detour's heap blocks come from the global operator new, like
// the rest of the game's, so allocation counts see them.
void* NavHeapAlloc(size_t size, int) {
    // Recast and Detour test for a null result and do not expect exceptions, hence the nothrow
    // form.
    return ::operator new(size, std::nothrow);
}
// Each library has its own hint enum in its callback type, so each needs its own wrapper; the hint
// itself is ignored.
void* RecastAlloc(size_t size, rcAllocHint hint) {
    return NavHeapAlloc(size, hint);
}
void* DetourAlloc(size_t size, dtAllocHint hint) {
    return NavHeapAlloc(size, hint);
}
void NavHeapFree(void* p) {
    ::operator delete(p);
}
// The comma expression installs the allocators while the program's static objects are initialised.
// Allocation and release must be swapped together, and before either library allocates, or a block
// would be released by a function that does not match its origin.
[[maybe_unused]] const bool navHeapInstalled =
    (rcAllocSetCustom(&RecastAlloc, &NavHeapFree), dtAllocSetCustom(&DetourAlloc, &NavHeapFree), true);

}  // namespace

// 0 is excluded because Recast uses it for cells that cannot be walked on.
bool IsNavArea(unsigned value) {
    return value >= 1 && value < static_cast<unsigned>(kNavAreaCount);
}

bool NavBuildSettings::Valid() const {
    // The finite test turns away infinity and NaN before the range is compared.
    auto positive = [](float v, float max) { return std::isfinite(v) && v > 0.0f && v <= max; };
    if (!positive(cellSize, 10.0f) || !positive(cellHeight, 10.0f) || !positive(agentHeight, 100.0f) ||
        !positive(agentRadius, 50.0f) || !positive(maxAgentRadius, 50.0f))
        return false;
    // A climb of 0 is allowed: such an agent takes no steps up.
    if (!std::isfinite(agentClimb) || agentClimb < 0.0f || agentClimb > agentHeight) return false;
    // At 90 degrees the limit on the normal's y would fall to 0 and vertical walls would count as
    // ground.
    if (!std::isfinite(maxSlopeDegrees) || maxSlopeDegrees <= 0.0f || maxSlopeDegrees >= 90.0f) return false;
    if (tileSize < 8 || maxObstacles < 0 || maxObstacles > 4096 || maxAgents < 1 || maxAgents > 4096)
        return false;
    // A layer's grid is at most 255 cells across.
    return tileSize <= 255 && agentHeight / cellHeight < 250.0f;
}

// ================================================================ input

void NavBuildInput::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, NavArea area) {
    // Indices are relative to the whole vertex list, so they start at its size before the new
    // corners are added.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.insert(indices.end(), {base, base + 1, base + 2});
    // Exactly one area goes with three indices; BuildNavTiles refuses input where the two lists
    // are out of step.
    areas.push_back(area);
}

// `h` holds half extents. `center` and `h` are in the local space of `world`; each corner is
// transformed by itself, so a rotated or scaled box keeps its true shape.
void NavBuildInput::AddBox(const Mat4& world, const Vec3& center, const Vec3& h, NavArea area) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs: i = 5 is +x, -y, +z.
        const Vec3 corner(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        vertices.push_back(Vec3(world * Vec4(center + corner, 1.0f)));
    }
    // Two triangles per face, corners numbered by the bits x = 1, y = 2, z = 4.
    static constexpr std::uint32_t kFaces[6][4] = {{0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1},
                                                   {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // Each face is split along its first and third corner: {0, 1, 5, 4} becomes 0, 1, 5 and 0, 5,
    // 4. The area is pushed twice, once per triangle.
    for (const auto& f : kFaces) {
        indices.insert(indices.end(),
                       {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
        areas.push_back(area);
        areas.push_back(area);
    }
}

void NavBuildInput::AddMesh(const Mat4& world, const TriangleMesh& mesh, NavArea area) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    const auto count = static_cast<std::uint32_t>(mesh.vertices.size());
    // All vertices are copied, even ones that no kept triangle uses, so that `base` plus a mesh
    // index stays correct.
    for (const Vec3& v : mesh.vertices) vertices.push_back(Vec3(world * Vec4(v, 1.0f)));
    // Written as i + 2 < size so that an empty mesh does not underflow, and one or two leftover
    // indices are ignored.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        if (a >= count || b >= count || c >= count) continue;  // the physics side logs a broken mesh
        indices.insert(indices.end(), {base + a, base + b, base + c});
        areas.push_back(area);
    }
}

// Adds to what the input already holds. Boxes and meshes keep their shape, while spheres and
// capsules are replaced by the boxes around them.
void NavBuildInput::AddSceneColliders(const Scene& scene, std::uint32_t layerMask) {
    for (GameObject* root : scene.roots()) {
        for (Collider* collider : root->GetComponentsInChildren<Collider>()) {
            GameObject* object = collider->gameObject();
            if (!collider->enabled() || collider->isTrigger()) continue;
            // The layer's range is checked before the shift, since shifting a 32-bit value by a
            // negative amount or by 32 and more is undefined.
            if (object->layer() < 0 || object->layer() > 31 || !(layerMask & (1u << object->layer())))
                continue;
            if (object->GetComponentInParent<Rigidbody>()) continue;  // moving bodies are not ground
            const NavSurface* surface = object->GetComponentInParent<NavSurface>();
            if (surface && surface->leaveOut) continue;
            // Colliders without a NavSurface count as plain Ground.
            const NavArea area = surface ? surface->area : NavArea::Ground;
            const Mat4& world = collider->transform()->localToWorld();
            if (auto* box = ComponentCast<BoxCollider>(collider)) {
                AddBox(world, box->center(), box->size() * 0.5f, area);
            } else if (auto* sphere = ComponentCast<SphereCollider>(collider)) {
                AddBox(world, sphere->center(), Vec3(sphere->radius()), area);
            } else if (auto* capsule = ComponentCast<CapsuleCollider>(collider)) {
                Vec3 half(capsule->radius());
                // `direction` selects the long axis. Radius 0.5 and height 2 along axis 1 give
                // half extents (0.5, 1, 0.5); a height below the diameter falls back to the
                // radius, so the box never gets flatter than the ball.
                half[capsule->direction()] = std::max(capsule->radius(), capsule->height() * 0.5f);
                AddBox(world, capsule->center(), half, area);
            } else if (auto* mesh = ComponentCast<MeshCollider>(collider)) {
                if (mesh->mesh()) AddMesh(world, *mesh->mesh(), area);
            }
        }
        // Links are gathered whatever the layer mask says. The ends are stored relative to the
        // link's own object; a copy is moved to world space, so the component keeps its local
        // values.
        for (NavMeshLink* placed : root->GetComponentsInChildren<NavMeshLink>()) {
            NavLink link = placed->link;
            link.start = placed->transform()->TransformPoint(link.start);
            link.end = placed->transform()->TransformPoint(link.end);
            links.push_back(link);
        }
    }
}

// Goes through the indices instead of the vertices, so that vertices left over from skipped mesh
// triangles do not enlarge the area. Without triangles it returns false and leaves `min` and `max`
// as they were.
bool NavBuildInput::Bounds(Vec3& min, Vec3& max) const {
    if (indices.empty()) return false;
    min = Vec3(INFINITY);
    max = Vec3(-INFINITY);
    for (std::uint32_t i : indices) {
        min = glm::min(min, vertices[i]);
        max = glm::max(max, vertices[i]);
    }
    return true;
}

// ================================================================ build

namespace navdetail {

// Extra cells built around each tile, so that walls just across the edge still narrow the walkable
// area inside it. Radius 0.6 with cells of 0.25 gives 2.4, rounded up to 3, plus 3 more: 6.
int BorderCells(const NavBuildSettings& s) {
    return static_cast<int>(std::ceil(s.agentRadius / s.cellSize)) + 3;
}

}  // namespace navdetail

namespace {

// One deleter type for the three Recast objects; the overload picks the matching free function
// from the pointer type.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcHeightfieldLayerSet* p) const { rcFreeHeightfieldLayerSet(p); }
};

// Recast reports its own failures through the context: they go to the log.
class NavBuildLog final : public rcContext {
public:
    // Passing true switches the context's logging on; otherwise doLog would not be called.
    NavBuildLog() : rcContext(true) {}

protected:
    // Only errors are passed on; Recast's warnings and progress messages are dropped.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR)
            Log::Error("Navigation build: " + Log::Clip(std::string_view(msg, len)));
    }
};

}  // namespace

// Clears `out` first, and every failure leaves it empty, so a caller never sees half a build.
// Returns true once all tiles are done, even if some of them have no layers.
bool BuildNavTiles(const NavBuildInput& input, const NavBuildSettings& s, NavTileSet& out) {
    out = NavTileSet{};
    if (!s.Valid()) {
        Log::Error("Navigation build refused: the build settings are out of range");
        return false;
    }
    Vec3 bmin, bmax;
    if (!input.Bounds(bmin, bmax) || input.areas.size() * 3 != input.indices.size()) {
        Log::Error("Navigation build refused: no walkable geometry");
        return false;
    }
    if (!std::isfinite(bmin.x + bmin.y + bmin.z + bmax.x + bmax.y + bmax.z)) {
        Log::Error("Navigation build refused: geometry with a coordinate that is not a number");
        return false;
    }
    // 48 cells of 0.25 make a tile 12 units wide; ground 30 units long then needs 2.5 tiles,
    // rounded up to 3.
    const float tileWorld = static_cast<float>(s.tileSize) * s.cellSize;
    const int tilesX = static_cast<int>(std::ceil((bmax.x - bmin.x) / tileWorld));
    const int tilesZ = static_cast<int>(std::ceil((bmax.z - bmin.z) / tileWorld));
    if (tilesX > navdetail::kMaxTilesPerSide || tilesZ > navdetail::kMaxTilesPerSide) {
        Log::Error("Navigation build refused: " + std::to_string(tilesX) + " x " + std::to_string(tilesZ) +
                   " tiles is more than the mesh holds; use larger cells or tiles");
        return false;
    }
    out.boundsMin = bmin;
    out.boundsMax = bmax;
    // Geometry with no extent along an axis, such as a wall standing exactly along z, gives 0
    // tiles there; one is still needed to hold it.
    out.tilesX = std::max(tilesX, 1);
    out.tilesZ = std::max(tilesZ, 1);

    const int border = navdetail::BorderCells(s);
    // Height and radius are rounded up and climb is rounded down, so the grid never grants an
    // agent more room or a higher step than the settings do. With cells 0.2 high, a climb of 0.9
    // becomes 4 cells, not 4.5.
    const int walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    const int walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
    const int walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    // The border lies on both sides: 48 cells with a border of 6 make a grid of 60.
    const int gridCells = s.tileSize + 2 * border;
    // Smallest upward part of a unit normal that still counts as ground; 45 degrees gives about
    // 0.707.
    const float walkableNormalY = std::cos(glm::radians(s.maxSlopeDegrees));

    // Triangle areas by slope; either face up counts, so a mesh's winding does not matter.
    const std::size_t triangleCount = input.areas.size();
    std::vector<unsigned char> triangleAreas(triangleCount);
    std::vector<float> verts(input.vertices.size() * 3);
    // Relies on Vec3 being three floats without padding, the flat layout Recast reads.
    std::memcpy(verts.data(), input.vertices.data(), verts.size() * sizeof(float));
    std::vector<int> tris(input.indices.begin(), input.indices.end());
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const Vec3& a = input.vertices[input.indices[t * 3]];
        // The cross product of two edges is perpendicular to the triangle, and its length is 0
        // when the corners lie on one line. The length test comes before the division, so such a
        // triangle is marked unwalkable instead of dividing by 0.
        const Vec3 n = glm::cross(input.vertices[input.indices[t * 3 + 1]] - a,
                                  input.vertices[input.indices[t * 3 + 2]] - a);
        const float len = glm::length(n);
        const bool walkable = len > 0.0f && std::abs(n.y) / len >= walkableNormalY;
        // Steep triangles stay in the build with the null area: they are still solid and block the
        // way, but nobody can stand on them.
        triangleAreas[t] = walkable ? static_cast<unsigned char>(input.areas[t]) : RC_NULL_AREA;
    }

    // Triangles by the tiles their boxes touch (with the border).
    const float margin = static_cast<float>(border) * s.cellSize;
    // One list of triangle numbers per tile, row by row: tile (x, z) is at z * tilesX + x. A
    // triangle is listed in each tile it may affect.
    std::vector<std::vector<int>> byTile(static_cast<std::size_t>(out.tilesX * out.tilesZ));
    for (std::size_t t = 0; t < triangleCount; ++t) {
        Vec3 lo(INFINITY), hi(-INFINITY);
        for (int k = 0; k < 3; ++k) {
            lo = glm::min(lo, input.vertices[input.indices[t * 3 + k]]);
            hi = glm::max(hi, input.vertices[input.indices[t * 3 + k]]);
        }
        // With tiles of 12, a margin of 1.5 and bounds starting at 0, a triangle from x = 12.5 to
        // 13 gives floor(11 / 12) = 0 and floor(14.5 / 12) = 1, so tile 0 sees it through its
        // border. Clamping drops the parts of the margin that lie outside the tile grid.
        const int x0 = std::max(0, static_cast<int>(std::floor((lo.x - margin - bmin.x) / tileWorld)));
        const int x1 =
            std::min(out.tilesX - 1, static_cast<int>(std::floor((hi.x + margin - bmin.x) / tileWorld)));
        const int z0 = std::max(0, static_cast<int>(std::floor((lo.z - margin - bmin.z) / tileWorld)));
        const int z1 =
            std::min(out.tilesZ - 1, static_cast<int>(std::floor((hi.z + margin - bmin.z) / tileWorld)));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                byTile[static_cast<std::size_t>(z * out.tilesX + x)].push_back(static_cast<int>(t));
    }

    NavBuildLog log;
    navdetail::PlainTileCodec codec;
    std::vector<int> tileTris;
    std::vector<unsigned char> tileAreas;
    for (int tz = 0; tz < out.tilesZ; ++tz) {
        for (int tx = 0; tx < out.tilesX; ++tx) {
            const std::vector<int>& mine = byTile[static_cast<std::size_t>(tz * out.tilesX + tx)];
            // A tile without triangles gets no layers, which is not an error.
            if (mine.empty()) continue;
            // Grown by the margin in x and z only, so the box spans exactly `gridCells` cells;
            // vertically each tile covers the full bounds.
            float tmin[3] = {bmin.x + static_cast<float>(tx) * tileWorld - margin, bmin.y,
                             bmin.z + static_cast<float>(tz) * tileWorld - margin};
            float tmax[3] = {bmin.x + static_cast<float>(tx + 1) * tileWorld + margin, bmax.y,
                             bmin.z + static_cast<float>(tz + 1) * tileWorld + margin};
            tileTris.clear();
            tileAreas.clear();
            for (int t : mine) {
                // Only the index triples are copied per tile; they still point into the shared
                // `verts`. Areas are pushed in the same order, because Recast pairs them by
                // position.
                tileTris.insert(tileTris.end(), tris.begin() + t * 3, tris.begin() + t * 3 + 3);
                tileAreas.push_back(triangleAreas[static_cast<std::size_t>(t)]);
            }
            // Created anew for each tile and released at the end of the loop body, also when the
            // build returns early.
            std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
            std::unique_ptr<rcCompactHeightfield, HeightfieldDeleter> compact(rcAllocCompactHeightfield());
            std::unique_ptr<rcHeightfieldLayerSet, HeightfieldDeleter> layers(rcAllocHeightfieldLayerSet());
            // The chain stops at the first allocation or step that fails, so no later step works
            // on a missing grid.
            bool ok = solid && compact && layers &&
                      rcCreateHeightfield(&log, *solid, gridCells, gridCells, tmin, tmax, s.cellSize,
                                          s.cellHeight) &&
                      rcRasterizeTriangles(&log, verts.data(), static_cast<int>(input.vertices.size()),
                                           tileTris.data(), tileAreas.data(),
                                           static_cast<int>(tileAreas.size()), *solid, walkableClimb);
            if (ok) {
                // The order matters: first, low obstacles within the climb height become walkable,
                // then spans at ledges are removed, then those without enough headroom. Run after
                // the ledge filter, the first one could make removed spans walkable again.
                rcFilterLowHangingWalkableObstacles(&log, walkableClimb, *solid);
                rcFilterLedgeSpans(&log, walkableHeight, walkableClimb, *solid);
                rcFilterWalkableLowHeightSpans(&log, walkableHeight, *solid);
                // Eroding by the agent's radius lets a path treat the agent as a point. It has to
                // come before the layers are cut, as they copy the areas left at that moment.
                // Splitting into layers separates floors that lie above each other and leaves the
                // border out.
                ok = rcBuildCompactHeightfield(&log, walkableHeight, walkableClimb, *solid, *compact) &&
                     rcErodeWalkableArea(&log, walkableRadius, *compact) &&
                     rcBuildHeightfieldLayers(&log, *compact, border, walkableHeight, *layers);
            }
            if (!ok) {
                Log::Error("Navigation build failed at tile " + std::to_string(tx) + ", " +
                           std::to_string(tz));
                out = NavTileSet{};
                return false;
            }
            // Layers beyond kMaxLayersPerTile are not stored; ValidLayer refuses layer numbers
            // from that limit on.
            for (int i = 0; i < std::min(layers->nlayers, navdetail::kMaxLayersPerTile); ++i) {
                const rcHeightfieldLayer& layer = layers->layers[i];
                dtTileCacheLayerHeader header{};
                header.magic = DT_TILECACHE_MAGIC;
                header.version = DT_TILECACHE_VERSION;
                header.tx = tx;
                // Detour's tile y is the world's z.
                header.ty = tz;
                header.tlayer = i;
                std::memcpy(header.bmin, layer.bmin, sizeof(header.bmin));
                std::memcpy(header.bmax, layer.bmax, sizeof(header.bmax));
                // The grid size fits in a byte because Valid limits tileSize to 255.
                header.width = static_cast<unsigned char>(layer.width);
                header.height = static_cast<unsigned char>(layer.height);
                header.minx = static_cast<unsigned char>(layer.minx);
                header.maxx = static_cast<unsigned char>(layer.maxx);
                header.miny = static_cast<unsigned char>(layer.miny);
                header.maxy = static_cast<unsigned char>(layer.maxy);
                header.hmin = static_cast<unsigned short>(layer.hmin);
                header.hmax = static_cast<unsigned short>(layer.hmax);
                unsigned char* data = nullptr;
                int size = 0;
                // The codec and header go in, and a new block holding the header and the encoded
                // cells comes out in `data`.
                if (dtStatusFailed(dtBuildTileCacheLayer(&codec, &header, layer.heights, layer.areas,
                                                         layer.cons, &data, &size))) {
                    Log::Error("Navigation build failed to store a layer of tile " + std::to_string(tx) +
                               ", " + std::to_string(tz));
                    out = NavTileSet{};
                    return false;
                }
                // The bytes are copied into the set, so Detour's block can be freed right away,
                // with dtFree because Detour allocated it.
                out.layers.emplace_back(data, data + size);
                dtFree(data);
            }
        }
    }
    return true;
}

// ================================================================ layer check

bool navdetail::ValidLayer(const std::vector<std::uint8_t>& layer, const NavBuildSettings& s,
                           const NavTileSet& set) {
    // The size is checked before the header is copied out, so the copy stays inside the block.
    // Copying also avoids reading the header through a pointer that may not be aligned for it.
    if (layer.size() < static_cast<std::size_t>(kLayerHeaderBytes)) return false;
    dtTileCacheLayerHeader h;
    std::memcpy(&h, layer.data(), sizeof(h));
    const int grid = s.tileSize;  // layers leave the border out
    if (h.magic != DT_TILECACHE_MAGIC || h.version != DT_TILECACHE_VERSION) return false;
    if (h.tx < 0 || h.tx >= set.tilesX || h.ty < 0 || h.ty >= set.tilesZ) return false;
    if (h.tlayer < 0 || h.tlayer >= kMaxLayersPerTile) return false;
    // Together with the size check further down, this fixes how many cells the loops at the end
    // may read.
    if (h.width != grid || h.height != grid) return false;
    if (h.minx > h.maxx || h.maxx >= h.width || h.miny > h.maxy || h.maxy >= h.height || h.hmin > h.hmax)
        return false;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(h.bmin[k]) || !std::isfinite(h.bmax[k]) || h.bmin[k] > h.bmax[k]) return false;
    // The grid must sit where its tile is.
    const float tileWorld = static_cast<float>(s.tileSize) * s.cellSize;
    const float expectX = set.boundsMin.x + static_cast<float>(h.tx) * tileWorld;
    const float expectZ = set.boundsMin.z + static_cast<float>(h.ty) * tileWorld;
    // Half a cell of tolerance absorbs rounding, yet a grid shifted by a whole cell is still
    // refused.
    if (std::abs(h.bmin[0] - expectX) > s.cellSize * 0.5f ||
        std::abs(h.bmin[2] - expectZ) > s.cellSize * 0.5f)
        return false;
    if (h.bmin[1] < set.boundsMin.y - s.agentHeight - 1.0f ||
        h.bmax[1] > set.boundsMax.y + s.agentHeight + 1.0f + static_cast<float>(h.hmax) * s.cellHeight)
        return false;
    const std::size_t cells = static_cast<std::size_t>(h.width) * h.height;
    // After the header come three planes of one byte per cell: heights, areas, connections. A 48 x
    // 48 grid has 2304 cells and needs exactly 6912 bytes after the header; a shorter or longer
    // block is refused.
    if (layer.size() != static_cast<std::size_t>(kLayerHeaderBytes) + cells * 3) return false;
    // Skips the heights plane, whose values are not checked here.
    const std::uint8_t* areas = layer.data() + kLayerHeaderBytes + cells;
    const std::uint8_t* cons = areas + cells;
    // A connection bit points at a neighbour: never off the grid (directions
    // -x, +z, +x, -z in bits 0..3; bits 4..7 mark portals to other tiles).
    static constexpr int kDx[4] = {-1, 0, 1, 0};
    static constexpr int kDz[4] = {0, 1, 0, -1};
    for (int z = 0; z < h.height; ++z) {
        for (int x = 0; x < h.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(z) * h.width + static_cast<std::size_t>(x);
            // 0 marks a cell nobody can walk on; other values must be known areas.
            if (areas[i] != 0 && !IsNavArea(areas[i])) return false;
            for (int d = 0; d < 4; ++d) {
                if (!(cons[i] & (1u << d))) continue;
                // In the column x = 0, bit 0 would lead to nx = -1, so a layer with that bit set
                // there is refused.
                const int nx = x + kDx[d], nz = z + kDz[d];
                if (nx < 0 || nz < 0 || nx >= h.width || nz >= h.height) return false;
            }
        }
    }
    return true;
}

}  // namespace dt
