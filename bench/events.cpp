// Cost of raising a bus event with 10 listeners, against calling the same 10
// handlers directly.
#include <benchmark/benchmark.h>

#include <array>

#include "core/events/GlobalEvents.h"

using namespace drivetown;

namespace {

struct HornCounter {
    int count = 0;
    // Kept out of line in both variants, as a handler in another file would be.
    [[gnu::noinline]] void OnCarHorn(dt::VehicleController* car) {
        count += car != nullptr;
        benchmark::ClobberMemory();
    }
};

constexpr int kListeners = 10;

void BM_RaiseTenListeners(benchmark::State& state) {
    GlobalEvents::ResetForTests();
    std::array<HornCounter, kListeners> counters{};
    for (auto& c : counters)
        GlobalEvents::onCarHorn.Subscribe(
            GlobalEvents::GlobalDelegate<dt::VehicleController*>::Bind<&HornCounter::OnCarHorn>(&c));
    auto* car = reinterpret_cast<dt::VehicleController*>(&counters);
    for (auto _ : state) {
        benchmark::DoNotOptimize(car);
        GlobalEvents::OnCarHorn(car);
    }
    GlobalEvents::ResetForTests();
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_RaiseTenListeners);

void BM_TenDirectCalls(benchmark::State& state) {
    std::array<HornCounter, kListeners> counters{};
    auto* car = reinterpret_cast<dt::VehicleController*>(&counters);
    for (auto _ : state) {
        benchmark::DoNotOptimize(car);
        for (auto& c : counters) c.OnCarHorn(car);
    }
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_TenDirectCalls);

}  // namespace

BENCHMARK_MAIN();
