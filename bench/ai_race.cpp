// AI racing benchmark: a frame (one physics step of 1/50 s, the navigation
// crowd's update and the frame calls) of the race on the waterfront circuit,
// eight AI cars of mixed models driving from the grid with their barriers and
// brake zones up, against the same eight car bodies in a bare Bullet world
// holding the city's static boxes (each car's four wheel sphere sweeps with a
// plain spring, push and grip, driving straight along the quay street) plus
// the crowd update of eight agents kept at those cars' noses. Each side runs
// kRuns times, the sides taking turns, timing every frame in this thread's
// CPU time; printed: min, median and max of the per-frame cost of each side
// and the ratio of the medians (goal <= 2).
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

#include "city/life/CityNavMesh.h"
#include "content/cars/CarModels.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityGenerator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleAI.h"
#include "races/ai/AICarController.h"

using namespace drivetown;

namespace {

using namespace dt;

// Both sides index the circuit's grid with 0 to kCars - 1, so the circuit needs at least eight
// grid slots.
constexpr int kCars = 8;
// The engine's fixed step and the length of each frame run are both this value, and the bare cars'
// grip divides by it, so the two sides stay on the same step.
constexpr float kStep = 0.02f;
constexpr int kWarmFrames = 75;   // the handbrakes' second, then half a second of driving
constexpr float kCruise = 11.0f;  // m/s the bare cars are pushed to
constexpr int kBarrierLayer = 15;

// Only the variable's presence counts: any value, even "0", turns the short run on. It is read
// once, at the first call.
bool Smoke() {
    static const bool smoke = std::getenv("DT_BENCH_SMOKE") != nullptr;
    return smoke;
}
// With Runs() this gives 5 * 250 = 1250 samples a side, or 10 in a smoke run.
int Frames() {
    return Smoke() ? 10 : 250;
}
int Runs() {
    return Smoke() ? 1 : 5;
}

// Work the engine or Bullet handed to another thread would not show here, nor does time spent
// waiting. Only the difference of two calls on the same thread means anything.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Generated once, at the first call, so every run of both sides gets the same city.
const CityLayout& Layout() {
    static const CityLayout layout = CityGenerator::Generate(CitySettings{});
    return layout;
}
const CityCircuit& Circuit() {
    return *Layout().FindCircuit(CityLayout::kWaterfrontCircuit);
}

// The process id keeps two benchmark processes running at once out of each other's folder. main()
// deletes it after the last run.
const std::filesystem::path& CacheFolder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / ("ai_race_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

Quat Yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), Vec3(0.0f, 1.0f, 0.0f));
}

// The engine, physics and navigation are singletons that both sides use, so each side calls this
// before building its scene and again when done; otherwise one run's objects would be simulated
// and timed in the next. The fixed step is set after the resets.
void FreshEngine() {
    Engine::Instance().ResetForTests();
    PhysicsSystem::Instance().ResetForTests();
    Navigation::Instance().ResetForTests();
    Time::SetFixedDeltaTime(kStep);
}

// The benchmark functions append to these and main() reads them once every run is over, so the
// statistics pool all runs of a side.
std::vector<double> raceFrames;  // microseconds, every timed frame of every run
std::vector<double> bareFrames;

// The race: the city, its mesh, barriers and brake zones, eight AI cars on the grid.
void RaceFrame(benchmark::State& state) {
    FreshEngine();
    const CityCircuit& circuit = Circuit();
    CityBuilder::Build(Layout());
    CityNavMesh::Load(Layout(), CacheFolder());
    for (const CityBox& box : circuit.barriers) {
        GameObject* g = GameObject::Create("barrier");
        g->SetLayer(kBarrierLayer);
        g->transform()->SetPosition(box.center());
        g->AddComponent<BoxCollider>()->SetSize(box.size());
    }
    for (const CityBrakeZone& zone : circuit.brakeZones) {
        GameObject* g = GameObject::Create("brake zone");
        g->transform()->SetPosition(zone.area.center());
        auto* box = g->AddComponent<BoxCollider>();
        box->SetSize(zone.area.size());
        box->SetTrigger(true);
        g->AddComponent<BrakeZone>()->targetSpeed = zone.targetSpeed;
    }
    auto* path = GameObject::Create("waypoints")->AddComponent<WaypointsContainer>();
    path->waypoints = circuit.waypoints;
    path->passDistance = circuit.passDistance;
    std::vector<VehicleController*> cars;
    for (int i = 0; i < kCars; ++i) {
        const CitySpawnPoint& slot = circuit.grid[static_cast<std::size_t>(i)];
        const auto& models = CarModels::All();
        // The models repeat when there are fewer than cars: with three, car 3 gets model 0 again.
        // BareRace picks by the same formula, so slot i holds the same model on both sides.
        GameObject* g = CarModels::Build(models[static_cast<std::size_t>(i) % models.size()], nullptr);
        g->transform()->SetPosition(slot.position + Vec3(0.0f, 0.3f, 0.0f));
        g->transform()->SetRotation(Yaw(slot.yawDegrees));
        auto* car = g->GetComponent<VehicleController>();
        car->canControl = true;
        car->StartEngine();
        car->SetInput({0.0f, 0.0f, 0.0f, 1.0f});
        auto* driver = g->AddComponent<AICarController>();
        driver->waypointsContainer = Ref<WaypointsContainer>(path);
        // One bit per layer, so the drivers' mask covers the other cars and the barriers; a
        // barrier left off kBarrierLayer would drop out of it.
        driver->obstacleLayers = (1u << CarModels::kCarLayer) | (1u << kBarrierLayer);
        driver->navigator()->SetAreaMask(NavAreaBit(NavArea::Road) | NavAreaBit(NavArea::Crossing));
        cars.push_back(car);
    }
    Engine& engine = Engine::Instance();
    // 50 frames of 0.02 s make the second in which the cars, placed 0.3 above their slots, settle
    // with the handbrake on.
    engine.RunFrames(50, kStep);
    for (VehicleController* car : cars) {
        // The current input is read back and only its handbrake changed, so whatever else it holds
        // by now is kept.
        VehicleInput in = car->input();
        in.handbrake = 0.0f;
        car->SetInput(in);
    }
    // The other 25 frames, half a second, also go untimed, so the samples begin with cars already
    // under way.
    engine.RunFrames(kWarmFrames - 50, kStep);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        engine.RunFrames(1, kStep);
        raceFrames.push_back(1e6 * (ThreadSeconds() - start));
    }
    // This is the speed at the moment after the last timed frame, not a mean over the run. Next to
    // the bare side's counter it shows whether both sides were moving alike.
    float speed = 0.0f;
    for (VehicleController* car : cars) speed += car->speed();
    state.counters["mean_kmh"] = speed / kCars;
    FreshEngine();
}

// A wheel's sweep that passes through its own chassis.
struct SweepPast : btCollisionWorld::ClosestConvexResultCallback {
    SweepPast(const btVector3& from, const btVector3& to, const btCollisionObject* chassis)
        : ClosestConvexResultCallback(from, to), chassis(chassis) {}
    // The sweep starts at the car's own body, so without this test it could report the chassis as
    // the ground. Everything else, other cars included, still goes through Bullet's usual filter.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != chassis && ClosestConvexResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* chassis;
};

// The same car bodies in Bullet alone, and the crowd's agents at their noses.
class BareRace {
public:
    // The city is built in the engine just to read its box colliders. They are copied into Bullet,
    // then the engine is reset and gets only the navigation mesh and the agents. The copying has
    // to come before that second reset.
    BareRace() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        world_.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        FreshEngine();
        CityBuilder::Build(Layout());
        Engine::Instance().RunFrames(1, kStep);
        for (BoxCollider* box : GameObject::FindAll<BoxCollider>()) {
            if (box->isTrigger()) continue;
            Transform* t = box->transform();
            // Bullet takes half extents: a size of (4, 2, 6) at scale 1 becomes (2, 1, 3).
            const Vec3 half = box->size() * t->lossyScale() * 0.5f;
            // The collider's centre is in the object's own frame, so it is scaled, then rotated,
            // then moved by the position.
            const Vec3 center = t->position() + t->rotation() * (box->center() * t->lossyScale());
            AddBody(0.0f, std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)), center,
                    t->rotation());
        }
        // The mesh from its cache; nothing else in the engine.
        FreshEngine();
        CityNavMesh::Load(Layout(), CacheFolder());
        const CityCircuit& circuit = Circuit();
        for (int i = 0; i < kCars; ++i) {
            const auto& models = CarModels::All();
            const CarModelTraits& traits = models[static_cast<std::size_t>(i) % models.size()];
            const CitySpawnPoint& slot = circuit.grid[static_cast<std::size_t>(i)];
            auto chassis = std::make_unique<btCompoundShape>();
            const Vec3 half = traits.size * 0.5f;
            // The box is centred at half the car's height but is only 0.6 as tall, which leaves a
            // gap underneath for the wheels. A car 1.5 high has half.y 0.75, so its box runs from
            // 0.3 to 1.2 above the origin. The compound does not own its child shape, hence
            // Keep().
            chassis->addChildShape(
                btTransform(btQuaternion::getIdentity(), btVector3(0.0f, half.y, 0.0f)),
                Keep(std::make_unique<btBoxShape>(btVector3(half.x, half.y * 0.6f, half.z))));
            const Vec3 at = slot.position + Vec3(0.0f, 0.3f, 0.0f);
            cars_.push_back(AddBody(traits.vehicle.mass, std::move(chassis), at, Yaw(slot.yawDegrees)));
            // Bullet puts slow bodies to sleep and applyForce does not wake them, so a resting car
            // could drop out of the simulation and make the bare frame too cheap.
            cars_.back()->setActivationState(DISABLE_DEACTIVATION);
            wheels_.push_back(traits.vehicle.wheels);
            GameObject* g = GameObject::Create("agent");
            g->transform()->SetPosition(at);
            auto* agent = g->AddComponent<NavMeshAgent>();
            agent->SetRadius(1.0f);
            agent->SetSpeed(1.0f);
            agent->SetAngularSpeed(1000.0f);
            agent->SetHeight(1.0f);
            agent->updateRotation = false;
            agent->SetAreaMask(NavAreaBit(NavArea::Road) | NavAreaBit(NavArea::Crossing));
            agents_.push_back(agent);
            nextWaypoint_.push_back(0);
        }
    }
    ~BareRace() {
        // Members are destroyed in reverse order, the bodies before the world, so the world must
        // let go of its pointers to them first.
        for (auto& body : bodies_) world_.removeRigidBody(body.get());
        FreshEngine();
    }

    // The order matters: wheel forces go in before the step that uses them, and the agents are
    // moved to the new poses before the engine frame that updates the crowd.
    void Frame() {
        for (std::size_t c = 0; c < cars_.size(); ++c) Drive(*cars_[c], wheels_[c]);
        // Zero substeps makes Bullet take exactly one step of the given length, without its own
        // fixed-step accumulator.
        world_.stepSimulation(kStep, 0);
        // The agents ride at the cars' noses and plan to the waypoint ahead, as the drivers' do.
        const CityCircuit& circuit = Circuit();
        for (std::size_t c = 0; c < cars_.size(); ++c) {
            const btTransform& pose = cars_[c]->getWorldTransform();
            const btVector3 nose = pose * btVector3(0.0f, 0.3f, 1.3f);
            agents_[c]->transform()->SetPosition(Vec3(nose.x(), nose.y(), nose.z()));
            const Vec3 goal = circuit.waypoints[static_cast<std::size_t>(nextWaypoint_[c])];
            // The remaining distance counts only for an agent on the mesh whose path is ready. The
            // index wraps from the last waypoint to the first. `goal` was read before this, so the
            // new waypoint is requested in the next frame.
            if (agents_[c]->isOnNavMesh() && !agents_[c]->pathPending() &&
                agents_[c]->remainingDistance() < circuit.passDistance)
                nextWaypoint_[c] = (nextWaypoint_[c] + 1) % static_cast<int>(circuit.waypoints.size());
            // Asking only when the goal has really moved avoids a new path request for every agent
            // in every frame.
            if (glm::length(agents_[c]->destination() - goal) > 0.5f) agents_[c]->SetDestination(goal);
        }
        Engine::Instance().RunFrames(1, kStep);
    }

    float MeanSpeedKmh() const {
        float sum = 0.0f;
        for (const btRigidBody* car : cars_) sum += car->getLinearVelocity().length() * 3.6f;
        return sum / static_cast<float>(cars_.size());
    }

private:
    // Each wheel is a sphere swept down the car's own vertical axis. Where it meets something, one
    // force made of suspension, push and grip is applied at the contact point; a wheel that finds
    // nothing adds none.
    void Drive(btRigidBody& car, const std::vector<WheelSettings>& wheels) {
        const btTransform& pose = car.getWorldTransform();
        const btVector3 up = pose.getBasis().getColumn(1);
        const btVector3 down = -up;
        const btVector3 forward = pose.getBasis().getColumn(2);
        const btVector3 right = pose.getBasis().getColumn(0);
        for (const WheelSettings& w : wheels) {
            const btVector3 top = pose * btVector3(w.position.x, w.position.y, w.position.z);
            // The sweep starts one radius above the mount, so a wheel pushed up past it still
            // finds the ground.
            const btVector3 from = top - down * w.radius;
            const btVector3 to = top + down * w.suspensionDistance;
            btSphereShape sphere(w.radius);
            SweepPast hit(from, to, &car);
            world_.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                   btTransform(btQuaternion::getIdentity(), to), hit);
            if (!hit.hasHit()) continue;
            // The extra radius of the sweep is taken off again. With radius 0.3 and suspension 0.2
            // the sweep is 0.5 long; a hit at 0.8 gives a travel of 0.1 and a compression of 0.1,
            // a hit at 0.2 a travel of -0.2 and a compression of 0.4.
            const float travel = hit.m_closestHitFraction * (w.suspensionDistance + w.radius) - w.radius;
            const float compression = w.suspensionDistance - travel;
            const btVector3 offset = hit.m_hitPointWorld - car.getCenterOfMassPosition();
            const btVector3 velocity = car.getVelocityInLocalPoint(offset);
            // The first term is a quarter of the car's weight, 2943 N for 1200 kg, so four wheels
            // carry the car before the spring adds anything. The damper adds force while the
            // contact point moves down and takes it away on the rebound.
            const float force =
                0.25f * car.getMass() * 9.81f + w.spring * compression + w.damper * velocity.dot(down);
            // Either full or off: four wheels together accelerate the car by 2.8 m/s² until the
            // contact point reaches kCruise.
            const float push = velocity.dot(forward) < kCruise ? 0.7f * car.getMass() : 0.0f;
            // Each wheel cancels a sixteenth of the sideways momentum per step, four wheels a
            // quarter. At 1 m/s and 1200 kg that is 3750 N, or 75 Ns over 0.02 s.
            const float grip = -0.25f * velocity.dot(right) * car.getMass() / kStep / 4.0f;
            // A suspension pushes but does not pull, so a wheel with no upward force gets no push
            // or grip either.
            if (force > 0.0f) car.applyForce(-down * force + forward * push + right * grip, offset);
        }
    }

    // A mass of 0 keeps the inertia at zero and makes the body static. The pose is set before the
    // body joins the world, so its broadphase bounds start in the right place. bodies_ owns the
    // result.
    btRigidBody* AddBody(float mass, std::unique_ptr<btCollisionShape> shape, const Vec3& position,
                         const Quat& rotation) {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
        btCollisionShape* kept = Keep(std::move(shape));
        auto body = std::make_unique<btRigidBody>(mass, nullptr, kept, inertia);
        body->setWorldTransform(btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w),
                                            btVector3(position.x, position.y, position.z)));
        world_.addRigidBody(body.get());
        bodies_.push_back(std::move(body));
        return bodies_.back().get();
    }
    // The returned pointer stays good as the vector grows, since only the owning pointers move.
    btCollisionShape* Keep(std::unique_ptr<btCollisionShape> shape) {
        shapes_.push_back(std::move(shape));
        return shapes_.back().get();
    }

    // The declaration order is also the construction order: the dispatcher needs the
    // configuration, and the world needs all four above it. Shapes come before bodies so that they
    // outlive them.
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    // These four run in parallel: index c is the same car in each.
    std::vector<btRigidBody*> cars_;
    std::vector<std::vector<WheelSettings>> wheels_;
    std::vector<NavMeshAgent*> agents_;
    std::vector<int> nextWaypoint_;
};

void BareFrame(benchmark::State& state) {
    BareRace race;
    // As many untimed frames as the race side has, though these cars are pushed from the first
    // one.
    for (int i = 0; i < kWarmFrames; ++i) race.Frame();
    for (auto _ : state) {
        const double start = ThreadSeconds();
        race.Frame();
        bareFrames.push_back(1e6 * (ThreadSeconds() - start));
    }
    state.counters["mean_kmh"] = race.MeanSpeedKmh();
}

struct Spread {
    double min, median, max;
};
// Takes a copy, so sorting leaves the samples in order. For an even count the median is the upper
// of the middle two: 3 for {1, 2, 3, 4}. No samples give zeros, which main() tests for.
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
        // The fixed iteration count keeps the library from rerunning the function to find one
        // itself, which would add extra samples to the pooled vectors.
        benchmark::RegisterBenchmark(("RaceFrame/" + std::to_string(run)).c_str(), RaceFrame)
            ->Iterations(Frames())
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BareFrame/" + std::to_string(run)).c_str(), BareFrame)
            ->Iterations(Frames())
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(CacheFolder());
    const Spread race = Of(raceFrames);
    const Spread bare = Of(bareFrames);
    // A command-line filter can leave one side without samples; its median is then 0 and no ratio
    // is printed.
    if (race.median > 0.0 && bare.median > 0.0)
        std::printf(
            "ai_race: %d cars, %d runs of %d frames each side (thread CPU time per frame)\n"
            "  race (AI drivers, vehicles, crowd, city): min %.1f  median %.1f  max %.1f us\n"
            "  bare Bullet + crowd update:               min %.1f  median %.1f  max %.1f us\n"
            "  ratio of medians %.2f (goal <= 2)\n",
            kCars, Runs(), Frames(), race.min, race.median, race.max, bare.min, bare.median, bare.max,
            race.median / bare.median);
    return 0;
}
