// The living city's frame: the city built headless with the player's car and
// 30 other physics cars (a little gas, full left lock: each circles in its
// street), its navigation mesh, 20 traffic cars and 20 pedestrians spawned
// around a camera at the city's centre (and the parked cars), one physics step
// of 1/50 s per frame; against a bare Bullet world holding the same static
// boxes, the same 31 car bodies with their 124 wheel sphere sweeps (a plain
// spring, push and grip per wheel) and 40 kinematic bodies moved each step,
// plus a bare DetourCrowd update of 40 agents of the same sizes and speeds on
// the same mesh. The sides take turns, run after run, each frame timed in
// this thread's CPU time; printed: min, median and max per frame of each
// side, the ratio of the medians (goal <= 2), the city's allocations per
// frame after its warm-up (goal: none), and the navigation mesh's build and
// cached load, timed in the same runs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/BareCrowd.h"
#include "bench/BarePhysics.h"
#include "bench/CitySpawns.h"
#include "city/life/Ambient.h"
#include "city/life/BaseCityLifeController.h"
#include "city/life/CityNavMesh.h"
#include "city/life/Civilian.h"
#include "city/life/Traffic.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityGenerator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/nav/NavBuild.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/vehicle/VehicleController.h"
#include "scenes/CityLife.h"

using namespace drivetown;

namespace {

using namespace dt;

constexpr int kCars = 31;
constexpr int kTraffic = 20;
constexpr int kPeople = 20;
constexpr float kStep = 0.02f;
constexpr int kWarmFrames = 300;  // the cars land and the life around the camera fills up
constexpr float kCarHeight = 0.6f;
constexpr float kGas = 0.2f;
constexpr float kSteer = -1.0f;
constexpr float kCruise = 11.0f;
const Vec3 kChassisSize(1.7f, 0.6f, 4.1f);
const Vec3 kChassisCenter(0.0f, 0.65f, 0.0f);
const Vec3 kTrafficSize(1.8f, 1.4f, 4.0f);

bool Smoke() {
    static const bool smoke = std::getenv("DT_BENCH_SMOKE") != nullptr;
    return smoke;
}
int Frames() {
    return Smoke() ? 10 : 300;
}
int Runs() {
    return Smoke() ? 1 : 5;
}

const CityLayout& Layout() {
    static const CityLayout layout = CityGenerator::Generate(CitySettings{});
    return layout;
}

const std::filesystem::path& CacheFolder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / ("city_life_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

void FreshEngine() {
    Engine::Instance().ResetForTests();
    PhysicsSystem::Instance().ResetForTests();
    Navigation::Instance().ResetForTests();
    Time::SetFixedDeltaTime(kStep);
}

Vec3 CityCentre() {
    const CityLayout& layout = Layout();
    return Vec3((layout.ground.min.x + layout.ground.max.x) * 0.5f, 0.0f,
                (layout.ground.min.z + layout.ground.max.z) * 0.5f);
}

std::vector<double> cityFrames;  // microseconds, every timed frame of every run
std::vector<double> bareFrames;
std::vector<double> builds;  // milliseconds
std::vector<double> loads;
long long cityAllocations = 0;
long long cityCounted = 0;
int liveTraffic = 0, livePeople = 0;

// The city as the game builds it (its life too), the physics cars and a camera at its centre.
void CityFrame(benchmark::State& state) {
    FreshEngine();
    Application::SetPersistentDataPath(CacheFolder().string());
    CityBuilder::Build(Layout());
    BuildCityLife(Layout());
    // The harbour's boats are no part of the comparison.
    for (WaypointsMoveObject* boat : GameObject::FindAll<WaypointsMoveObject>())
        boat->gameObject()->SetActive(false);
    for (const bench::CarSpawn& spawn : bench::CarSpawns(Layout(), kCars, kCarHeight)) {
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
    GameObject* eye = GameObject::Create("Camera");
    eye->transform()->SetPosition(CityCentre() + Vec3(0.0f, 1.7f, 0.0f));
    eye->AddComponent<Camera>();
    Engine& engine = Engine::Instance();
    engine.RunFrames(kWarmFrames, kStep);
    const long long before = bench::allocations.load();
    for (auto _ : state) {
        const double start = bench::ThreadSeconds();
        engine.RunFrames(1, kStep);
        cityFrames.push_back(1e6 * (bench::ThreadSeconds() - start));
    }
    cityAllocations += bench::allocations.load() - before;
    cityCounted += state.iterations();
    liveTraffic = livePeople = 0;
    for (const BaseCityLifeController* life : GameObject::FindAll<BaseCityLifeController>())
        (dynamic_cast<const TrafficController*>(life) ? liveTraffic : livePeople) +=
            life->EntitysAroundCamera();
    state.counters["traffic"] = liveTraffic;
    state.counters["pedestrians"] = livePeople;
    FreshEngine();
    Application::SetPersistentDataPath({});
}

// The same bodies in Bullet alone and the same agents in DetourCrowd alone.
class BareCity {
public:
    BareCity() {
        // The city's solid static boxes (the parked cars' too) and its mesh's tiles, then forgotten.
        FreshEngine();
        CityBuilder::Build(Layout());
        Engine::Instance().RunFrames(1, kStep);
        const NavBuildSettings settings = CityNavMesh::Settings();
        NavTileSet tiles;
        const bool built = BuildNavTiles(CityNavMesh::Input(Layout()), settings, tiles);
        Application::SetPersistentDataPath(CacheFolder().string());
        BuildCityLife(Layout());
        Application::SetPersistentDataPath({});
        Engine::Instance().RunFrames(1, kStep);
        for (BoxCollider* box : GameObject::FindAll<BoxCollider>()) {
            if (box->isTrigger() || box->attachedRigidbody()) continue;
            Transform* t = box->transform();
            world_.AddStaticBox(box->size() * t->lossyScale() * 0.5f,
                                t->position() + t->rotation() * (box->center() * t->lossyScale()),
                                t->rotation());
        }
        FreshEngine();
        if (built) {
            crowd_ = std::make_unique<bench::BareCrowd>(settings, tiles);
            // The traffic from road point to road point, the pedestrians along the sidewalks.
            const CityLayout& layout = Layout();
            for (int i = 0; i < kTraffic + kPeople; ++i) {
                const bool traffic = i < kTraffic;
                const std::size_t count = traffic ? layout.roadPoints.size() : layout.sidewalkPoints.size();
                if (count < 2) continue;
                const std::size_t from = (static_cast<std::size_t>(i) * 7919u) % count;
                const std::size_t to = (from + count / 3) % count;
                if (traffic)
                    crowd_->Add(layout.roadPoints[from].position, layout.roadPoints[to].position, 1.0f, 1.4f,
                                6.0f);
                else
                    crowd_->Add(layout.sidewalkPoints[from].position, layout.sidewalkPoints[to].position,
                                0.3f, 1.75f, 1.4f);
            }
        }
        for (const bench::CarSpawn& spawn : bench::CarSpawns(Layout(), kCars, kCarHeight))
            world_.AddCar(kChassisSize, kChassisCenter, spawn.position, spawn.rotation);
        wheels_ = VehicleSettingsRecord::FourWheelCar().wheels;
        // The traffic's boxes and the pedestrians' capsules, moved by hand each step.
        const Vec3 centre = CityCentre();
        for (int i = 0; i < kTraffic + kPeople; ++i) {
            const bool traffic = i < kTraffic;
            std::unique_ptr<btCollisionShape> shape;
            if (traffic)
                shape = std::make_unique<btBoxShape>(
                    btVector3(kTrafficSize.x * 0.5f, kTrafficSize.y * 0.5f, kTrafficSize.z * 0.5f));
            else
                shape = std::make_unique<btCapsuleShape>(0.3f, 1.15f);
            const float angle = static_cast<float>(i) * 0.7f;
            const Vec3 at =
                centre + Vec3(std::cos(angle), 0.0f, std::sin(angle)) * (10.0f + static_cast<float>(i));
            movers_.push_back(
                {world_.AddBody(0.0f, std::move(shape), at + Vec3(0.0f, 0.9f, 0.0f), Quat(1, 0, 0, 0), true),
                 traffic ? 6.0f : 1.4f});
        }
    }

    void Frame() {
        for (const Mover& m : movers_) {
            btTransform pose = m.body->getWorldTransform();
            pose.setOrigin(pose.getOrigin() + btVector3(m.speed * kStep, 0.0f, 0.0f));
            m.body->setWorldTransform(pose);
        }
        world_.Step(wheels_, kSteer, kCruise, kStep);
        if (crowd_) crowd_->Update(kStep);
    }
    int walking() const { return crowd_ ? crowd_->walking() : 0; }

private:
    struct Mover {
        btRigidBody* body;
        float speed;
    };
    bench::BareCarWorld world_;
    std::unique_ptr<bench::BareCrowd> crowd_;
    std::vector<WheelSettings> wheels_;
    std::vector<Mover> movers_;
};

void BareFrame(benchmark::State& state) {
    BareCity city;
    for (int i = 0; i < kWarmFrames; ++i) city.Frame();
    for (auto _ : state) {
        const double start = bench::ThreadSeconds();
        city.Frame();
        bareFrames.push_back(1e6 * (bench::ThreadSeconds() - start));
    }
    state.counters["walking"] = city.walking();
}

// The city's mesh built from its colliders (no cache file), then read back from the file it wrote.
void NavMeshBuildAndLoad(benchmark::State& state) {
    FreshEngine();
    CityBuilder::Build(Layout());
    const std::filesystem::path folder = CacheFolder() / "mesh";
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        double start = bench::ThreadSeconds();
        if (CityNavMesh::Load(Layout(), folder) != Navigation::Source::Built)
            state.SkipWithError("not built");
        builds.push_back(1e3 * (bench::ThreadSeconds() - start));
        Navigation::Instance().Clear();
        start = bench::ThreadSeconds();
        if (CityNavMesh::Load(Layout(), folder) != Navigation::Source::Cache)
            state.SkipWithError("not read from the cache");
        loads.push_back(1e3 * (bench::ThreadSeconds() - start));
    }
    FreshEngine();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The sides take turns, so a change in the machine's load falls on both.
    for (int run = 0; run < Runs(); ++run) {
        benchmark::RegisterBenchmark(("CityLifeFrame/" + std::to_string(run)).c_str(), CityFrame)
            ->Iterations(Frames())
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BareBulletAndCrowdFrame/" + std::to_string(run)).c_str(), BareFrame)
            ->Iterations(Frames())
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("CityNavMeshBuildAndLoad/" + std::to_string(run)).c_str(),
                                     NavMeshBuildAndLoad)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(CacheFolder());
    const bench::Spread city = bench::Of(cityFrames), bare = bench::Of(bareFrames), build = bench::Of(builds),
                        load = bench::Of(loads);
    if (city.median > 0.0 && bare.median > 0.0)
        std::printf(
            "city_life: %d physics cars, %d traffic cars and %d pedestrians live, %d runs of %d frames each "
            "side "
            "(thread CPU time per frame)\n"
            "  city (vehicles, traffic, pedestrians, crowd, spawn cycle): min %.1f  median %.1f  max %.1f "
            "us\n"
            "  bare Bullet + DetourCrowd:                               min %.1f  median %.1f  max %.1f us\n"
            "  ratio of medians %.2f (goal <= 2); city allocations per frame after warm-up %.3f (goal 0)\n"
            "  navigation mesh: build min %.1f  median %.1f  max %.1f ms; cached load min %.1f  median %.1f  "
            "max %.1f ms\n",
            kCars, liveTraffic, livePeople, Runs(), Frames(), city.min, city.median, city.max, bare.min,
            bare.median, bare.max, city.median / bare.median,
            cityCounted ? static_cast<double>(cityAllocations) / static_cast<double>(cityCounted) : 0.0,
            build.min, build.median, build.max, load.min, load.median, load.max);
    return 0;
}
