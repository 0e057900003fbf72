// Navigation benchmarks, on a city-sized layout made of boxes: 8 x 8 blocks
// of 40 m (a building on each, sidewalks round it, a park in one) between
// roads 12 m wide with crossings, 376 m across, built with the default
// settings (0.3 m cells, tiles of 64 cells).
// 1. Building the mesh from the layout (min/median/max of 3 builds).
// 2. Loading the same mesh from its cache file (min/median/max of 10).
// 3. One crowd update of 20 agents walking between far corners of the city
//    (min/median/max of 10 runs), and the same update of a bare Detour crowd
//    on the same tiles with the same agents, for the cost of the agents'
//    components and transforms around it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/nav/NavCache.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavTileCodec.h"
#include "platform/nav/Navigation.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourTileCache.h>

namespace {

using namespace dt;

constexpr int kBlocks = 8;
constexpr float kBlock = 40.0f;
constexpr float kRoad = 12.0f;
constexpr float kSidewalk = 3.0f;
constexpr float kPitch = kBlock + kRoad;
constexpr std::uint64_t kLayout = 0xC17;

void Slab(NavBuildInput& in, float x0, float x1, float z0, float z1, float top, NavArea area) {
    in.AddBox(Mat4(1.0f), Vec3((x0 + x1) * 0.5f, top - 0.25f, (z0 + z1) * 0.5f),
              Vec3((x1 - x0) * 0.5f, 0.25f, (z1 - z0) * 0.5f), area);
}

NavBuildInput City() {
    NavBuildInput in;
    const float size = kBlocks * kPitch + kRoad;
    Slab(in, 0, size, 0, size, 0.0f, NavArea::Road);
    for (int bz = 0; bz < kBlocks; ++bz) {
        for (int bx = 0; bx < kBlocks; ++bx) {
            const float x0 = kRoad + bx * kPitch, z0 = kRoad + bz * kPitch;
            const bool park = bx == 3 && bz == 4;
            Slab(in, x0, x0 + kBlock, z0, z0 + kBlock, 0.15f, park ? NavArea::Park : NavArea::Sidewalk);
            if (!park) {
                const float inset = kSidewalk;
                in.AddBox(Mat4(1.0f), Vec3(x0 + kBlock * 0.5f, 6.0f, z0 + kBlock * 0.5f),
                          Vec3(kBlock * 0.5f - inset, 6.0f, kBlock * 0.5f - inset), NavArea::Ground);
            }
            // A crossing over the road to the block on the right.
            if (bx + 1 < kBlocks)
                Slab(in, x0 + kBlock, x0 + kPitch, z0 + 18.0f, z0 + 22.0f, 0.02f, NavArea::Crossing);
        }
    }
    return in;
}

std::filesystem::path Folder() {
    return std::filesystem::temp_directory_path() / ("dt-navbench-" + std::to_string(getpid()));
}

// The test suite's smoke run (DT_BENCH_SMOKE set) checks that the benchmarks
// run, once each; the figures come from full runs.
bool Smoke() {
    static const bool smoke = std::getenv("DT_BENCH_SMOKE") != nullptr;
    return smoke;
}

void Statistics(benchmark::internal::Benchmark* b, int repetitions) {
    b->Unit(benchmark::kMillisecond)
        ->Repetitions(Smoke() ? 1 : repetitions)
        ->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics(
            "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

void BM_BuildCityMesh(benchmark::State& state) {
    const NavBuildInput city = City();
    int layers = 0;
    for (auto _ : state) {
        NavTileSet tiles;
        if (!BuildNavTiles(city, NavBuildSettings{}, tiles)) state.SkipWithError("the build failed");
        layers = static_cast<int>(tiles.layers.size());
    }
    state.counters["layers"] = layers;
}
BENCHMARK(BM_BuildCityMesh)->Iterations(1)->Apply([](benchmark::internal::Benchmark* b) {
    Statistics(b, 3);
});

void BM_LoadCachedCityMesh(benchmark::State& state) {
    const NavBuildInput city = City();
    Navigation& nav = Navigation::Instance();
    std::filesystem::remove_all(Folder());
    if (nav.Load(city, NavBuildSettings{}, Folder(), kLayout) != Navigation::Source::Built)
        state.SkipWithError("the first load did not build");
    state.counters["file_MB"] =
        static_cast<double>(std::filesystem::file_size(NavCache::FileFor(Folder(), kLayout))) / (1 << 20);
    for (auto _ : state) {
        if (nav.Load(city, NavBuildSettings{}, Folder(), kLayout) != Navigation::Source::Cache)
            state.SkipWithError("the cache was not read");
    }
    nav.Clear();
    std::filesystem::remove_all(Folder());
}
BENCHMARK(BM_LoadCachedCityMesh)->Iterations(3)->Apply([](benchmark::internal::Benchmark* b) {
    Statistics(b, 10);
});

// The i-th agent's start, destination and speed (pedestrians and traffic).
struct Walk {
    Vec3 from, to;
    float speed;
};
Walk WalkOf(int i) {
    const float far = kBlocks * kPitch + kRoad * 0.5f;
    const float along = kRoad + static_cast<float>(i) * 2.0f;
    if (i % 2) return {Vec3(kRoad * 0.5f, 0, along), Vec3(far, 0, far - along), 1.4f};
    return {Vec3(along, 0, kRoad * 0.5f), Vec3(far - along, 0, far), 9.0f};
}

void BM_CrowdUpdate20(benchmark::State& state) {
    Navigation& nav = Navigation::Instance();
    if (!nav.Build(City(), NavBuildSettings{})) state.SkipWithError("the build failed");
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 20; ++i) {
        const Walk walk = WalkOf(i);
        GameObject* g = GameObject::Create("walker");
        g->transform()->SetPosition(walk.from);
        NavMeshAgent* a = g->AddComponent<NavMeshAgent>();
        a->SetSpeed(walk.speed);
        a->SetDestination(walk.to);
        agents.push_back(a);
    }
    for (int i = 0; i < 60; ++i) nav.Update(1.0f / 60.0f);  // paths planned, all walking
    for (auto _ : state) nav.Update(1.0f / 60.0f);
    int onMesh = 0;
    for (NavMeshAgent* a : agents) onMesh += a->isOnNavMesh() && a->hasPath();
    state.counters["walking"] = onMesh;
    Engine::Instance().ResetForTests();
    nav.Clear();
}
BENCHMARK(BM_CrowdUpdate20)->Iterations(600)->Apply([](benchmark::internal::Benchmark* b) {
    Statistics(b, 10);
    b->Unit(benchmark::kMicrosecond);
});

// Polygons walkable for the default filter, as the game's mesh sets them.
struct BareFlags final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* areas, unsigned short* flags) override {
        for (int i = 0; i < params->polyCount; ++i) flags[i] = areas[i] ? 1 : 0;
    }
};

void BM_BareCrowdUpdate20(benchmark::State& state) {
    const NavBuildSettings s;
    NavTileSet tiles;
    if (!BuildNavTiles(City(), s, tiles)) state.SkipWithError("the build failed");
    navdetail::PlainTileCodec codec;
    dtTileCacheAlloc alloc;
    BareFlags flags;
    dtNavMeshParams mp{};
    std::copy_n(&tiles.boundsMin.x, 3, mp.orig);
    mp.tileWidth = mp.tileHeight = static_cast<float>(s.tileSize) * s.cellSize;
    mp.maxTiles = 1024;
    mp.maxPolys = 4096;
    dtTileCacheParams tp{};
    std::copy_n(&tiles.boundsMin.x, 3, tp.orig);
    tp.cs = s.cellSize;
    tp.ch = s.cellHeight;
    tp.width = tp.height = s.tileSize;
    tp.walkableHeight = s.agentHeight;
    tp.walkableRadius = s.agentRadius;
    tp.walkableClimb = s.agentClimb;
    tp.maxSimplificationError = 1.3f;
    tp.maxTiles = static_cast<int>(tiles.layers.size());
    tp.maxObstacles = 1;
    dtNavMesh* mesh = dtAllocNavMesh();
    dtTileCache* cache = dtAllocTileCache();
    dtCrowd* crowd = dtAllocCrowd();
    mesh->init(&mp);
    cache->init(&tp, &alloc, &codec, &flags);
    for (const auto& layer : tiles.layers) {
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(layer.size()), DT_ALLOC_PERM));
        std::copy(layer.begin(), layer.end(), data);
        cache->addTile(data, static_cast<int>(layer.size()), DT_COMPRESSEDTILE_FREE_DATA, nullptr);
    }
    for (int z = 0; z < tiles.tilesZ; ++z)
        for (int x = 0; x < tiles.tilesX; ++x) cache->buildNavMeshTilesAt(x, z, mesh);
    crowd->init(s.maxAgents, s.maxAgentRadius, mesh);
    const float reach[3] = {2, 4, 2};
    for (int i = 0; i < 20; ++i) {
        const Walk walk = WalkOf(i);
        dtCrowdAgentParams p{};
        p.radius = 0.4f;
        p.height = 1.8f;
        p.maxAcceleration = 8.0f;
        p.maxSpeed = walk.speed;
        p.collisionQueryRange = p.radius * 12.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 1.5f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                        DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        const int index = crowd->addAgent(&walk.from.x, &p);
        dtPolyRef ref = 0;
        float target[3];
        crowd->getNavMeshQuery()->findNearestPoly(&walk.to.x, reach, crowd->getFilter(0), &ref, target);
        crowd->requestMoveTarget(index, ref, target);
    }
    for (int i = 0; i < 60; ++i) crowd->update(1.0f / 60.0f, nullptr);
    for (auto _ : state) crowd->update(1.0f / 60.0f, nullptr);
    int walking = 0;
    for (int i = 0; i < 20; ++i) walking += crowd->getAgent(i)->targetState == DT_CROWDAGENT_TARGET_VALID;
    state.counters["walking"] = walking;
    dtFreeCrowd(crowd);
    dtFreeTileCache(cache);
    dtFreeNavMesh(mesh);
}
BENCHMARK(BM_BareCrowdUpdate20)->Iterations(600)->Apply([](benchmark::internal::Benchmark* b) {
    Statistics(b, 10);
    b->Unit(benchmark::kMicrosecond);
});

}  // namespace

BENCHMARK_MAIN();
