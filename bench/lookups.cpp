// Typed component lookups on objects shaped like a car's: ten components of
// different classes per object, a base class found through a derived one, a
// class that is not there, lookups up the parents and down the children, and
// scene-wide searches over 1,000 such objects. Run interleaved and repeated
// for min/median/max, e.g.
//   build/bench/dt_lookups_bench --benchmark_repetitions=9
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace drive {

// Component classes with the long qualified names the game's classes have.
struct VehicleBodyPart : dt::Component {};
struct WheelSuspensionPart : VehicleBodyPart {};
struct EngineSoundSource : dt::Component {};
struct HeadlightController : dt::Component {};
struct IndicatorController : dt::Component {};
struct FuelTankState : dt::Component {};
struct OdometerCounter : dt::Component {};
struct SteeringWheelPicture : dt::Component {};
struct DamageReceiver : dt::Component {};
struct HornSoundSource : dt::Component {};
struct NeverAdded : dt::Component {};

}  // namespace drive

namespace {

using namespace drive;

constexpr int kObjects = 1000;

// A car-like object: ten components, the one looked up by its base last but one.
dt::GameObject* Car(dt::Transform* parent) {
    dt::GameObject* o = dt::GameObject::Create("Car", parent);
    o->AddComponent<EngineSoundSource>();
    o->AddComponent<HeadlightController>();
    o->AddComponent<IndicatorController>();
    o->AddComponent<FuelTankState>();
    o->AddComponent<OdometerCounter>();
    o->AddComponent<SteeringWheelPicture>();
    o->AddComponent<DamageReceiver>();
    o->AddComponent<HornSoundSource>();
    o->AddComponent<WheelSuspensionPart>();
    o->AddComponent<dt::Component>();
    return o;
}

struct World {
    dt::GameObject* car = nullptr;
    dt::GameObject* wheel = nullptr;  // three levels below the car
    World() {
        dt::Engine::Instance().ResetForTests();
        for (int i = 0; i < kObjects; ++i) {
            dt::GameObject* c = Car(nullptr);
            if (!car) car = c;
        }
        dt::Transform* t = car->transform();
        for (int depth = 0; depth < 3; ++depth) t = Car(t)->transform();
        wheel = t->gameObject();
        dt::Engine::Instance().Frame(0.0f);
    }
    ~World() { dt::Engine::Instance().ResetForTests(); }
};

World& TheWorld() {
    static World world;
    return world;
}

double Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double Max(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

// Repeated runs report their fastest and slowest besides the median.
#define LOOKUP_BENCHMARK(fn) BENCHMARK(fn)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)

void BM_GetComponentExact(benchmark::State& state) {
    dt::GameObject* car = TheWorld().car;
    for (auto _ : state) benchmark::DoNotOptimize(car->GetComponent<HornSoundSource>());
}
LOOKUP_BENCHMARK(BM_GetComponentExact);

void BM_GetComponentByBase(benchmark::State& state) {
    dt::GameObject* car = TheWorld().car;
    for (auto _ : state) benchmark::DoNotOptimize(car->GetComponent<VehicleBodyPart>());
}
LOOKUP_BENCHMARK(BM_GetComponentByBase);

void BM_GetComponentMissing(benchmark::State& state) {
    dt::GameObject* car = TheWorld().car;
    for (auto _ : state) benchmark::DoNotOptimize(car->GetComponent<NeverAdded>());
}
LOOKUP_BENCHMARK(BM_GetComponentMissing);

void BM_GetComponentInParentMissing(benchmark::State& state) {
    dt::GameObject* wheel = TheWorld().wheel;
    for (auto _ : state) benchmark::DoNotOptimize(wheel->GetComponentInParent<NeverAdded>());
}
LOOKUP_BENCHMARK(BM_GetComponentInParentMissing);

void BM_GetComponentsInChildrenByBase(benchmark::State& state) {
    dt::GameObject* car = TheWorld().car;
    for (auto _ : state) benchmark::DoNotOptimize(car->GetComponentsInChildren<VehicleBodyPart>());
}
LOOKUP_BENCHMARK(BM_GetComponentsInChildrenByBase);

void BM_FindFirstMissing(benchmark::State& state) {
    TheWorld();
    for (auto _ : state) benchmark::DoNotOptimize(dt::GameObject::FindFirst<NeverAdded>());
}
LOOKUP_BENCHMARK(BM_FindFirstMissing);

void BM_IsExactly(benchmark::State& state) {
    dt::GameObject* car = TheWorld().car;
    for (auto _ : state) {
        int n = 0;
        for (int i = 0; i < car->componentCount(); ++i)
            n += dt::IsExactly<HornSoundSource>(car->GetComponentAt(i));
        benchmark::DoNotOptimize(n);
    }
}
LOOKUP_BENCHMARK(BM_IsExactly);

}  // namespace

BENCHMARK_MAIN();
