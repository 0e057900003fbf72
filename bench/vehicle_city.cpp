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
#include <btBulletDynamicsCommon.h>

#include <time.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

// CPU seconds of this thread: other programs on a busy machine do not count.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// VmRSS of /proc/self/status in megabytes; 0 when it cannot be read.
double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

struct Spawn {
    Vec3 position;
    Quat rotation;
};

// Cars spread along the lanes away from the city's edge (their circles stay
// on the paving), each heading for its point's successor.
std::vector<Spawn> Spawns(const CityLayout& layout) {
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
        const CityRoadPoint& p = *inner[(i * inner.size()) / kCars];
        Vec3 heading(0.0f, 0.0f, 1.0f);
        if (!p.next.empty()) {
            const Vec3 d = layout.roadPoints[p.next.front()].position - p.position;
            if (glm::length(d) > 0.01f) heading = glm::normalize(Vec3(d.x, 0.0f, d.z));
        }
        spawns.push_back({p.position + Vec3(0.0f, kCarHeight, 0.0f),
                          glm::angleAxis(std::atan2(heading.x, heading.z), Vec3(0.0f, 1.0f, 0.0f))});
    }
    return spawns;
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
    for (const Spawn& spawn : Spawns(layout)) {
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
    const double start = ThreadSeconds();
    for (auto _ : state) engine.RunFrames(1, dt);
    const double elapsed = ThreadSeconds() - start;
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

// A wheel's sweep that passes through its own chassis, as the car's does.
struct SweepPastChassis : btCollisionWorld::ClosestConvexResultCallback {
    SweepPastChassis(const btVector3& from, const btVector3& to, const btCollisionObject* chassis)
        : ClosestConvexResultCallback(from, to), chassis(chassis) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != chassis && ClosestConvexResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* chassis;
};

// The same bodies in Bullet alone, with the same number of wheel sweeps.
class BareWorld {
public:
    BareWorld() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        world_.setGravity(btVector3(0.0f, -9.81f, 0.0f));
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
            const Vec3 half = box->size() * scale * 0.5f;
            const Vec3 center = t->position() + t->rotation() * (box->center() * scale);
            AddBody(0.0f, std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)), center,
                    t->rotation());
        }
        engine.ResetForTests();
        PhysicsSystem::Instance().ResetForTests();
        for (const Spawn& spawn : Spawns(layout)) {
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
    }
    ~BareWorld() {
        for (auto& body : bodies_) world_.removeRigidBody(body.get());
    }

    // One step: a spring and a push at each wheel the sweep finds on the ground.
    void Step(float dt) {
        for (btRigidBody* car : cars_) {
            const btTransform& pose = car->getWorldTransform();
            const btVector3 down = -pose.getBasis().getColumn(1);
            const btVector3 up = pose.getBasis().getColumn(1);
            for (const WheelSettings& w : wheels_) {
                // The steered wheels point as the city cars' do.
                const float steer = kSteer * w.maxSteerAngle * 0.017453293f;
                const btVector3 forward = pose.getBasis().getColumn(2).rotate(up, steer);
                const btVector3 right = pose.getBasis().getColumn(0).rotate(up, steer);
                const btVector3 top = pose * btVector3(w.position.x, w.position.y, w.position.z);
                const btVector3 from = top - down * w.radius;
                const btVector3 to = top + down * w.suspensionDistance;
                btSphereShape sphere(w.radius);
                SweepPastChassis hit(from, to, car);
                world_.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                       btTransform(btQuaternion::getIdentity(), to), hit);
                if (!hit.hasHit()) continue;
                const float travel = hit.m_closestHitFraction * (w.suspensionDistance + w.radius) - w.radius;
                const float compression = w.suspensionDistance - travel;
                const btVector3 offset = hit.m_hitPointWorld - car->getCenterOfMassPosition();
                const float speed = car->getVelocityInLocalPoint(offset).dot(down);
                const float force = 3200.0f + w.spring * compression + w.damper * speed;
                // Pushed up to the city cars' cruising speed and held from sliding
                // sideways, so both worlds move alike.
                const btVector3 velocity = car->getVelocityInLocalPoint(offset);
                const float push = velocity.dot(forward) < kCruise ? 900.0f : 0.0f;
                const float grip = -0.1f * velocity.dot(right) * 325.0f / dt;
                if (force > 0.0f) car->applyForce(-down * force + forward * push + right * grip, offset);
            }
        }
        world_.stepSimulation(dt, 0);
    }

    float MeanSpeedKmh() const {
        float sum = 0.0f;
        for (const btRigidBody* car : cars_) sum += car->getLinearVelocity().length() * 3.6f;
        return cars_.empty() ? 0.0f : sum / static_cast<float>(cars_.size());
    }

private:
    btRigidBody* AddBody(float mass, std::unique_ptr<btCollisionShape> shape, const Vec3& position,
                         const Quat& rotation) {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
        btCollisionShape* kept = Keep(std::move(shape));
        const btTransform pose(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w),
                               btVector3(position.x, position.y, position.z));
        auto body = std::make_unique<btRigidBody>(mass, nullptr, kept, inertia);
        body->setWorldTransform(pose);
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
};

void BareBulletWithCars(benchmark::State& state) {
    BareWorld world;
    const float dt = Time::fixedDeltaTime();
    for (int i = 0; i < kSettleSteps; ++i) world.Step(dt);
    const double start = ThreadSeconds();
    for (auto _ : state) world.Step(dt);
    const double elapsed = ThreadSeconds() - start;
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
