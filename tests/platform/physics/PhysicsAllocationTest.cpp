// A steady step allocates nothing: neither our event buffers nor Bullet's pools.
// Every operator new is counted (tests/support/CountingAllocator.h); Bullet's
// blocks reach the heap through it too (PhysicsMemory.h).
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/physics/PhysicsMemory.h"
#include "platform/physics/PhysicsWorld.h"
#include "tests/support/CountingAllocator.h"

using testsupport::allocations;
using testsupport::counting;

namespace dt {
namespace {

class Quiet : public PhysicsListener {
public:
    int events = 0;
    int enters = 0, exits = 0;  // of contacts
    void OnContact(PairPhase phase, const ContactPair&) override {
        ++events;
        enters += phase == PairPhase::Enter;
        exits += phase == PairPhase::Exit;
    }
    void OnTrigger(PairPhase, const TriggerPair&) override { ++events; }
};

TEST(PhysicsAllocation, ASteadyStepAllocatesNothing) {
    PhysicsWorld world;
    Quiet listener;
    world.SetListener(&listener);
    ColliderSettings ground;
    ground.shape.halfExtents = Vec3(20.0f, 0.5f, 20.0f);
    ground.position = Vec3(0.0f, -0.5f, 0.0f);
    world.AddCollider(ground);
    ColliderSettings trigger;
    trigger.shape.halfExtents = Vec3(3.0f);
    trigger.trigger = true;
    world.AddCollider(trigger);
    // Boxes that keep sliding (and touching), so that nothing falls asleep.
    std::vector<BodyId> boxes;
    for (int i = 0; i < 12; ++i) {
        BodySettings b;
        b.position =
            Vec3(static_cast<float>(i % 4) * 1.5f - 2.0f, 0.5f, static_cast<float>(i / 4) * 1.5f - 1.5f);
        boxes.push_back(world.AddBody(b));
        ColliderSettings c;
        c.body = boxes.back();
        c.shape.halfExtents = Vec3(0.5f);
        world.AddCollider(c);
    }
    const auto step = [&](int i) {
        for (BodyId b : boxes) world.AddForce(b, Vec3(i % 100 < 50 ? 5.0f : -5.0f, 0.0f, 0.0f));
        world.Step(0.02f);
        world.DispatchEvents();
    };
    for (int i = 0; i < 300; ++i) step(i);
    listener.events = 0;
    counting = true;
    for (int i = 300; i < 400; ++i) step(i);
    counting = false;
    EXPECT_GT(listener.events, 1000);
    EXPECT_EQ(allocations.load(), 0);
}

// A body of two colliders (a car's compound shape): a query names the collider
// it touches, not the body's first, and a repeated query allocates nothing.
TEST(PhysicsAllocation, AQueryOnABodyOfSeveralCollidersNamesTheChildAndAllocatesNothing) {
    PhysicsWorld world;
    BodySettings b;
    b.position = Vec3(0.0f, 5.0f, 0.0f);
    const BodyId body = world.AddBody(b);
    for (int i = 0; i < 2; ++i) {
        ColliderSettings c;
        c.body = body;
        c.shape.halfExtents = Vec3(0.5f);
        c.position = Vec3(i == 0 ? -2.0f : 2.0f, 0.0f, 0.0f);
        c.userData = 10u + static_cast<std::uint64_t>(i);
        world.AddCollider(c);
    }
    std::vector<ColliderId> found(4);
    const auto query = [&](float x) {
        const int n = world.OverlapSphere(Vec3(x, 5.0f, 0.0f), 0.8f, found, kAllLayers);
        return n == 1 ? world.ColliderUserData(found[0]) : 0u;
    };
    EXPECT_EQ(query(-2.5f), 10u);
    EXPECT_EQ(query(2.5f), 11u);
    EXPECT_EQ(world.OverlapBox(Vec3(0.0f, 5.0f, 0.0f), Vec3(0.4f), IdentityQuat(), found, kAllLayers), 0);
    EXPECT_EQ(
        world.OverlapBox(Vec3(0.0f, 5.0f, 0.0f), Vec3(1.6f, 0.4f, 0.4f), IdentityQuat(), found, kAllLayers),
        2);
    allocations = 0;
    counting = true;
    for (int i = 0; i < 100; ++i) query(i % 2 == 0 ? -2.5f : 2.5f);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

// A body of several colliders (a car's compound) set down on one static block,
// then on another and back: each time, its pair with the block it left ends
// and the pair with the block it lands on is made anew. Made again, a pair
// allocates nothing (Bullet builds the pair's compound algorithm afresh and
// frees it when the pair ends).
TEST(PhysicsAllocation, APairMadeAgainAllocatesNothing) {
    PhysicsWorld world;
    Quiet listener;
    world.SetListener(&listener);
    constexpr float kBlockX = 20.0f;
    for (float x : {-kBlockX, kBlockX}) {
        ColliderSettings block;
        block.shape.halfExtents = Vec3(4.0f, 0.5f, 4.0f);
        block.position = Vec3(x, -0.5f, 0.0f);
        world.AddCollider(block);
    }
    const BodyId car = world.AddBody(BodySettings{});
    for (float z : {-1.5f, 0.0f, 1.5f}) {
        ColliderSettings part;
        part.body = car;
        part.shape.halfExtents = Vec3(0.9f, 0.3f, 0.6f);
        part.position = Vec3(0.0f, 0.3f, z);
        world.AddCollider(part);
    }
    const auto landOn = [&](float x) {
        world.SetBodyPose(car, Vec3(x, 0.01f, 0.0f), IdentityQuat());
        world.SetVelocity(car, Vec3(0.0f));
        world.SetAngularVelocity(car, Vec3(0.0f));
        for (int i = 0; i < 60; ++i) {
            world.Step(0.02f);
            world.DispatchEvents();
        }
    };
    // Each pair made once and ended once.
    landOn(-kBlockX);
    landOn(kBlockX);
    landOn(-kBlockX);
    listener.enters = listener.exits = 0;
    allocations = 0;
    counting = true;
    for (int i = 0; i < 4; ++i) landOn(i % 2 == 0 ? kBlockX : -kBlockX);
    counting = false;
    EXPECT_GE(listener.enters, 4) << "the car did not land";
    EXPECT_GE(listener.exits, 4) << "the car did not leave";
    EXPECT_EQ(allocations.load(), 0);
}

// Bullet's blocks: aligned for its vector code; a freed block is used again
// without the heap; a block too big for the classes goes to the heap and back;
// what the free lists keep is bounded.
TEST(PhysicsMemory, ReusesFreedBlocksWithinBounds) {
    InstallPhysicsMemory();
    struct Case {
        std::size_t size;
        int alignment;
    };
    for (const Case c : {Case{1, 16}, Case{40, 16}, Case{4096, 16}, Case{4097, 16}, Case{100, 64}}) {
        void* p = btAlignedAlloc(c.size, c.alignment);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % static_cast<std::uintptr_t>(c.alignment), 0u)
            << c.size << " bytes";
        btAlignedFree(p);
    }

    void* first = btAlignedAlloc(3000, 16);
    btAlignedFree(first);
    allocations = 0;
    counting = true;
    void* again = btAlignedAlloc(2500, 16);
    counting = false;
    EXPECT_EQ(again, first) << "a block of the same class is used again";
    EXPECT_EQ(allocations.load(), 0);
    btAlignedFree(again);

    for (int i = 0; i < 2; ++i) {
        allocations = 0;
        counting = true;
        void* big = btAlignedAlloc(1 << 20, 16);
        counting = false;
        EXPECT_EQ(allocations.load(), 1) << "a big block comes from operator new, every time";
        btAlignedFree(big);
    }

    const std::size_t keptBefore = PhysicsMemoryKeptBlocks();
    std::vector<void*> many(100000);
    for (void*& p : many) p = btAlignedAlloc(24, 16);
    for (void* p : many) btAlignedFree(p);
    EXPECT_GT(PhysicsMemoryKeptBlocks(), keptBefore);
    EXPECT_LT(PhysicsMemoryKeptBlocks(), keptBefore + many.size() / 2) << "freed blocks go back to the heap";
}

}  // namespace
}  // namespace dt
