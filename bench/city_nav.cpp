// The navigation mesh of the shipped city (the generator's default settings,
// built by CityBuilder): the first start's build from the scene's colliders
// and the crossings, and a later start's read of the cache file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "city/life/CityNavMesh.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityGenerator.h"
#include "platform/engine/Engine.h"

namespace {

using namespace drivetown;

struct City {
    CityLayout layout = CityGenerator::Generate(CitySettings{});
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dt_city_nav_bench_" + std::to_string(getpid()));
    City() {
        dt::Engine::Instance().ResetForTests();
        CityBuilder::Build(layout);
    }
    ~City() { std::filesystem::remove_all(folder); }
};

City& TheCity() {
    static City city;
    return city;
}

void BM_CityNavMeshBuild(benchmark::State& state) {
    City& city = TheCity();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(city.folder);
        std::filesystem::create_directories(city.folder);
        state.ResumeTiming();
        if (CityNavMesh::Load(city.layout, city.folder) != dt::Navigation::Source::Built)
            state.SkipWithError("not built");
    }
}
BENCHMARK(BM_CityNavMeshBuild)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(1);

void BM_CityNavMeshCachedLoad(benchmark::State& state) {
    City& city = TheCity();
    std::filesystem::create_directories(city.folder);
    CityNavMesh::Load(city.layout, city.folder);
    for (auto _ : state) {
        dt::Navigation::Instance().Clear();
        if (CityNavMesh::Load(city.layout, city.folder) != dt::Navigation::Source::Cache)
            state.SkipWithError("not read from the cache");
    }
}
BENCHMARK(BM_CityNavMeshCachedLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
