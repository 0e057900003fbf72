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

#include "bench/BareCrowd.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/nav/NavCache.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/Navigation.h"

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

void BM_BareCrowdUpdate20(benchmark::State& state) {
    const NavBuildSettings s;
    NavTileSet tiles;
    if (!BuildNavTiles(City(), s, tiles)) state.SkipWithError("the build failed");
    bench::BareCrowd crowd(s, tiles);
    for (int i = 0; i < 20; ++i) {
        const Walk walk = WalkOf(i);
        crowd.Add(walk.from, walk.to, 0.4f, 1.8f, walk.speed);
    }
    for (int i = 0; i < 60; ++i) crowd.Update(1.0f / 60.0f);
    for (auto _ : state) crowd.Update(1.0f / 60.0f);
    state.counters["walking"] = crowd.walking();
}
BENCHMARK(BM_BareCrowdUpdate20)->Iterations(600)->Apply([](benchmark::internal::Benchmark* b) {
    Statistics(b, 10);
    b->Unit(benchmark::kMicrosecond);
});

}  // namespace

BENCHMARK_MAIN();
