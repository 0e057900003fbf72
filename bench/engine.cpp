// Engine benchmarks.
// 1. A frame over N components with empty frame calls, against a plain loop of
//    virtual calls over the same components (the goal: at most 1.5 times it).
// 2. A frame with N routines waiting on a later time, for 100 and 10,000
//    (the goal: 10,000 waiting cost at most 1.5 times 100; waiting is free).
// 3. For scale: N routines woken every frame, and N components that do not
//    override the frame call at all (they are never called).
// 4. Tearing down N ticking components, ten per object: every object destroyed
//    one by one outside a frame (as a scene unload or the program's end does),
//    and all of them destroyed during one frame (goal: both linear in N).
// Each frame benchmark also reports allocations per frame (the goal: none).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/AllocationCounter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace {

// Runs frames for the benchmark loop and reports allocations per frame.
void RunEngineFrames(benchmark::State& state) {
    dt::Engine& engine = dt::Engine::Instance();
    const long long before = bench::allocations.load();
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(state.iterations());
}

struct Ticking : dt::Component {
    void OnFrame() override {}
};

struct Idle : dt::Component {};

struct Sleeper : dt::Component {
    void OnStart() override {
        StartRoutine([]() -> dt::Routine {
            for (;;) co_await dt::WaitSeconds(1.0e6f);
        }());
    }
};

struct Waker : dt::Component {
    void OnStart() override {
        StartRoutine([]() -> dt::Routine {
            for (;;) co_await dt::NextFrame();
        }());
    }
};

template <class T>
std::vector<dt::Component*> Populate(int count) {
    dt::Engine& engine = dt::Engine::Instance();
    engine.ResetForTests();
    std::vector<dt::Component*> components;
    components.reserve(static_cast<std::size_t>(count));
    // Ten components per object, as on a car.
    for (int i = 0; i < count; i += 10) {
        dt::GameObject* o = dt::GameObject::Create("Object");
        for (int j = 0; j < 10 && i + j < count; ++j) components.push_back(o->AddComponent<T>());
    }
    engine.RunFrames(2, 1.0f / 60.0f);  // everything started and settled
    return components;
}

void FrameOverTickingComponents(benchmark::State& state) {
    Populate<Ticking>(static_cast<int>(state.range(0)));
    RunEngineFrames(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PlainVirtualLoop(benchmark::State& state) {
    const std::vector<dt::Component*> components = Populate<Ticking>(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (dt::Component* c : components) c->OnFrame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void FrameOverIdleComponents(benchmark::State& state) {
    Populate<Idle>(static_cast<int>(state.range(0)));
    RunEngineFrames(state);
}

void FrameWithWaitingRoutines(benchmark::State& state) {
    Populate<Sleeper>(static_cast<int>(state.range(0)));
    RunEngineFrames(state);
}

void FrameWithRoutinesWokenEachFrame(benchmark::State& state) {
    Populate<Waker>(static_cast<int>(state.range(0)));
    RunEngineFrames(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

std::vector<dt::GameObject*> PopulateObjects(int count) {
    dt::Engine& engine = dt::Engine::Instance();
    engine.ResetForTests();
    std::vector<dt::GameObject*> objects;
    objects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; i += 10) {
        dt::GameObject* o = dt::GameObject::Create("Object");
        for (int j = 0; j < 10 && i + j < count; ++j) o->AddComponent<Ticking>();
        objects.push_back(o);
    }
    engine.RunFrames(2, 1.0f / 60.0f);
    return objects;
}

void TearDownOutsideFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PopulateObjects(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        dt::Engine::Instance().ResetForTests();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void DestroyedDuringFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<dt::GameObject*> objects = PopulateObjects(static_cast<int>(state.range(0)));
        for (dt::GameObject* o : objects) dt::GameObject::Destroy(o);
        state.ResumeTiming();
        dt::Engine::Instance().Frame(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(TearDownOutsideFrame)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(DestroyedDuringFrame)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameOverTickingComponents)->Arg(10000);
BENCHMARK(PlainVirtualLoop)->Arg(10000);
BENCHMARK(FrameOverIdleComponents)->Arg(10000);
BENCHMARK(FrameWithWaitingRoutines)->Arg(100)->Arg(10000);
BENCHMARK(FrameWithRoutinesWokenEachFrame)->Arg(10000);

int main(int argc, char** argv) {
    dt::Log::SetMinimumLevel(dt::LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
