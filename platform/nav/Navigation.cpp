/*
 * Loads or builds a walkable mesh, cuts moving obstacles out of it and walks a crowd of agents
 * over it with Detour. Load and Build both end in Start, which assembles a NavRuntime and
 * publishes it only once all of it works. Update then cuts the obstacles before it moves the
 * agents. Agents and obstacles hold only an index or reference into the runtime, so these are
 * dropped whenever the runtime goes and are handed out again by the next Update. Destinations live
 * in the agents, which lets them outlast a stop, a lost place in the crowd or a new mesh.
 */
#include "platform/nav/Navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourTileCache.h>

#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/nav/NavCache.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/NavTileCodec.h"

namespace dt {

namespace {

// Scratch memory of a tile rebuild, reset before each: after the largest tile
// so far it takes nothing more from the heap.
struct NavScratch final : dtTileCacheAlloc {
    std::vector<unsigned char> buffer = std::vector<unsigned char>(256 << 10);
    std::size_t top = 0;
    std::size_t wanted = 0;  // most asked for by one rebuild
    // Blocks that did not fit the buffer. They are owned here until the next reset or the
    // destructor.
    std::vector<void*> overflow;

    NavScratch() { overflow.reserve(64); }
    ~NavScratch() override { FreeOverflow(); }
    void FreeOverflow() {
        for (void* p : overflow) dtFree(p);
        overflow.clear();
    }
    void reset() override {
        FreeOverflow();
        // Growing is done only here, where no block of the last rebuild is in use any more,
        // because a resize moves the buffer. A quarter is added on top: a rebuild that asked for
        // 400,000 bytes leaves a buffer of 500,000.
        if (wanted > buffer.size()) buffer.resize(wanted + wanted / 4);
        top = 0;
        wanted = 0;
    }
    void* alloc(const size_t size) override {
        // Rounds up to a multiple of 16 so that the next block starts aligned relative to the
        // buffer: 20 becomes 32, while 32 stays 32.
        const std::size_t aligned = (size + 15) & ~static_cast<std::size_t>(15);
        // Counted even when the block goes to the heap, since reset sizes the buffer from this
        // sum.
        wanted += aligned;
        if (top + aligned <= buffer.size()) {
            void* p = buffer.data() + top;
            top += aligned;
            return p;
        }
        if (overflow.size() == overflow.capacity()) return nullptr;  // the rebuild fails and is logged
        void* p = dtAlloc(size, DT_ALLOC_TEMP);
        if (p) overflow.push_back(p);
        return p;
    }
    void free(void*) override {}  // all of it goes at the next reset
};

// Gives polygons their flags (1 << area) and every tile the off-mesh links;
// Detour keeps in a tile the links that start in it.
struct NavLinkProcess final : dtTileCacheMeshProcess {
    // Detour is handed bare pointers into these arrays, so they must stay unchanged while tiles
    // are being built. Entry i of each array belongs to link i, with six floats per link in verts.
    std::vector<float> verts, radii;
    std::vector<unsigned short> flags;
    std::vector<unsigned char> areas, dirs;
    std::vector<unsigned int> ids;

    void SetLinks(const std::vector<NavLink>& links) {
        verts.clear();
        radii.clear();
        flags.clear();
        areas.clear();
        dirs.clear();
        ids.clear();
        for (const NavLink& link : links) {
            verts.insert(verts.end(),
                         {link.start.x, link.start.y, link.start.z, link.end.x, link.end.y, link.end.z});
            radii.push_back(link.radius);
            // Links carry the same kind of flag as polygons, so one area mask decides on both.
            flags.push_back(NavAreaBit(link.area));
            areas.push_back(static_cast<unsigned char>(link.area));
            // Without the flag a link can be walked from start to end only.
            dirs.push_back(link.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
            // The id is the link's index: the size is read before the push, so the first link gets
            // 0.
            ids.push_back(static_cast<unsigned int>(ids.size()));
        }
    }
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override {
        // A polygon whose area is not a known one gets no flag. Detour's filter asks for at least
        // one included flag, so no mask lets an agent onto it.
        for (int i = 0; i < params->polyCount; ++i)
            polyFlags[i] = IsNavArea(polyAreas[i]) ? NavAreaBit(static_cast<NavArea>(polyAreas[i])) : 0;
        params->offMeshConVerts = verts.data();
        params->offMeshConRad = radii.data();
        params->offMeshConFlags = flags.data();
        params->offMeshConAreas = areas.data();
        params->offMeshConDir = dirs.data();
        params->offMeshConUserID = ids.data();
        params->offMeshConCount = static_cast<int>(ids.size());
    }
};

// Search nodes of the query. A search that runs out of them ends with a partial path.
constexpr int kQueryNodes = 2048;
constexpr int kMaxPathPolys = 256;
constexpr int kMaxFilters = DT_CROWD_MAX_QUERY_FILTER_TYPE;
// Lower limit of the arrival distance: with a stopping distance of 0 an agent still arrives once
// 0.1 is left.
constexpr float kArrivedDistance = 0.1f;
// How far a destination may lie from the mesh (across, up and down).
constexpr float kDestinationReach[3] = {2.0f, 4.0f, 2.0f};

// Detour reads three floats in a row from this pointer, so it relies on x, y and z lying next to
// each other.
const float* Ptr(const Vec3& v) {
    return &v.x;
}

// Heading about the vertical in radians: a forward of +z gives 0 and one of +x gives half pi.
// UpdateAgents uses the same order of arguments for the velocity, so the two angles can be
// subtracted.
float YawOf(const Transform& t) {
    const Vec3 f = t.forward();
    return std::atan2(f.x, f.z);
}

}  // namespace

// Everything that belongs to one loaded mesh. The tile cache keeps pointers to the codec, scratch
// and process members, so the object must stay at one address; only its unique_ptr is moved.
struct NavRuntime {
    dtNavMesh* mesh = nullptr;
    dtTileCache* cache = nullptr;
    dtCrowd* crowd = nullptr;
    dtNavMeshQuery* query = nullptr;
    navdetail::PlainTileCodec codec;
    NavScratch scratch;
    NavLinkProcess process;
    // Entry f is the area mask set on the crowd's filter f. The first filterCount entries are
    // taken, and none is given back while this runtime lives.
    std::uint16_t filterMasks[kMaxFilters] = {};
    int filterCount = 0;
    bool warnedFilters = false;
    std::vector<std::uint32_t> orphans;  // obstacles whose removal waits for room in the queue
    // Work space of FindPath, which writes it although it is const, so two calls must not overlap.
    dtPolyRef path[kMaxPathPolys];

    ~NavRuntime() {
        // Users go before what they use: the crowd, query and tile cache are freed ahead of the
        // mesh, and the members the cache points to are destroyed after this body.
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeTileCache(cache);
        dtFreeNavMesh(mesh);
    }
};

// ================================================================ the system

Navigation& Navigation::Instance() {
    // Never destroyed: components may leave while the program ends.
    static Navigation* instance = new Navigation;
    return *instance;
}

Navigation::Navigation() : EngineSystem(SystemSlot::Navigation) {
    agents_.reserve(64);
    obstacles_.reserve(64);
}

Navigation::~Navigation() = default;

// Runs again at each successful Start and each time an agent joins, with the same instance.
void Navigation::Install() {
    Engine::Instance().AddSystem(&Instance());
}

// Agents and obstacles stay listed but forget their place in the runtime, which has just been
// freed. The area costs go back to 1, which Clear does not do.
void Navigation::ResetForTests() {
    runtime_.reset();
    settings_ = NavBuildSettings{};
    std::fill(std::begin(areaCosts_), std::end(areaCosts_), 1.0f);
    generation_ = 0;
    tilesPending_ = false;
    for (NavMeshAgent* a : agents_) a->crowdIndex_ = -1;
    for (NavMeshObstacle* o : obstacles_) o->ref_ = 0;
}
[[maybe_unused]] const bool navigationResetRegistered =
    TestResets::Add([] { Navigation::Instance().ResetForTests(); });

bool Navigation::ready() const {
    return runtime_ != nullptr;
}

// Leaves no mesh but keeps the lists, the destinations and the area costs. After a later Start,
// the next Update places the agents and carves the obstacles again.
void Navigation::Clear() {
    for (NavMeshAgent* a : agents_) a->crowdIndex_ = -1;
    for (NavMeshObstacle* o : obstacles_) o->ref_ = 0;
    runtime_.reset();
    tilesPending_ = false;
    ++generation_;
}

Navigation::Source Navigation::Load(const NavBuildInput& input, const NavBuildSettings& settings,
                                    const std::filesystem::path& cacheFolder, std::uint64_t layoutHash) {
    // The layout hash picks the cache file and is also handed to the reader along with the
    // settings.
    const std::filesystem::path file = NavCache::FileFor(cacheFolder, layoutHash);
    NavCacheContents cached;
    std::string problem;
    switch (NavCache::Read(file, layoutHash, settings, cached, problem)) {
        case NavCacheStatus::Loaded:
            // A cache that reads well but cannot be started is treated like a damaged one: the
            // case falls through with the reason Start left in `problem`, and the mesh is built
            // from the input.
            if (Start(cached.tiles, std::move(cached.links), cached.settings, problem)) return Source::Cache;
            [[fallthrough]];
        case NavCacheStatus::Damaged:
            Log::Warning("Navigation cache " + Log::Quote(file.filename().string()) + " is damaged (" +
                         problem + "); building the mesh again");
            break;
        case NavCacheStatus::Stale:
        case NavCacheStatus::Missing:
            break;
    }
    NavTileSet tiles;
    if (!BuildNavTiles(input, settings, tiles)) {
        // The old mesh is dropped on a failed build too, so nobody walks on the mesh of another
        // layout.
        Clear();
        return Source::None;
    }
    if (!Start(tiles, input.links, settings, problem)) {
        Log::Error("Navigation mesh could not be made: " + problem);
        return Source::None;
    }
    // The tiles can be moved out only now, because Start copies each layer and leaves the set
    // whole.
    NavCacheContents contents{settings, input.links, std::move(tiles)};
    NavCache::Write(file, layoutHash, contents);
    return Source::Built;
}

Navigation::Source Navigation::Load(const NavBuildInput& input, const NavBuildSettings& settings,
                                    std::uint64_t layoutHash) {
    const std::string& folder = Application::PersistentDataPath();
    // Without a folder to write to, the mesh is built on every load and no cache is used.
    if (folder.empty()) return Build(input, settings) ? Source::Built : Source::None;
    return Load(input, settings, folder, layoutHash);
}

// After false there is no mesh at all: it was cleared either here or at the top of Start.
bool Navigation::Build(const NavBuildInput& input, const NavBuildSettings& settings) {
    NavTileSet tiles;
    std::string problem;
    if (!BuildNavTiles(input, settings, tiles)) {
        Clear();
        return false;
    }
    if (!Start(tiles, input.links, settings, problem)) {
        Log::Error("Navigation mesh could not be made: " + problem);
        return false;
    }
    return true;
}

bool Navigation::Start(const NavTileSet& tiles, std::vector<NavLink> links, const NavBuildSettings& s,
                       std::string& problem) {
    // The old runtime goes first, so a failure further down leaves no mesh rather than the former
    // one. The half-made runtime is freed by its unique_ptr on each early return.
    Clear();
    auto rt = std::make_unique<NavRuntime>();
    // Must come before tiles are built, since each tile takes its links from these arrays.
    rt->process.SetLinks(links);

    // Tile and polygon ids share 22 bits of a reference: as few tile bits as
    // the layers need leave the most room for each tile's polygons.
    const int maxTiles = std::max(static_cast<int>(tiles.layers.size()), 1);
    // Rounds the layer count up to a power of two and takes its exponent: 300 layers give 512, so
    // 9 bits, which leaves 13 bits or 8192 polygons for each tile.
    const int tileBits = static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(maxTiles))));
    // 14 bits hold 16384 layers and still leave 8 bits, or 256 polygons a tile. One layer more
    // would need a 15th bit.
    if (tileBits > 14) {
        problem = std::to_string(maxTiles) + " tile layers are more than a mesh holds; use larger tiles";
        return false;
    }
    dtNavMeshParams meshParams{};
    std::copy_n(Ptr(tiles.boundsMin), 3, meshParams.orig);
    // The mesh wants world units and the tile cache below wants cells: 48 cells of 0.25 make a
    // tile 12 wide.
    meshParams.tileWidth = static_cast<float>(s.tileSize) * s.cellSize;
    meshParams.tileHeight = meshParams.tileWidth;
    meshParams.maxTiles = 1 << tileBits;
    meshParams.maxPolys = 1 << (22 - tileBits);

    dtTileCacheParams cacheParams{};
    std::copy_n(Ptr(tiles.boundsMin), 3, cacheParams.orig);
    cacheParams.cs = s.cellSize;
    cacheParams.ch = s.cellHeight;
    cacheParams.width = s.tileSize;
    cacheParams.height = s.tileSize;
    cacheParams.walkableHeight = s.agentHeight;
    cacheParams.walkableRadius = s.agentRadius;
    cacheParams.walkableClimb = s.agentClimb;
    cacheParams.maxSimplificationError = 1.3f;
    cacheParams.maxTiles = maxTiles;
    cacheParams.maxObstacles = std::max(s.maxObstacles, 1);

    rt->mesh = dtAllocNavMesh();
    rt->cache = dtAllocTileCache();
    rt->crowd = dtAllocCrowd();
    rt->query = dtAllocNavMeshQuery();
    // The order matters: the query and the crowd are set up on a mesh that is already initialised,
    // and the chain stops at the first failure.
    if (!rt->mesh || !rt->cache || !rt->crowd || !rt->query || dtStatusFailed(rt->mesh->init(&meshParams)) ||
        dtStatusFailed(rt->cache->init(&cacheParams, &rt->scratch, &rt->codec, &rt->process)) ||
        dtStatusFailed(rt->query->init(rt->mesh, kQueryNodes)) ||
        !rt->crowd->init(s.maxAgents, s.maxAgentRadius, rt->mesh)) {
        problem = "its parts could not be set up";
        return false;
    }
    for (const std::vector<std::uint8_t>& layer : tiles.layers) {
        // Each layer is copied into Detour's own allocation, because the free-data flag makes the
        // cache release it with dtFree.
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(layer.size()), DT_ALLOC_PERM));
        if (!data) {
            problem = "no memory for its tiles";
            return false;
        }
        std::copy(layer.begin(), layer.end(), data);
        if (dtStatusFailed(rt->cache->addTile(data, static_cast<int>(layer.size()),
                                              DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            // The cache takes ownership only when addTile succeeds, so a refused copy is released
            // here.
            dtFree(data);
            problem = "a second copy of a tile layer";
            return false;
        }
    }
    // Builds the polygons of every layer at each tile position. No obstacle is cut out yet; that
    // happens in the next Update.
    for (int z = 0; z < tiles.tilesZ; ++z)
        for (int x = 0; x < tiles.tilesX; ++x)
            if (dtStatusFailed(rt->cache->buildNavMeshTilesAt(x, z, rt->mesh))) {
                problem = "tile " + std::to_string(x) + ", " + std::to_string(z) + " does not make polygons";
                return false;
            }
    // Published before the costs are set, because SetAreaCost reaches the crowd's filters through
    // runtime_.
    runtime_ = std::move(rt);
    settings_ = s;
    Install();
    // Costs outlast a change of mesh and are written into the new crowd's filters here. No agent
    // is in the crowd yet, so the replanning inside SetAreaCost finds nothing to do.
    for (int a = 1; a < kNavAreaCount; ++a) SetAreaCost(static_cast<NavArea>(a), areaCosts_[a]);
    ++generation_;
    return true;
}

void Navigation::SetAreaCost(NavArea area, float cost) {
    const auto a = static_cast<int>(area);
    if (a <= 0 || a >= kNavAreaCount) return;
    // Below 1 the search's straight-line estimate could exceed the true cost and miss the cheapest
    // way, so 0.5 becomes 1. Infinity and NaN become 1 as well.
    areaCosts_[a] = std::isfinite(cost) ? std::max(cost, 1.0f) : 1.0f;
    if (!runtime_) return;
    // Written to all filters, taken or not, so FilterFor only has to set the flags when it hands
    // out a new one.
    for (int f = 0; f < kMaxFilters; ++f)
        runtime_->crowd->getEditableFilter(f)->setAreaCost(a, areaCosts_[a]);
    // Needed besides the filter costs: whether an agent may shorten its path by sight depends on
    // all costs being 1.
    for (NavMeshAgent* agent : agents_) agent->ParametersChanged();
    ReplanAll();
}

bool Navigation::UniformCosts() const {
    return std::all_of(std::begin(areaCosts_), std::end(areaCosts_), [](float c) { return c == 1.0f; });
}

// Stopped and arrived agents are left out, because a new target would replace the zero velocity
// that holds them in place. The stale mark is set before the request, which clears it again if no
// plan can be made.
void Navigation::ReplanAll() {
    for (NavMeshAgent* a : agents_)
        if (a->crowdIndex_ >= 0 && a->wantsPath_ && !a->stopped_ && !a->arrived_) {
            a->stale_ = true;
            RequestPath(*a);
        }
}

// Gives the index of the crowd filter for a mask, taking the next unused filter the first time a
// mask is seen. Agents with equal masks share one filter.
int Navigation::FilterFor(std::uint16_t mask) {
    NavRuntime& rt = *runtime_;
    for (int f = 0; f < rt.filterCount; ++f)
        if (rt.filterMasks[f] == mask) return f;
    if (rt.filterCount == kMaxFilters) {
        if (!rt.warnedFilters)
            Log::Warning("Navigation has more than 16 different area masks; the others walk every area");
        rt.warnedFilters = true;
        mask = kNavAllAreas;
        for (int f = 0; f < rt.filterCount; ++f)
            if (rt.filterMasks[f] == mask) return f;
        return 0;
    }
    const int f = rt.filterCount++;
    rt.filterMasks[f] = mask;
    dtQueryFilter* filter = rt.crowd->getEditableFilter(f);
    filter->setIncludeFlags(mask);
    filter->setExcludeFlags(0);
    return f;
}

// Leaves `onMesh` untouched when it returns false.
bool Navigation::SamplePosition(const Vec3& position, float maxDistance, Vec3& onMesh,
                                std::uint16_t mask) const {
    if (!runtime_ || !std::isfinite(maxDistance) || maxDistance <= 0.0f) return false;
    dtQueryFilter filter;
    filter.setIncludeFlags(mask);
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    Vec3 nearest;
    runtime_->query->findNearestPoly(Ptr(position), ext, &filter, &ref, &nearest.x);
    // The search covers a box, whose corners lie further away than maxDistance: with a limit of 2,
    // a point 1.5 across and 1.5 up is in the box but about 2.12 away, and is refused.
    if (!ref || glm::length(nearest - position) > maxDistance) return false;
    onMesh = nearest;
    return true;
}

bool Navigation::FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners,
                          std::uint16_t mask) const {
    // Tells the two kinds of false apart: empty corners mean that no way was found, while filled
    // ones lead as far towards the goal as the search got.
    corners.clear();
    if (!runtime_) return false;
    NavRuntime& rt = *runtime_;
    dtQueryFilter filter;
    filter.setIncludeFlags(mask);
    // This filter is not one of the crowd's, so it needs the costs set by hand to choose the same
    // ways as the agents.
    for (int a = 1; a < kNavAreaCount; ++a) filter.setAreaCost(a, areaCosts_[a]);
    dtPolyRef startRef = 0, endRef = 0;
    Vec3 start, end;
    rt.query->findNearestPoly(Ptr(from), kDestinationReach, &filter, &startRef, &start.x);
    rt.query->findNearestPoly(Ptr(to), kDestinationReach, &filter, &endRef, &end.x);
    if (!startRef || !endRef) return false;
    int count = 0;
    rt.query->findPath(startRef, endRef, &start.x, &end.x, &filter, rt.path, &count, kMaxPathPolys);
    if (count == 0) return false;
    // A path that cannot reach the goal, or is longer than the buffer's 256 polygons, ends on some
    // other polygon.
    const bool complete = rt.path[count - 1] == endRef;
    // Pulls the end onto the last polygon reached, so that the corners stay inside the path found.
    if (!complete) rt.query->closestPointOnPoly(rt.path[count - 1], &end.x, &end.x, nullptr);
    float straight[kMaxPathPolys * 3];
    int corners_ = 0;
    rt.query->findStraightPath(&start.x, &end.x, rt.path, count, straight, nullptr, nullptr, &corners_,
                               kMaxPathPolys);
    for (int i = 0; i < corners_; ++i)
        corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    return complete;
}

bool Navigation::obstaclesUpToDate() const {
    return !tilesPending_;
}

void Navigation::OnFrameStart() {
    Update(Time::deltaTime());
}

void Navigation::Update(float dt) {
    if (!runtime_) return;
    UpdateObstacles();
    // A negative or non-finite step counts as 0: agents are still placed on the mesh, but the
    // crowd does not advance.
    UpdateAgents(std::isfinite(dt) ? std::max(dt, 0.0f) : 0.0f);
}

// ================================================================ obstacles

void Navigation::Join(NavMeshObstacle* obstacle) {
    obstacles_.push_back(obstacle);
}

void Navigation::Leave(NavMeshObstacle* obstacle) {
    obstacles_.erase(std::remove(obstacles_.begin(), obstacles_.end(), obstacle), obstacles_.end());
    // The obstacle may be gone after this call, so a removal the cache cannot queue now is kept by
    // reference alone and tried again by UpdateObstacles.
    if (obstacle->ref_ && runtime_) {
        if (dtStatusFailed(runtime_->cache->removeObstacle(obstacle->ref_)))
            runtime_->orphans.push_back(obstacle->ref_);
        tilesPending_ = true;
    }
    obstacle->ref_ = 0;
}

// Works in three steps: finish old removals, queue the difference between each obstacle and its
// carve, then rebuild a limited number of tiles. Agents plan again only when the last tile is
// done.
void Navigation::UpdateObstacles() {
    NavRuntime& rt = *runtime_;
    // A full request queue (64 a frame) leaves the rest for the next frame.
    while (!rt.orphans.empty() && dtStatusSucceed(rt.cache->removeObstacle(rt.orphans.back())))
        rt.orphans.pop_back();
    for (NavMeshObstacle* o : obstacles_) {
        const Transform& t = *o->transform();
        const Vec3 at = t.TransformPoint(o->center);
        const float yaw = YawOf(t);
        if (o->ref_) {
            // The remainder takes the short way round the circle: turning from 179 to -179 degrees
            // counts as 2, not 358.
            const float turned = std::abs(std::remainder(yaw - o->carvedYaw_, 2.0f * glm::pi<float>()));
            const bool moved =
                glm::length(at - o->carvedAt_) > o->carveMoveThreshold || turned > glm::radians(1.0f);
            // One that has stopped carving goes on to the removal even if it stands still.
            if (o->carving_ && !moved) continue;
            // With the queue full the reference is kept, so the old carve stays known and the next
            // update tries again. After a removal the new shape is added in the same pass.
            if (dtStatusFailed(rt.cache->removeObstacle(o->ref_))) continue;
            o->ref_ = 0;
            tilesPending_ = true;
        }
        if (!o->carving_) continue;
        dtObstacleRef ref = 0;
        dtStatus status;
        const Vec3 scale = glm::abs(t.lossyScale());
        if (o->shape == NavMeshObstacle::Shape::Box) {
            // Detour takes half sizes: a side of 2 at scale 1.5 gives 1.5.
            const Vec3 half = glm::abs(o->size) * scale * 0.5f;

            status = rt.cache->addBoxObstacle(Ptr(at), Ptr(half), yaw, &ref);
        } else {
            // A cylinder stays round, so the larger of the two horizontal scales counts: radius
            // 0.5 at scales 1 and 2 becomes 1.
            const float r = std::abs(o->radius) * std::max(scale.x, scale.z);
            const float h = std::abs(o->height) * scale.y;
            // Detour measures a cylinder upwards from its foot, while `center` is its middle: a
            // height of 2 centred at 1 starts at 0.
            const Vec3 foot = at - Vec3(0.0f, h * 0.5f, 0.0f);
            status = rt.cache->addObstacle(Ptr(foot), r, h, &ref);
        }
        if (dtStatusFailed(status)) {
            // Only a lack of free obstacles is reported, once per obstacle. A full request queue
            // fails with another status and is quietly tried again next update.
            if ((status & DT_OUT_OF_MEMORY) && !o->warnedFull_) {
                Log::Warning("Navigation: no room for another carving obstacle (" +
                             std::to_string(settings_.maxObstacles) + " at most); " +
                             Log::Quote(o->gameObject()->name()) + " does not carve");
                o->warnedFull_ = true;
            }
            continue;
        }
        o->ref_ = ref;
        // Movement is measured from the carve, not from the last frame, so slow drift adds up: at
        // 0.04 a frame and a threshold of 0.1, the third frame carves anew.
        o->carvedAt_ = at;
        o->carvedYaw_ = yaw;
        tilesPending_ = true;
    }
    if (!tilesPending_) return;
    bool upToDate = false;
    // Each call of the cache's update rebuilds at most one tile, so the loop bounds the work of a
    // frame. What is left keeps tilesPending_ set.
    for (int i = 0; i < kTileRebuildsPerUpdate && !upToDate; ++i) {
        if (dtStatusFailed(rt.cache->update(0.0f, rt.mesh, &upToDate))) {
            Log::Error("Navigation: a carved tile could not be rebuilt");
            break;
        }
    }
    // Removals still waiting in `orphans` also mean the mesh is not up to date, even if the cache
    // has nothing queued.
    if (!upToDate || !rt.orphans.empty()) return;
    tilesPending_ = false;
    ++generation_;
    // Paths planned on the old tiles may now be blocked or have a shorter way.
    ReplanAll();
}

bool NavMeshObstacle::isCarved() const {
    Navigation& nav = Navigation::Instance();
    if (!ref_ || !nav.runtime_) return false;
    const dtTileCacheObstacle* ob = nav.runtime_->cache->getObstacleByRef(ref_);
    // The cache sets this state once all tiles the obstacle touches are rebuilt; until then it is
    // still processing.
    return ob && ob->state == DT_OBSTACLE_PROCESSED;
}

// ================================================================ agents

void Navigation::Join(NavMeshAgent* agent) {
    Install();  // the engine forgets its systems on a reset
    agents_.push_back(agent);
}

void Navigation::Leave(NavMeshAgent* agent) {
    // Leaves the crowd at once, so no crowd slot is held for an agent that is no longer listed.
    if (agent->crowdIndex_ >= 0) LeaveCrowd(*agent);
    agents_.erase(std::remove(agents_.begin(), agents_.end(), agent), agents_.end());
}

namespace {

// Straightening a path by line of sight ignores area costs; with costs set it
// would take an agent straight over an area it was planned round.
dtCrowdAgentParams CrowdParams(const NavMeshAgent& a, int filter, float maxRadius, bool sightShortcuts) {
    dtCrowdAgentParams p{};
    // The crowd was set up for agents up to maxRadius, so a wider one walks with that radius.
    p.radius = std::min(a.radius(), maxRadius);
    p.height = a.height();
    p.maxAcceleration = a.acceleration();
    p.maxSpeed = a.speed();
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    // Grows evenly with the priority number: 0 gives 0.5, 50 about 1.51 and 99 gives 2.5.
    p.separationWeight = 0.5f + 2.0f * static_cast<float>(a.avoidancePriority()) / 99.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_TOPO | (sightShortcuts ? DT_CROWD_OPTIMIZE_VIS : 0);
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = static_cast<unsigned char>(filter);
    return p;
}

}  // namespace

// Needs a runtime and an agent outside the crowd. When it gives up, crowdIndex_ stays -1, and that
// is what makes UpdateAgents try again.
void Navigation::PlaceAgent(NavMeshAgent& a) {
    NavRuntime& rt = *runtime_;
    const Vec3 position = a.transform()->position();
    const float across = std::max(2.0f * a.radius_, 1.0f);
    const float reach[3] = {across, a.height_, across};
    const int filter = FilterFor(a.areaMask_);
    dtPolyRef ref = 0;
    Vec3 nearest;
    rt.query->findNearestPoly(Ptr(position), reach, rt.crowd->getFilter(filter), &ref, &nearest.x);
    if (!ref) return;
    const dtCrowdAgentParams params = CrowdParams(a, filter, settings_.maxAgentRadius, UniformCosts());
    const int index = rt.crowd->addAgent(Ptr(nearest), &params);
    if (index < 0) {
        if (!a.warnedFull_)
            Log::Warning("Navigation: the crowd is full (" + std::to_string(settings_.maxAgents) +
                         " agents); " + Log::Quote(a.gameObject()->name()) + " waits off the mesh");
        a.warnedFull_ = true;
        return;
    }
    // Set before the requests below, since RequestPath addresses the crowd through it.
    a.crowdIndex_ = index;
    a.transform()->SetPosition(nearest);
    // Without this the step onto the mesh would look like a move by code in the next update.
    a.lastWritten_ = nearest;
    // Takes up a destination that was set off the mesh or kept through a loss of place. An agent
    // that had already arrived is not sent back.
    if (a.wantsPath_ && !a.arrived_) {
        if (a.stopped_) {
            const float zero[3] = {0, 0, 0};
            rt.crowd->requestMoveVelocity(index, zero);
        } else {
            RequestPath(a);
        }
    }
}

// Touches only the place in the crowd; the destination and its flags remain for the next
// PlaceAgent.
void Navigation::LeaveCrowd(NavMeshAgent& a) {
    if (runtime_ && a.crowdIndex_ >= 0) runtime_->crowd->removeAgent(a.crowdIndex_);
    a.crowdIndex_ = -1;
}

// Needs a runtime and an agent in the crowd. It only hands over the target; the crowd plans the
// path during its updates. On failure it clears wantsPath_, which SetDestination returns as its
// result.
void Navigation::RequestPath(NavMeshAgent& a) {
    NavRuntime& rt = *runtime_;
    dtPolyRef ref = 0;
    Vec3 target;
    rt.query->findNearestPoly(Ptr(a.destination_), kDestinationReach,
                              rt.crowd->getFilter(FilterFor(a.areaMask_)), &ref, &target.x);
    if (!ref || !rt.crowd->requestMoveTarget(a.crowdIndex_, ref, &target.x)) {
        rt.crowd->resetMoveTarget(a.crowdIndex_);
        a.wantsPath_ = false;
        a.stale_ = false;
        return;
    }
    a.arrived_ = false;
    a.target_ = target;
}

// First settles who is in the crowd, then advances it once for all, then copies the results back
// to the objects and looks for arrivals.
void Navigation::UpdateAgents(float dt) {
    NavRuntime& rt = *runtime_;
    for (NavMeshAgent* a : agents_) {
        if (a->crowdIndex_ < 0) {
            PlaceAgent(*a);
        } else if (glm::length(a->transform()->position() - a->lastWritten_) > 1e-3f) {
            LeaveCrowd(*a);  // moved by code: it walks on from where it now is
            PlaceAgent(*a);
        }
    }
    if (dt > 0.0f) rt.crowd->update(dt, nullptr);
    for (NavMeshAgent* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        const dtCrowdAgent* ag = rt.crowd->getAgent(a->crowdIndex_);
        // The destination is kept, and PlaceAgent looks for ground within reach again in the next
        // update.
        if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
            LeaveCrowd(*a);  // its ground was carved away
            continue;
        }
        const Vec3 position(ag->npos[0], ag->npos[1], ag->npos[2]);
        Transform& t = *a->transform();
        t.SetPosition(position);
        a->lastWritten_ = position;
        // The second component holds z, so `flat.y` below is the velocity along z.
        const Vec2 flat(ag->vel[0], ag->vel[2]);
        // Below this speed the direction says little, so the object keeps its heading.
        if (a->updateRotation && glm::length(flat) > 0.05f && dt > 0.0f) {
            const float current = YawOf(t);
            const float wanted = std::atan2(flat.x, flat.y);
            // The shorter way to turn: from 170 to -170 degrees it is 20, not -340.
            const float diff = std::remainder(wanted - current, 2.0f * glm::pi<float>());
            // At 360 degrees per second and a step of 1/60 s the turn is at most 6 degrees. The
            // clamp needs this not to be negative.
            const float step = glm::radians(a->angularSpeed_) * dt;
            const float yaw = current + std::clamp(diff, -step, step);
            // Sets a pure turn about the vertical, so any tilt of the object is lost.
            t.SetRotation(glm::angleAxis(yaw, Vec3(0.0f, 1.0f, 0.0f)));
        }
        if (a->stale_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID) a->stale_ = false;
        // Only a finished plan counts, and an agent crossing an off-mesh link is not in the
        // walking state, so it cannot arrive halfway over.
        if (a->wantsPath_ && !a->arrived_ && !a->stopped_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
            ag->state == DT_CROWDAGENT_STATE_WALKING &&
            a->remainingDistance() <= std::max(a->stoppingDistance_, kArrivedDistance)) {
            // wantsPath_ stays set, so hasPath remains true after arrival. The zero velocity
            // replaces the target in the crowd and brings the agent to a stand.
            a->arrived_ = true;
            const float zero[3] = {0, 0, 0};
            rt.crowd->requestMoveVelocity(a->crowdIndex_, zero);
        }
    }
}

// The agent's calls that need the crowd.

void NavMeshAgent::OnEnable() {
    // Only lists the agent; the next Update puts it onto the mesh.
    Navigation::Instance().Join(this);
}

void NavMeshAgent::OnDisable() {
    Navigation::Instance().Leave(this);
}

void NavMeshAgent::ParametersChanged() {
    Navigation& nav = Navigation::Instance();
    if (crowdIndex_ < 0 || !nav.runtime_) return;
    const int filter = nav.FilterFor(areaMask_);
    // Compared before the update below, which overwrites the agent's old filter.
    const bool newFilter = nav.runtime_->crowd->getAgent(crowdIndex_)->params.queryFilterType != filter;
    const dtCrowdAgentParams params =
        CrowdParams(*this, filter, nav.settings_.maxAgentRadius, nav.UniformCosts());
    nav.runtime_->crowd->updateAgentParameters(crowdIndex_, &params);
    if (newFilter && wantsPath_ && !stopped_ && !arrived_) {
        stale_ = true;  // planned over areas it may no longer walk
        nav.RequestPath(*this);
    }
}

bool NavMeshAgent::SetDestination(const Vec3& destination) {
    // One sum checks all three: a NaN or infinity in any part makes it non-finite, and opposite
    // infinities add up to NaN.
    if (!std::isfinite(destination.x + destination.y + destination.z)) return false;
    destination_ = destination;
    target_ = destination;  // until a plan finds the mesh point
    wantsPath_ = true;
    arrived_ = false;
    stale_ = false;
    Navigation& nav = Navigation::Instance();
    // True here means the request is kept, not that a way exists; PlaceAgent plans it later.
    if (crowdIndex_ < 0 || !nav.runtime_) return true;
    // SetStopped(false) makes the plan.
    if (stopped_) return true;
    nav.RequestPath(*this);
    return wantsPath_;
}

// Leaves stopped_ as it is, so a stopped agent given a new destination still waits to be released.
void NavMeshAgent::ResetPath() {
    wantsPath_ = false;
    arrived_ = false;
    stale_ = false;
    Navigation& nav = Navigation::Instance();
    if (crowdIndex_ >= 0 && nav.runtime_) nav.runtime_->crowd->resetMoveTarget(crowdIndex_);
}

void NavMeshAgent::SetStopped(bool stopped) {
    // A repeated call changes nothing, so releasing an agent that already walks does not plan its
    // path again.
    if (stopped == stopped_) return;
    stopped_ = stopped;
    Navigation& nav = Navigation::Instance();
    if (crowdIndex_ < 0 || !nav.runtime_) return;
    if (stopped) {
        const float zero[3] = {0, 0, 0};
        // This replaces the crowd's target, so going on needs a new plan, made from the
        // destination the agent kept.
        nav.runtime_->crowd->requestMoveVelocity(crowdIndex_, zero);
    } else if (wantsPath_ && !arrived_) {
        nav.RequestPath(*this);
    }
}

float NavMeshAgent::remainingDistance() const {
    Navigation& nav = Navigation::Instance();
    if (crowdIndex_ < 0 || !nav.runtime_ || !wantsPath_) return std::numeric_limits<float>::infinity();
    const dtCrowdAgent* ag = nav.runtime_->crowd->getAgent(crowdIndex_);
    const Vec3 at(ag->npos[0], ag->npos[1], ag->npos[2]);
    // Standing (arrived or stopped): the straight line to the planned end.
    if (ag->targetState == DT_CROWDAGENT_TARGET_VELOCITY) return glm::length(target_ - at);
    // Infinity while a plan is under way keeps callers from taking an unplanned agent for one that
    // is close.
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return std::numeric_limits<float>::infinity();
    float distance = 0.0f;
    Vec3 from = at;
    // Adds up the legs between the corners the crowd has ready: one 3 ahead and the next 4 further
    // on give 7.
    for (int i = 0; i < ag->ncorners; ++i) {
        const Vec3 corner(ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1], ag->cornerVerts[i * 3 + 2]);
        distance += glm::length(corner - from);
        from = corner;
    }
    // If the last corner is not the path's end, the straight line from there to the target is
    // added: 10 more makes 17, though the real way may be longer.
    if (ag->ncorners == 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        distance += glm::length(Vec3(ag->targetPos[0], ag->targetPos[1], ag->targetPos[2]) - from);
    return distance;
}

Vec3 NavMeshAgent::desiredVelocity() const {
    Navigation& nav = Navigation::Instance();
    if (crowdIndex_ < 0 || !nav.runtime_) return Vec3(0.0f);
    const dtCrowdAgent* ag = nav.runtime_->crowd->getAgent(crowdIndex_);
    // What steering asks for, before obstacle avoidance and the acceleration limit; velocity()
    // gives what comes out after both.
    return Vec3(ag->dvel[0], ag->dvel[1], ag->dvel[2]);
}

Vec3 NavMeshAgent::velocity() const {
    Navigation& nav = Navigation::Instance();
    if (crowdIndex_ < 0 || !nav.runtime_) return Vec3(0.0f);
    const dtCrowdAgent* ag = nav.runtime_->crowd->getAgent(crowdIndex_);
    return Vec3(ag->vel[0], ag->vel[1], ag->vel[2]);
}

bool NavMeshAgent::hasPath() const {
    Navigation& nav = Navigation::Instance();
    if (crowdIndex_ < 0 || !nav.runtime_ || !wantsPath_) return false;
    // In both cases the crowd holds a zero velocity instead of a path target, so its state would
    // wrongly say there is none.
    if (arrived_ || stopped_) return true;
    return nav.runtime_->crowd->getAgent(crowdIndex_)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavMeshAgent::pathPending() const {
    Navigation& nav = Navigation::Instance();
    // Off the mesh a set destination counts as pending, since it is planned as soon as the agent
    // gets on.
    if (crowdIndex_ < 0 || !nav.runtime_ || !wantsPath_) return wantsPath_;
    const unsigned char s = nav.runtime_->crowd->getAgent(crowdIndex_)->targetState;
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavMeshAgent::isPathStale() const {
    // Set by ReplanAll and ParametersChanged, and cleared in UpdateAgents once the crowd reports a
    // valid target again.
    return stale_;
}

bool NavMeshAgent::isPathPartial() const {
    Navigation& nav = Navigation::Instance();
    if (crowdIndex_ < 0 || !nav.runtime_ || !wantsPath_) return false;
    return nav.runtime_->crowd->getAgent(crowdIndex_)->partial;
}

bool NavMeshAgent::isOnOffMeshLink() const {
    Navigation& nav = Navigation::Instance();
    if (crowdIndex_ < 0 || !nav.runtime_) return false;
    return nav.runtime_->crowd->getAgent(crowdIndex_)->state == DT_CROWDAGENT_STATE_OFFMESH;
}

void NavMeshObstacle::OnEnable() {
    Navigation::Instance().Join(this);
}

void NavMeshObstacle::OnDisable() {
    // Queues the removal of the carve; the mesh is whole again only after later updates have
    // rebuilt its tiles.
    Navigation::Instance().Leave(this);
}

}  // namespace dt
