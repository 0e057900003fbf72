#pragma once
// What the benchmarks set the game's frames against: a bare Bullet world of
// static boxes and car bodies driven by wheel sweeps (BareCrowd.h has the bare
// crowd), and the timing helpers. Header-only, for bench/ programs.
#include <btBulletDynamicsCommon.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/vehicle/VehicleRecords.h"

namespace bench {

// CPU seconds of this thread: other programs on a busy machine do not count.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Spread {
    double min, median, max;
};
inline Spread Of(std::vector<double> v) {
    if (v.empty()) return {0.0, 0.0, 0.0};
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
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

// Bodies in Bullet alone; cars of one wheel set driven by a plain spring,
// push and grip at each wheel its sweep finds on the ground.
class BareCarWorld {
public:
    BareCarWorld() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        world_.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    }
    ~BareCarWorld() {
        for (auto& body : bodies_) world_.removeRigidBody(body.get());
    }
    BareCarWorld(const BareCarWorld&) = delete;
    BareCarWorld& operator=(const BareCarWorld&) = delete;

    btRigidBody* AddBody(float mass, std::unique_ptr<btCollisionShape> shape, const dt::Vec3& position,
                         const dt::Quat& rotation, bool kinematic = false) {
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
    void AddStaticBox(const dt::Vec3& half, const dt::Vec3& center, const dt::Quat& rotation) {
        AddBody(0.0f, std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)), center, rotation);
    }
    // A car of 1300 kg: a box chassis of `size` around `center` (its origin's frame).
    void AddCar(const dt::Vec3& size, const dt::Vec3& center, const dt::Vec3& position,
                const dt::Quat& rotation) {
        auto chassis = std::make_unique<btCompoundShape>();
        const dt::Vec3 half = size * 0.5f;
        chassis->addChildShape(
            btTransform(btQuaternion::getIdentity(), btVector3(center.x, center.y, center.z)),
            Keep(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z))));
        cars_.push_back(AddBody(1300.0f, std::move(chassis), position, rotation));
        cars_.back()->setActivationState(DISABLE_DEACTIVATION);
    }

    // Every car's wheels of `wheels`, steered by `steer` (-1..1) of their lock
    // and pushed up to `cruise` m/s, then one step of `dt`.
    void Step(const std::vector<dt::WheelSettings>& wheels, float steer, float cruise, float dt) {
        for (btRigidBody* car : cars_) Drive(*car, wheels, steer, cruise, dt);
        world_.stepSimulation(dt, 0);
    }

    float MeanSpeedKmh() const {
        float sum = 0.0f;
        for (const btRigidBody* car : cars_) sum += car->getLinearVelocity().length() * 3.6f;
        return cars_.empty() ? 0.0f : sum / static_cast<float>(cars_.size());
    }

private:
    void Drive(btRigidBody& car, const std::vector<dt::WheelSettings>& wheels, float steering, float cruise,
               float dt) {
        const btTransform& pose = car.getWorldTransform();
        const btVector3 down = -pose.getBasis().getColumn(1);
        const btVector3 up = pose.getBasis().getColumn(1);
        for (const dt::WheelSettings& w : wheels) {
            // The steered wheels point as the city cars' do.
            const float steer = steering * w.maxSteerAngle * 0.017453293f;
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
            const float speed = car.getVelocityInLocalPoint(offset).dot(down);
            const float force = 3200.0f + w.spring * compression + w.damper * speed;
            // Pushed up to the city cars' cruising speed and held from sliding
            // sideways, so both worlds move alike.
            const btVector3 velocity = car.getVelocityInLocalPoint(offset);
            const float push = velocity.dot(forward) < cruise ? 900.0f : 0.0f;
            const float grip = -0.1f * velocity.dot(right) * 325.0f / dt;
            if (force > 0.0f) car.applyForce(-down * force + forward * push + right * grip, offset);
        }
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
};

}  // namespace bench
