// Vehicle benchmarks: the city of content/city built headless with 31 cars
// (the player's and 30 others) on constant inputs (a little gas, full left
// lock: each circles in its street), one physics step per engine frame;
// against a bare Bullet world holding the same static boxes and 31 car bodies,
// stepping them with the same 124 wheel sphere sweeps and a plain spring, push
// and grip per wheel. Prints both per-step costs (this thread's CPU time), their
// ratio, the cost per car and the process's resident memory once the city scene is built.
//
// Both run a fixed number of steps, so the smoke run stays short.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BarePhysics.h"
#include "bench/CitySpawns.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityGenerator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"

using namespace drivetown;

namespace {

using namespace dt;

constexpr int kCars = 31;
constexpr int kSteps = 600;         // 12 s of driving at 50 steps a second
constexpr int kSettleSteps = 50;    // before timing: the cars land on their wheels
constexpr float kCarHeight = 0.6f;  // spawn height of the chassis origin above the road
constexpr float kGas = 0.2f;
constexpr float kSteer = -1.0f;   // full left lock: each car circles within its street
constexpr float kCruise = 11.0f;  // m/s, about what the city cars reach on their inputs
const Vec3 kChassisSize(1.7f, 0.6f, 4.1f);
const Vec3 kChassisCenter(0.0f, 0.65f, 0.0f);

double cityMicros = 0.0;  // per step, from the last run of each benchmark
double bareMicros = 0.0;
double cityRssMb = 0.0;

// VmRSS of /proc/self/status in megabytes; 0 when it cannot be read.
double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

CityLayout Layout() {
    return CityGenerator::Generate(CitySettings{});
}

void CityWithCars(benchmark::State& state) {
    Engine& engine = Engine::Instance();
    engine.ResetForTests();
    PhysicsSystem::Instance().ResetForTests();
    const CityLayout layout = Layout();
    CityBuilder::Build(layout);
    for (const bench::CarSpawn& spawn : bench::CarSpawns(layout, kCars, kCarHeight)) {
        GameObject* o = GameObject::Create("car");
        o->transform()->SetPosition(spawn.position);
        o->transform()->SetRotation(spawn.rotation);
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize(kChassisSize);
        box->SetCenter(kChassisCenter);
        o->AddComponent<Rigidbody>();
        auto* car = o->AddComponent<VehicleController>();
        car->SetSettings(VehicleSettingsRecord::FourWheelCar());
        car->SetInput({kGas, 0.0f, kSteer, 0.0f});
    }
    const float dt = Time::fixedDeltaTime();
    engine.RunFrames(kSettleSteps, dt);
    cityRssMb = ResidentMegabytes();
    const double start = bench::ThreadSeconds();
    for (auto _ : state) engine.RunFrames(1, dt);
    const double elapsed = bench::ThreadSeconds() - start;
    cityMicros = 1e6 * elapsed / static_cast<double>(state.iterations());
    float speed = 0.0f;
    for (VehicleController* car : GameObject::FindAll<VehicleController>()) speed += car->speed();
    state.counters["cars"] = kCars;
    state.counters["mean_kmh"] = speed / kCars;
    state.counters["rss_MB"] = cityRssMb;
    engine.ResetForTests();
    PhysicsSystem::Instance().ResetForTests();
}
BENCHMARK(CityWithCars)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

// The same bodies in Bullet alone, with the same number of wheel sweeps.
class BareWorld {
public:
    BareWorld() {
        // The city's solid boxes, where the engine put them (built once, then forgotten).
        Engine& engine = Engine::Instance();
        engine.ResetForTests();
        PhysicsSystem::Instance().ResetForTests();
        const CityLayout layout = Layout();
        CityBuilder::Build(layout);
        engine.RunFrames(1, Time::fixedDeltaTime());
        for (BoxCollider* box : GameObject::FindAll<BoxCollider>()) {
            if (box->isTrigger()) continue;
            Transform* t = box->transform();
            const Vec3 scale = t->lossyScale();
            world_.AddStaticBox(box->size() * scale * 0.5f,
                                t->position() + t->rotation() * (box->center() * scale), t->rotation());
        }
        engine.ResetForTests();
        PhysicsSystem::Instance().ResetForTests();
        for (const bench::CarSpawn& spawn : bench::CarSpawns(layout, kCars, kCarHeight))
            world_.AddCar(kChassisSize, kChassisCenter, spawn.position, spawn.rotation);
        wheels_ = VehicleSettingsRecord::FourWheelCar().wheels;
    }

    // One step: a spring and a push at each wheel the sweep finds on the ground.
    void Step(float dt) { world_.Step(wheels_, kSteer, kCruise, dt); }
    float MeanSpeedKmh() const { return world_.MeanSpeedKmh(); }

private:
    bench::BareCarWorld world_;
    std::vector<WheelSettings> wheels_;
};

void BareBulletWithCars(benchmark::State& state) {
    BareWorld world;
    const float dt = Time::fixedDeltaTime();
    for (int i = 0; i < kSettleSteps; ++i) world.Step(dt);
    const double start = bench::ThreadSeconds();
    for (auto _ : state) world.Step(dt);
    const double elapsed = bench::ThreadSeconds() - start;
    bareMicros = 1e6 * elapsed / static_cast<double>(state.iterations());
    state.counters["cars"] = kCars;
    state.counters["mean_kmh"] = world.MeanSpeedKmh();
}
BENCHMARK(BareBulletWithCars)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (cityMicros > 0.0 && bareMicros > 0.0)
        std::printf(
            "vehicle_city: city %.1f us/step, bare Bullet %.1f us/step (thread CPU time), ratio %.2f (goal "
            "<= 2), per car %.2f us/step (%.2f us over the bare car), rss %.1f MB\n",
            cityMicros, bareMicros, cityMicros / bareMicros, cityMicros / kCars,
            (cityMicros - bareMicros) / kCars, cityRssMb);
    return 0;
}
