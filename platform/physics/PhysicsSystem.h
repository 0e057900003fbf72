#pragma once
// PhysicsSystem: the engine system that runs the scene's physics world.
//
// At the start of each physics step, before the components' OnFixedStep, it
// hands moved transforms to the world (kinematic bodies follow, moved dynamic
// bodies and static colliders are teleported, layer changes are applied,
// joints are built), so that a car placed by code computes its forces from
// its new pose. After the components' OnFixedStep it hands over what they
// moved in the same way, steps the world once, writes the dynamic bodies' poses back to their
// transforms (parents before children), and then delivers the step's contact
// calls and then its trigger calls. Each call goes to the enabled components
// of the collider's object and, when different, of its body's object, first
// for one side of the pair, then for the other. Exits caused by disabling or
// destroying a collider or a body are delivered at once, from its OnDisable.
// Nothing is called from inside Bullet.
//
// The system installs itself in the engine when the first physics component
// is enabled; Install does it explicitly (needed again after
// Engine::ResetForTests, which forgets the systems).
//
// Limits: one world for all loaded scenes; main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace dt {

class Collider;
class ConfigurableJoint;
class GameObject;
class Rigidbody;
struct Contact;

class PhysicsSystem final : public EngineSystem, private PhysicsListener {
public:
    static PhysicsSystem& Instance();
    static void Install();

    PhysicsWorld& world() { return *world_; }
    // The pre-step hand-over of moved transforms, on its own.
    void SyncTransforms();
    void OnFixedStepBegin(float dt) override;
    void OnFixedStep(float dt) override;
    // A loaded scene's colliders have taken blocks from the physics memory's
    // free lists: they are filled up again, so that pairs first met in play
    // take blocks made at load time.
    void OnSceneLoaded(Scene& scene) override;
    // The collider component a world collider's user data names; null once it is gone.
    static Collider* ColliderFrom(std::uint64_t userData);

    // A fresh world (default gravity and layer matrix). Only between tests,
    // after the engine's reset has disabled every physics component.
    void ResetForTests();

private:
    friend class Rigidbody;
    friend class Collider;
    friend class ConfigurableJoint;
    friend class Physics;

    PhysicsSystem();

    // --- registration, from the components' OnEnable and OnDisable
    void AddBody(Rigidbody* body);
    void RemoveBody(Rigidbody* body);
    void AddCollider(Collider* collider);
    void RemoveCollider(Collider* collider);
    void RebuildCollider(Collider* collider);
    void AddJoint(ConfigurableJoint* joint);
    void RemoveJoint(ConfigurableJoint* joint);

    // --- helpers
    static Rigidbody* NearestBody(const Collider* collider, const Rigidbody* skip);
    void Attach(Collider* collider, Rigidbody* body);
    void OffsetOf(const Collider* collider, const Rigidbody* body, Vec3& position, Quat& rotation) const;
    void BuildJoint(ConfigurableJoint* joint);
    void WriteBack();
    static std::uint64_t UserDataOf(const Collider* collider);

    // --- delivery
    void OnContact(PairPhase phase, const ContactPair& pair) override;
    void OnTrigger(PairPhase phase, const TriggerPair& pair) override;
    template <class Call>
    void Deliver(PairPhase phase, std::uint64_t userA, std::uint64_t userB, ColliderId a, ColliderId b,
                 const Collider& sideA, const Collider& sideB, Call call);
    bool PairLive(ColliderId a, ColliderId b) const;

    std::unique_ptr<PhysicsWorld> world_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<Collider*> found_;  // scratch of AddBody and RemoveBody
    std::vector<ConfigurableJoint*> joints_;
    struct Order {
        int depth;
        std::size_t index;
        Rigidbody* body;
    };
    std::vector<Order> writeOrder_;
    // Enter deliveries under way (they nest when a call ends or starts other
    // pairs): how far each got, in receivers and their components.
    struct Entering {
        std::uint64_t userA, userB;
        int target, component;
    };
    std::vector<Entering> entering_;
    static constexpr std::size_t kEnteringReserve = 16;
    std::vector<ColliderId> overlapScratch_;
    std::vector<RayHit> rayScratch_;
};

}  // namespace dt
