// City benchmarks: generating the default city's layout, and generating it
// and building its scene objects and colliders (the cost of loading the city
// scene, without drawing), for 2, 4 and 8 blocks per side.
#include <benchmark/benchmark.h>

#include "content/city/CityBuilder.h"
#include "content/city/CityGenerator.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsSystem.h"

using namespace drivetown;

namespace {

CitySettings Sized(int blocks) {
    CitySettings s;
    s.blocksPerSide = blocks;
    return s;
}

void CityGenerate(benchmark::State& state) {
    const CitySettings s = Sized(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(CityGenerator::Generate(s).roadPoints.size());
}
BENCHMARK(CityGenerate)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

void CityGenerateAndBuild(benchmark::State& state) {
    const CitySettings s = Sized(static_cast<int>(state.range(0)));
    dt::Engine& engine = dt::Engine::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        engine.ResetForTests();
        dt::PhysicsSystem::Instance().ResetForTests();
        state.ResumeTiming();
        CityBuilder::Build(CityGenerator::Generate(s));
        engine.RunFrames(1, 1.0f / 60.0f);  // hands the colliders to the physics world
    }
    engine.ResetForTests();
    dt::PhysicsSystem::Instance().ResetForTests();
}
BENCHMARK(CityGenerateAndBuild)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
