// Cost of raising a bus event with 10 listeners, against calling the same 10
// handlers directly and through plain function pointers. Each variant's work
// sits in one function of its own (RaiseTen, CallTenDirect, CallTenThroughPointers)
// so that an instruction count can be read per call, e.g.
//   valgrind --tool=callgrind --callgrind-out-file=cg.out build/bench/dt_bench_events
//   callgrind_annotate --inclusive=yes cg.out | grep CallTen\|RaiseTen
// and divided by the call counts callgrind lists for them.
#include <benchmark/benchmark.h>

#include <array>

#include "core/events/GlobalEvents.h"

using namespace drivetown;

namespace {

struct HornCounter {
    int count = 0;
    // Kept out of line in every variant, as a handler in another file would be.
    [[gnu::noinline]] void OnCarHorn(dt::VehicleController* car) {
        count += car != nullptr;
        benchmark::ClobberMemory();
    }
};

// The same handler as a free function, for the function-pointer variant.
[[gnu::noinline]] void CountHorn(HornCounter* counter, dt::VehicleController* car) {
    counter->count += car != nullptr;
    benchmark::ClobberMemory();
}

constexpr int kListeners = 10;
using Counters = std::array<HornCounter, kListeners>;

struct PointerCall {
    void (*fn)(HornCounter*, dt::VehicleController*);
    HornCounter* target;
};
using PointerCalls = std::array<PointerCall, kListeners>;

[[gnu::noinline]] void RaiseTen(dt::VehicleController* car) {
    GlobalEvents::OnCarHorn(car);
}

[[gnu::noinline]] void CallTenDirect(Counters& counters, dt::VehicleController* car) {
    for (auto& c : counters) c.OnCarHorn(car);
}

[[gnu::noinline]] void CallTenThroughPointers(const PointerCalls& calls, dt::VehicleController* car) {
    for (const PointerCall& c : calls) c.fn(c.target, car);
}

void BM_RaiseTenListeners(benchmark::State& state) {
    GlobalEvents::ResetForTests();
    Counters counters{};
    for (auto& c : counters)
        GlobalEvents::onCarHorn.Subscribe(
            GlobalEvents::GlobalDelegate<dt::VehicleController*>::Bind<&HornCounter::OnCarHorn>(&c));
    auto* car = reinterpret_cast<dt::VehicleController*>(&counters);
    for (auto _ : state) {
        benchmark::DoNotOptimize(car);
        RaiseTen(car);
    }
    GlobalEvents::ResetForTests();
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_RaiseTenListeners);

void BM_TenDirectCalls(benchmark::State& state) {
    Counters counters{};
    auto* car = reinterpret_cast<dt::VehicleController*>(&counters);
    for (auto _ : state) {
        benchmark::DoNotOptimize(car);
        CallTenDirect(counters, car);
    }
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_TenDirectCalls);

void BM_TenCallsThroughPointers(benchmark::State& state) {
    Counters counters{};
    PointerCalls calls{};
    for (int i = 0; i < kListeners; ++i)
        calls[static_cast<std::size_t>(i)] = {&CountHorn, &counters[static_cast<std::size_t>(i)]};
    auto* car = reinterpret_cast<dt::VehicleController*>(&counters);
    for (auto _ : state) {
        benchmark::DoNotOptimize(car);
        benchmark::DoNotOptimize(calls);
        CallTenThroughPointers(calls, car);
    }
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_TenCallsThroughPointers);

}  // namespace

BENCHMARK_MAIN();
