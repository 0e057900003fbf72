// Audio benchmarks: one engine frame of 1/60 s on the loopback device with N
// looping 3D sources around a listener (settings pushed to the mixer, the
// frame rendered), for 8, 32 and 128 sources. Also reports allocations per
// frame (the goal: none) and the share of a 60 Hz frame budget.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench/AllocationCounter.h"
#include "content/sounds/SynthesizedSounds.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"

using namespace drivetown;

namespace {

void BM_LoopbackFrame(benchmark::State& state) {
    dt::Log::SetMinimumLevel(dt::LogLevel::Warning);
    dt::Engine& engine = dt::Engine::Instance();
    engine.ResetForTests();
    dt::AudioDevice::Configure({.allowOutput = false});
    if (dt::AudioDevice::Open() != dt::AudioBackend::Loopback) {
        state.SkipWithError("no loopback device");
        return;
    }
    dt::GameObject::Create("Camera")->AddComponent<dt::AudioListenerComponent>();
    const dt::AudioClipPtr clip = SynthesizedSounds::EngineLoop();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        dt::GameObject* car = dt::GameObject::Create("Car");
        const float angle =
            2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count);
        car->transform()->SetPosition(dt::Vec3(std::cos(angle), 0.0f, std::sin(angle)) * (5.0f + i));
        auto* source = car->AddComponent<dt::AudioSource>();
        source->spatialBlend = 1.0f;
        source->loop = true;
        source->pitch = 0.8f + 0.01f * static_cast<float>(i % 40);
        source->SetClip(clip);
        source->Play();
        if (!source->isPlaying()) {
            state.SkipWithError("a source does not play");
            return;
        }
    }
    engine.RunFrames(3, 1.0f / 60.0f);  // voices and buffers made, capture grown
    const long long before = bench::allocations.load();
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.counters["allocs/frame"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(state.iterations());
    engine.ResetForTests();
}
BENCHMARK(BM_LoopbackFrame)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
