// A steady step allocates nothing: neither our event buffers nor Bullet's pools.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/physics/PhysicsWorld.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

void* Count(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* BulletAlloc(std::size_t size) {
    if (counting) ++allocations;
    return std::malloc(size);
}
void BulletFree(void* p) {
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    return Count(size);
}
void* operator new[](std::size_t size) {
    return Count(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace dt {
namespace {

class Quiet : public PhysicsListener {
public:
    int events = 0;
    void OnContact(PairPhase, const ContactPair&) override { ++events; }
    void OnTrigger(PairPhase, const TriggerPair&) override { ++events; }
};

TEST(PhysicsAllocation, ASteadyStepAllocatesNothing) {
    btAlignedAllocSetCustom(&BulletAlloc, &BulletFree);
    {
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
    btAlignedAllocSetCustom(nullptr, nullptr);
}

// A body of two colliders (a car's compound shape): a query names the collider
// it touches, not the body's first, and a repeated query allocates nothing.
TEST(PhysicsAllocation, AQueryOnABodyOfSeveralCollidersNamesTheChildAndAllocatesNothing) {
    btAlignedAllocSetCustom(&BulletAlloc, &BulletFree);
    {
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
        EXPECT_EQ(world.OverlapBox(Vec3(0.0f, 5.0f, 0.0f), Vec3(1.6f, 0.4f, 0.4f), IdentityQuat(), found,
                                   kAllLayers),
                  2);
        allocations = 0;
        counting = true;
        for (int i = 0; i < 100; ++i) query(i % 2 == 0 ? -2.5f : 2.5f);
        counting = false;
        EXPECT_EQ(allocations.load(), 0);
    }
    btAlignedAllocSetCustom(nullptr, nullptr);
}

}  // namespace
}  // namespace dt
