// City frames: the city scene as the game builds it, headless: standing in
// the car; walking with the on-screen stick held by a finger, in the street
// and beside the car (where its touch controls are shown and hidden); driving
// with the gas key held and the steering swung from side to side. Each runs 300 frames of warm-up, then 600
// frames of 1/60 s; prints the allocations per frame (every operator new of the program; the goal: none) and
// the frame time (this thread's CPU time).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <functional>

#include "bench/AllocationCounter.h"
#include "content/cars/CarAssembly.h"
#include "core/controller/GameController.h"
#include "localization/BuiltInResources.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TestResets.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "scenes/BuildList.h"
#include "vehicle/onfoot/VirtualJoistick.h"

using namespace drivetown;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 300;
constexpr int kFrames = 600;
constexpr int kStickFinger = 3;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Every static the game keeps between runs, as the test programs reset them.
void ResetAll() {
    dt::TestResets::RunAll();
}

// The city loaded as at the game's start, the player in the car or beside it.
void LoadCity(bool inCar) {
    ResetAll();
    RegisterBuildList(dt::Engine::Instance());
    BuiltInResources::SetFolder(DT_BENCH_DATA_DIR);
    CarAssembly::RegisterTemplates();
    dt::Prefs::SetInt(GameController::PLAYER_IN_CAR_KEY, inCar ? 1 : 0);
    dt::Engine::Instance().LoadScene(build_index::kCity);
    dt::Engine::Instance().RunFrames(1, kFrame);
}

// Warms up, then times the benchmark's frames; `input` plays the player's
// hands before each frame.
void RunCity(benchmark::State& state, const std::function<void(int frame)>& input) {
    dt::Engine& engine = dt::Engine::Instance();
    int frame = 0;
    for (; frame < kWarmUpFrames; ++frame) {
        input(frame);
        engine.RunFrames(1, kFrame);
    }
    const long long before = bench::allocations.load();
    const double start = ThreadSeconds();
    for (auto _ : state) {
        input(frame++);
        engine.RunFrames(1, kFrame);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(bench::allocations.load() - before) / frames;
    state.counters["frame_us"] = 1e6 * (ThreadSeconds() - start) / frames;
    ResetAll();
    BuiltInResources::SetFolder({});
}

void CityStanding(benchmark::State& state) {
    LoadCity(true);
    RunCity(state, [](int) {});
}
BENCHMARK(CityStanding)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// The on-screen stick's centre in window pixels and how far a finger pushes it.
struct Stick {
    dt::Vec2 centre;
    float reach = 0.0f;
    void Towards(dt::Vec2 direction) const {
        dt::Input::InjectTouchMove(kStickFinger, centre + reach * dt::Vec2(direction.x, -direction.y));
    }
};

bool FindStick(Stick& stick) {
    const VirtualJoistick* found = dt::GameObject::FindFirst<VirtualJoistick>();
    dt::RectTransform* rect = found ? found->joistick.get() : nullptr;
    if (!rect) return false;
    const dt::Vec2 middle = rect->screenRect().center();
    stick.centre = dt::Vec2(middle.x, dt::UiSystem::Instance().screenSize().y - middle.y);
    stick.reach = rect->screenRect().width * 0.3f;
    dt::Input::InjectTouchDown(kStickFinger, stick.centre);
    return true;
}

// Circling with the stick, in the street away from the car (the player walks
// off first), or beside the car, where its touch controls come and go.
void Walk(benchmark::State& state, bool byTheCar) {
    LoadCity(false);
    Stick stick;
    const GameController* game = dt::GameObject::FindFirst<GameController>();
    if (!game || !game->CurrentCar().controller || !FindStick(stick)) {
        state.SkipWithError("no player, car or on-screen stick in the city");
        return;
    }
    const dt::Transform* car = game->CurrentCar().controller->transform();
    const dt::Transform* player = game->player()->transform();
    for (int i = 0; i < 1200 && !byTheCar; ++i) {
        const dt::Vec3 away = player->position() - car->position();
        if (std::hypot(away.x, away.z) > 15.0f) break;
        const dt::Vec2 local(glm::dot(away, player->right()), glm::dot(away, player->forward()));
        stick.Towards(glm::length(local) > 0.01f ? glm::normalize(local) : dt::Vec2(0.0f, 1.0f));
        dt::Engine::Instance().RunFrames(1, kFrame);
    }
    RunCity(state, [&](int frame) {
        const float angle = 0.01f * static_cast<float>(frame);
        stick.Towards(dt::Vec2(std::sin(angle), std::cos(angle)));
    });
}

void CityWalking(benchmark::State& state) {
    Walk(state, false);
}
BENCHMARK(CityWalking)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void CityWalkingByTheCar(benchmark::State& state) {
    Walk(state, true);
}
BENCHMARK(CityWalkingByTheCar)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void CityDriving(benchmark::State& state) {
    LoadCity(true);
    dt::Input::InjectKeyDown(dt::Key::Up);
    RunCity(state, [](int frame) {
        if (frame % 120 != 0) return;
        const bool left = frame % 240 == 0;
        dt::Input::InjectKeyUp(left ? dt::Key::Right : dt::Key::Left);
        dt::Input::InjectKeyDown(left ? dt::Key::Left : dt::Key::Right);
    });
}
BENCHMARK(CityDriving)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
