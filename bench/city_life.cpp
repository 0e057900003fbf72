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
#include <btBulletDynamicsCommon.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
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
#include "platform/nav/NavTileCodec.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/vehicle/VehicleController.h"
#include "scenes/CityLife.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourTileCache.h>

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

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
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

Quat Yaw(const Vec3& heading) {
    return glm::angleAxis(std::atan2(heading.x, heading.z), Vec3(0.0f, 1.0f, 0.0f));
}

struct Spawn {
    Vec3 position;
    Quat rotation;
};

// The physics cars spread along the lanes away from the city's edge, each
// heading for its point's successor.
std::vector<Spawn> CarSpawns() {
    const CityLayout& layout = Layout();
    constexpr float kEdgeMargin = 12.0f;
    std::vector<const CityRoadPoint*> inner;
    for (const CityRoadPoint& p : layout.roadPoints) {
        const Vec3& at = p.position;
        if (at.x > layout.ground.min.x + kEdgeMargin && at.x < layout.ground.max.x - kEdgeMargin &&
            at.z > layout.ground.min.z + kEdgeMargin && at.z < layout.ground.max.z - kEdgeMargin)
            inner.push_back(&p);
    }
    std::vector<Spawn> spawns;
    for (int i = 0; i < kCars && !inner.empty(); ++i) {
        const CityRoadPoint& p = *inner[(static_cast<std::size_t>(i) * inner.size()) / kCars];
        Vec3 heading(0.0f, 0.0f, 1.0f);
        if (!p.next.empty()) {
            const Vec3 d = layout.roadPoints[static_cast<std::size_t>(p.next.front())].position - p.position;
            if (glm::length(d) > 0.01f) heading = glm::normalize(Vec3(d.x, 0.0f, d.z));
        }
        spawns.push_back({p.position + Vec3(0.0f, kCarHeight, 0.0f), Yaw(heading)});
    }
    return spawns;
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
    for (const Spawn& spawn : CarSpawns()) {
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
        const double start = ThreadSeconds();
        engine.RunFrames(1, kStep);
        cityFrames.push_back(1e6 * (ThreadSeconds() - start));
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

// A wheel's sweep that passes through its own chassis, as the car's does.
struct SweepPastChassis : btCollisionWorld::ClosestConvexResultCallback {
    SweepPastChassis(const btVector3& from, const btVector3& to, const btCollisionObject* chassis)
        : ClosestConvexResultCallback(from, to), chassis(chassis) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != chassis && ClosestConvexResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* chassis;
};

// Polygons walkable for the default filter, as the game's mesh sets them.
struct BareFlags final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* areas, unsigned short* flags) override {
        for (int i = 0; i < params->polyCount; ++i) flags[i] = areas[i] ? 1 : 0;
    }
};

// The same bodies in Bullet alone and the same agents in DetourCrowd alone.
class BareCity {
public:
    BareCity() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        world_.setGravity(btVector3(0.0f, -9.81f, 0.0f));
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
            const Vec3 half = box->size() * t->lossyScale() * 0.5f;
            const Vec3 center = t->position() + t->rotation() * (box->center() * t->lossyScale());
            AddBody(0.0f, std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)), center,
                    t->rotation());
        }
        FreshEngine();
        if (built) MakeCrowd(settings, tiles);

        for (const Spawn& spawn : CarSpawns()) {
            auto chassis = std::make_unique<btCompoundShape>();
            const Vec3 half = kChassisSize * 0.5f;
            chassis->addChildShape(
                btTransform(btQuaternion::getIdentity(),
                            btVector3(kChassisCenter.x, kChassisCenter.y, kChassisCenter.z)),
                Keep(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z))));
            cars_.push_back(AddBody(1300.0f, std::move(chassis), spawn.position, spawn.rotation));
            cars_.back()->setActivationState(DISABLE_DEACTIVATION);
        }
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
            const Vec3 at = centre + Vec3(std::cos(angle), 0.0f, std::sin(angle)) * (10.0f + i);
            btRigidBody* body =
                AddBody(0.0f, std::move(shape), at + Vec3(0.0f, 0.9f, 0.0f), Quat(1, 0, 0, 0), true);
            movers_.push_back({body, traffic ? 6.0f : 1.4f});
        }
    }
    ~BareCity() {
        for (auto& body : bodies_) world_.removeRigidBody(body.get());
        if (crowd_) dtFreeCrowd(crowd_);
        if (cache_) dtFreeTileCache(cache_);
        if (mesh_) dtFreeNavMesh(mesh_);
    }

    void Frame() {
        for (btRigidBody* car : cars_) Drive(*car);
        for (const Mover& m : movers_) {
            btTransform pose = m.body->getWorldTransform();
            pose.setOrigin(pose.getOrigin() + btVector3(m.speed * kStep, 0.0f, 0.0f));
            m.body->setWorldTransform(pose);
        }
        world_.stepSimulation(kStep, 0);
        if (crowd_) crowd_->update(kStep, nullptr);
    }

    int walking() const {
        int n = 0;
        for (int i = 0; crowd_ && i < crowd_->getAgentCount(); ++i)
            n +=
                crowd_->getAgent(i)->active && crowd_->getAgent(i)->targetState == DT_CROWDAGENT_TARGET_VALID;
        return n;
    }

private:
    struct Mover {
        btRigidBody* body;
        float speed;
    };

    void MakeCrowd(const NavBuildSettings& s, const NavTileSet& tiles) {
        dtNavMeshParams mp{};
        std::copy_n(&tiles.boundsMin.x, 3, mp.orig);
        mp.tileWidth = mp.tileHeight = static_cast<float>(s.tileSize) * s.cellSize;
        mp.maxTiles = 4096;
        mp.maxPolys = 4096;
        dtTileCacheParams tp{};
        std::copy_n(&tiles.boundsMin.x, 3, tp.orig);
        tp.cs = s.cellSize;
        tp.ch = s.cellHeight;
        tp.width = tp.height = s.tileSize;
        tp.walkableHeight = s.agentHeight;
        tp.walkableRadius = s.agentRadius;
        tp.walkableClimb = s.agentClimb;
        tp.maxSimplificationError = 1.3f;
        tp.maxTiles = static_cast<int>(tiles.layers.size());
        tp.maxObstacles = 1;
        mesh_ = dtAllocNavMesh();
        cache_ = dtAllocTileCache();
        crowd_ = dtAllocCrowd();
        mesh_->init(&mp);
        cache_->init(&tp, &alloc_, &codec_, &flags_);
        for (const auto& layer : tiles.layers) {
            auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(layer.size()), DT_ALLOC_PERM));
            std::copy(layer.begin(), layer.end(), data);
            cache_->addTile(data, static_cast<int>(layer.size()), DT_COMPRESSEDTILE_FREE_DATA, nullptr);
        }
        for (int z = 0; z < tiles.tilesZ; ++z)
            for (int x = 0; x < tiles.tilesX; ++x) cache_->buildNavMeshTilesAt(x, z, mesh_);
        crowd_->init(s.maxAgents, s.maxAgentRadius, mesh_);
        // The traffic from road point to road point, the pedestrians along the sidewalks.
        const CityLayout& layout = Layout();
        const float reach[3] = {2, 4, 2};
        for (int i = 0; i < kTraffic + kPeople; ++i) {
            const bool traffic = i < kTraffic;
            const std::size_t count = traffic ? layout.roadPoints.size() : layout.sidewalkPoints.size();
            if (count < 2) continue;
            const std::size_t from = (static_cast<std::size_t>(i) * 7919u) % count;
            const std::size_t to = (from + count / 3) % count;
            const Vec3 a = traffic ? layout.roadPoints[from].position : layout.sidewalkPoints[from].position;
            const Vec3 b = traffic ? layout.roadPoints[to].position : layout.sidewalkPoints[to].position;
            dtCrowdAgentParams p{};
            p.radius = traffic ? 1.0f : 0.3f;
            p.height = traffic ? 1.4f : 1.75f;
            p.maxAcceleration = 4.0f;
            p.maxSpeed = traffic ? 6.0f : 1.4f;
            p.collisionQueryRange = p.radius * 12.0f;
            p.pathOptimizationRange = p.radius * 30.0f;
            p.separationWeight = 1.5f;
            p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                            DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
            float start[3];
            dtPolyRef ref = 0;
            crowd_->getNavMeshQuery()->findNearestPoly(&a.x, reach, crowd_->getFilter(0), &ref, start);
            const int index = crowd_->addAgent(ref ? start : &a.x, &p);
            float target[3];
            crowd_->getNavMeshQuery()->findNearestPoly(&b.x, reach, crowd_->getFilter(0), &ref, target);
            if (index >= 0 && ref) crowd_->requestMoveTarget(index, ref, target);
        }
    }

    // A spring and a push at each wheel the sweep finds on the ground.
    void Drive(btRigidBody& car) {
        const btTransform& pose = car.getWorldTransform();
        const btVector3 down = -pose.getBasis().getColumn(1);
        const btVector3 up = pose.getBasis().getColumn(1);
        for (const WheelSettings& w : wheels_) {
            const float steer = kSteer * w.maxSteerAngle * 0.017453293f;
            const btVector3 forward = pose.getBasis().getColumn(2).rotate(up, steer);
            const btVector3 right = pose.getBasis().getColumn(0).rotate(up, steer);
            const btVector3 top = pose * btVector3(w.position.x, w.position.y, w.position.z);
            const btVector3 from = top - down * w.radius;
            const btVector3 to = top + down * w.suspensionDistance;
            btSphereShape sphere(w.radius);
            SweepPastChassis hit(from, to, &car);
            world_.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                   btTransform(btQuaternion::getIdentity(), to), hit);
            if (!hit.hasHit()) continue;
            const float travel = hit.m_closestHitFraction * (w.suspensionDistance + w.radius) - w.radius;
            const float compression = w.suspensionDistance - travel;
            const btVector3 offset = hit.m_hitPointWorld - car.getCenterOfMassPosition();
            const btVector3 velocity = car.getVelocityInLocalPoint(offset);
            const float force = 3200.0f + w.spring * compression + w.damper * velocity.dot(down);
            const float push = velocity.dot(forward) < kCruise ? 900.0f : 0.0f;
            const float grip = -0.1f * velocity.dot(right) * 325.0f / kStep;
            if (force > 0.0f) car.applyForce(-down * force + forward * push + right * grip, offset);
        }
    }

    btRigidBody* AddBody(float mass, std::unique_ptr<btCollisionShape> shape, const Vec3& position,
                         const Quat& rotation, bool kinematic = false) {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
        btCollisionShape* kept = Keep(std::move(shape));
        auto body = std::make_unique<btRigidBody>(mass, nullptr, kept, inertia);
        body->setWorldTransform(btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w),
                                            btVector3(position.x, position.y, position.z)));
        if (kinematic) {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        world_.addRigidBody(body.get());
        bodies_.push_back(std::move(body));
        return bodies_.back().get();
    }
    btCollisionShape* Keep(std::unique_ptr<btCollisionShape> shape) {
        shapes_.push_back(std::move(shape));
        return shapes_.back().get();
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<btRigidBody*> cars_;
    std::vector<WheelSettings> wheels_;
    std::vector<Mover> movers_;
    navdetail::PlainTileCodec codec_;
    dtTileCacheAlloc alloc_;
    BareFlags flags_;
    dtNavMesh* mesh_ = nullptr;
    dtTileCache* cache_ = nullptr;
    dtCrowd* crowd_ = nullptr;
};

void BareFrame(benchmark::State& state) {
    BareCity city;
    for (int i = 0; i < kWarmFrames; ++i) city.Frame();
    for (auto _ : state) {
        const double start = ThreadSeconds();
        city.Frame();
        bareFrames.push_back(1e6 * (ThreadSeconds() - start));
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
        double start = ThreadSeconds();
        if (CityNavMesh::Load(Layout(), folder) != Navigation::Source::Built)
            state.SkipWithError("not built");
        builds.push_back(1e3 * (ThreadSeconds() - start));
        Navigation::Instance().Clear();
        start = ThreadSeconds();
        if (CityNavMesh::Load(Layout(), folder) != Navigation::Source::Cache)
            state.SkipWithError("not read from the cache");
        loads.push_back(1e3 * (ThreadSeconds() - start));
    }
    FreshEngine();
}

struct Spread {
    double min, median, max;
};
Spread Of(std::vector<double> v) {
    if (v.empty()) return {0.0, 0.0, 0.0};
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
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
    const Spread city = Of(cityFrames), bare = Of(bareFrames), build = Of(builds), load = Of(loads);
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
