// Physics benchmarks.
// 1. One world step with N dynamic boxes pushed around on a ground (all awake,
//    touching the ground and each other).
// 2. The same through the engine: N bodies plus 10 x N static colliders as
//    components, so that the per-step hand-over of transforms is counted too.
// 3. Queries against 2,000 static boxes: the nearest hit of a ray, every hit
//    of a ray, and a sphere overlap into a buffer of 64.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {

using namespace dt;

// The top of this ground is at y = 0, as its centre lies 0.5 below zero and its half-height is
// 0.5. No body is set, unlike for the boxes' colliders.
ColliderSettings Ground() {
    ColliderSettings c;
    c.shape.halfExtents = Vec3(200.0f, 0.5f, 200.0f);
    c.position = Vec3(0.0f, -0.5f, 0.0f);
    return c;
}

void BM_StepBodies(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    PhysicsWorld world;
    world.AddCollider(Ground());
    std::vector<BodyId> bodies;
    // One more than the whole root, so that the grid has room for all n boxes: 50 gives 8 columns,
    // and the last box, 49, stands in column 1 of row 6.
    const int side = 1 + static_cast<int>(std::sqrt(static_cast<float>(n)));
    for (int i = 0; i < n; ++i) {
        BodySettings b;
        // Boxes 1 m wide stand 1.05 m apart, so they start 5 cm clear of each other with their
        // undersides on the ground.
        b.position = Vec3(static_cast<float>(i % side) * 1.05f, 0.5f, static_cast<float>(i / side) * 1.05f);
        bodies.push_back(world.AddBody(b));
        ColliderSettings c;
        c.body = bodies.back();
        c.shape.halfExtents = Vec3(0.5f);
        world.AddCollider(c);
    }
    int step = 0;
    for (auto _ : state) {
        // The push turns round every 50 steps, one second at 0.02 s a step: steps 0 to 49 push
        // towards -x, 50 to 99 towards +x. The world is not put back between iterations, so each
        // step starts from where the last one left the boxes.
        const float push = (step++ / 50) % 2 ? 4.0f : -4.0f;
        for (BodyId b : bodies) world.AddForce(b, Vec3(push, 0.0f, 0.5f * push));
        world.Step(0.02f);
        world.DispatchEvents();
    }
    state.counters["contact_pairs"] = world.contactPairCount();
}
BENCHMARK(BM_StepBodies)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Pushes its body every step, so that it never falls asleep.
class Shaker : public Component {
public:
    // Must point to a body before the first fixed step, as OnFixedStep calls through it.
    Rigidbody* body = nullptr;
    int steps = 0;
    void OnFixedStep() override { body->AddForce(Vec3((steps++ / 50) % 2 ? 4.0f : -4.0f, 0.0f, 2.0f)); }
};

void BM_EngineStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine& engine = Engine::Instance();
    // Both single instances outlive a run, and the library may call this function several times,
    // so they are reset here and again at the end. Otherwise an earlier run's posts and crates
    // would add to the load.
    engine.ResetForTests();
    PhysicsSystem::Instance().ResetForTests();
    GameObject* ground = GameObject::Create("ground");
    ground->transform()->SetPosition(Vec3(0.0f, -0.5f, 0.0f));
    ground->AddComponent<BoxCollider>()->SetSize(Vec3(400.0f, 1.0f, 400.0f));
    for (int i = 0; i < 10 * n; ++i) {
        GameObject* post = GameObject::Create("post");
        // Posts stand in rows of 100 from z = 20 upwards, while the crates' rows start at z = 0
        // and go towards -z, so the two grids begin apart.
        post->transform()->SetPosition(Vec3(static_cast<float>(i % 100) * 3.0f - 150.0f, 1.0f,
                                            static_cast<float>(i / 100) * 3.0f + 20.0f));
        post->AddComponent<BoxCollider>();
    }
    for (int i = 0; i < n; ++i) {
        GameObject* crate = GameObject::Create("crate");
        crate->transform()->SetPosition(
            Vec3(static_cast<float>(i % 20) * 2.0f, 2.0f, static_cast<float>(i / 20) * -2.0f));
        crate->AddComponent<BoxCollider>();
        // The right side of an assignment is evaluated first, so the Rigidbody is added before the
        // Shaker that pushes it.
        crate->AddComponent<Shaker>()->body = crate->AddComponent<Rigidbody>();
    }
    // The frame is as long as one fixed step, to make an iteration comparable with one step of the
    // bare world.
    for (auto _ : state) engine.Frame(Time::fixedDeltaTime());
    engine.ResetForTests();
    PhysicsSystem::Instance().ResetForTests();
}
BENCHMARK(BM_EngineStep)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// A grid of 50 columns and 40 rows, 4 m apart, spans x = 0 to 196 and z = 0 to 156. Each box is 1
// m wide and reaches from y = 0 to 4, so queries at height 1 pass through the boxes' level.
struct QueryWorld {
    PhysicsWorld world;
    QueryWorld() {
        for (int i = 0; i < 2000; ++i) {
            ColliderSettings c;
            c.shape.halfExtents = Vec3(0.5f, 2.0f, 0.5f);
            c.position = Vec3(static_cast<float>(i % 50) * 4.0f, 2.0f, static_cast<float>(i / 50) * 4.0f);
            c.layer = i % 4;
            world.AddCollider(c);
        }
    }
};

void BM_Raycast(benchmark::State& state) {
    QueryWorld q;
    RayHit hit;
    int i = 0;
    for (auto _ : state) {
        // One ray in four meets a row: z = 4.3 lies within the row at 4 (3.5 to 4.5), while 1.3,
        // 2.3 and 3.3 run down the gap between rows for the full length.
        const float z = static_cast<float>(i++ % 160) + 0.3f;
        benchmark::DoNotOptimize(
            q.world.Raycast(Vec3(-10.0f, 1.0f, z), Vec3(1.0f, 0.0f, 0.0f), 300.0f, kAllLayers, &hit));
    }
}
BENCHMARK(BM_Raycast);

// A 10 m ray, as obstacle and ground probes cast.
void BM_RaycastShort(benchmark::State& state) {
    QueryWorld q;
    RayHit hit;
    int i = 0;
    for (auto _ : state) {
        // Each ray starts 2 m before a box's centre, 1.5 m from its near face. By then it has
        // drifted only 0.15 m in z, within the half-width of 0.5, so it has a close hit. The
        // starts repeat after 2,000 rays.
        const Vec3 origin(static_cast<float>(i % 50) * 4.0f - 2.0f, 1.0f,
                          static_cast<float>((i / 50) % 40) * 4.0f);
        ++i;
        benchmark::DoNotOptimize(q.world.Raycast(origin, Vec3(1.0f, 0.0f, 0.1f), 10.0f, kAllLayers, &hit));
    }
}
BENCHMARK(BM_RaycastShort);

void BM_RaycastAll(benchmark::State& state) {
    QueryWorld q;
    std::vector<RayHit> hits;
    int i = 0;
    for (auto _ : state) {
        // The ray follows the centre line of a row and, at 300 m, reaches past its end, so it
        // crosses all 50 boxes.
        const float z = static_cast<float>(i++ % 40) * 4.0f;
        benchmark::DoNotOptimize(
            q.world.RaycastAll(Vec3(-10.0f, 1.0f, z), Vec3(1.0f, 0.0f, 0.0f), 300.0f, kAllLayers, hits));
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_RaycastAll);

void BM_OverlapSphere(benchmark::State& state) {
    QueryWorld q;
    // Room to spare: away from the edges a 10 m sphere touches 21 boxes, the 5 x 5 around its
    // centre less the four corners, whose nearest edges are about 10.6 m away. At a corner of the
    // grid it touches 8.
    std::vector<ColliderId> buffer(64);
    int found = 0;
    int i = 0;
    for (auto _ : state) {
        const Vec3 center(static_cast<float>(i % 50) * 4.0f, 1.0f, static_cast<float>((i / 50) % 40) * 4.0f);
        ++i;
        found = q.world.OverlapSphere(center, 10.0f, buffer, kAllLayers);
        benchmark::DoNotOptimize(found);
    }
    // This is the last query's count alone, so it depends on where the run stopped.
    state.counters["found"] = found;
}
BENCHMARK(BM_OverlapSphere);

}  // namespace

BENCHMARK_MAIN();
