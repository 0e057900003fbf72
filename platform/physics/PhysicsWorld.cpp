// PhysicsWorld over Bullet.
//
// Sections: conversions; records and pools; the broadphase and child filters;
// shapes and mass properties; bodies; colliders; joints; stepping and the
// gathering of pairs; events; queries; inspection; native access.
//
// How pairs are found: after each step, touching solid pairs are read off the
// dispatcher's contact manifolds, and trigger pairs off each trigger's ghost
// object (its broadphase overlaps) checked against the manifolds of the exact
// narrow phase. Colliders of one body share one compound shape; a manifold
// point's child index names the collider. Pairs are kept sorted by their slot
// key, so that the enter/stay/exit diff and the event order depend only on
// what is in the world, not on Bullet's internal order.
#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/physics/Native.h"
#include "platform/physics/PhysicsMemory.h"

namespace dt {

// ================================================================ conversions

namespace {

// A contact point this close (or with an impulse) counts as touching, so that
// resting contacts do not flicker.
constexpr float kTouchSlop = 0.002f;
// PrepareRay cuts longer rays to this length, so a caller may pass an infinite distance and the
// ray's end point still comes out finite.
constexpr float kMaxRayDistance = 1.0e5f;
// The smallest radius or half extent a shape is built with. Size puts it in place of zero, tiny or
// non-finite input, so Bullet is not handed a flat or broken primitive.
constexpr float kMinSize = 1.0e-4f;
// Speeds below which Bullet may count a body as resting, linear in units per second and angular in
// radians per second. AddBody passes both to setSleepingThresholds.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
// Limit in degrees for the middle axis of a joint's XYZ Euler angles. At 90 degrees the first and
// third axes line up and the angles are no longer unique, so BuildConstraint stops one degree
// short.
constexpr float kMaxMiddleAngle = 89.0f;
// These two values go into Bullet's user index and tell which record type the object's user
// pointer holds, a BodyRec or a ColliderRec. The index must be checked before the pointer is cast.
// An object with another index, such as a temporary query object, is treated as neither.
constexpr int kKindBody = 1;
constexpr int kKindCollider = 2;
// Pairs (contacts, triggers, manifolds) the world has room for before its lists grow.
constexpr int kPairReserve = 256;
// Contact manifolds of one trigger pair a step reads before its scratch list grows.
constexpr int kManifoldsPerPair = 16;
// Objects overlapping one trigger before its ghost's list grows.
constexpr int kOverlapsPerTrigger = 8;

btVector3 ToBt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
Vec3 ToVec(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
// The argument order matters: this Quat constructor takes w first, while Bullet's quaternion takes
// it last.
Quat ToQuat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// A rotation must also have some length: a squared length of 1e-12 or less (a length of about
// 1e-6) is refused, because normalizing it would divide by almost nothing.
bool Finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
           glm::dot(q, q) > 1e-12f;
}

// The result is a unit quaternion in either case: an unusable rotation turns into the identity,
// and others are normalized, so callers may pass rotations that have drifted a little from unit
// length.
btQuaternion ToBt(const Quat& q) {
    if (!Finite(q)) return btQuaternion::getIdentity();
    const Quat n = glm::normalize(q);
    return btQuaternion(n.x, n.y, n.z, n.w);
}

// A bad rotation is repaired by ToBt, but the position goes through unchecked, so callers test it
// with Finite first.
btTransform Pose(const Vec3& position, const Quat& rotation) {
    return btTransform(ToBt(rotation), ToBt(position));
}

// The sign is dropped, so a mirrored scale still gives a solid shape: -2 gives 2, while 0, NaN and
// infinity give kMinSize.
float Size(float value) {
    const float v = std::abs(value);
    return std::isfinite(v) ? std::max(v, kMinSize) : kMinSize;
}

// Keeps stored layers within 0..31. The stored layer is later used unchecked as an index into the
// collision matrix and as a bit number, so each layer has to pass through here before it reaches a
// record.
int ValidLayer(int layer, const char* what) {
    if (layer >= 0 && layer < kLayerCount) return layer;
    Log::Warning(std::string("PhysicsWorld: ") + what + " " + std::to_string(layer) +
                 " is not a layer (0..31); layer 0 used");
    return 0;
}

// The first slot fills the upper half, so sorting by key sorts by the first slot and then by the
// second: (2, 5) comes before (3, 1). The key is not symmetric, so callers must settle the order
// of the two slots before calling.
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    return (std::uint64_t(a) << 32) | b;
}

}  // namespace

// ================================================================ records and pools

struct BodyRec;
// Bodies and joints point at each other: a body lists its joints, and a joint names its bodies.
// RebuildBody needs that list to take the constraints off and build them again.
struct JointRec;

// One collider, whether or not Bullet currently knows it. It is in Bullet in one of two ways:
// through its own `object` (static solid or trigger), or as child `childIndex` of its body's
// compound. A disabled collider, or one without a usable shape, is in neither, yet keeps its
// settings so that Place can bring it back.
struct ColliderRec {
    // Together these form the public id. The generation goes up each time the slot is used again,
    // so an id kept from an earlier collider in the same slot no longer matches.
    std::uint32_t slot = 0, generation = 1;
    bool alive = false;
    PhysicsWorld::Impl* world = nullptr;
    // Creation number from a counter shared with the bodies. Slots are reused and so say nothing
    // about age; query results are ordered by this instead.
    std::uint64_t serial = 0;
    ShapeSettings shape;
    std::unique_ptr<btCollisionShape> btShape;  // null when the shape is unusable
    // The mesh's vertices, already scaled, three numbers each. meshArray keeps raw pointers into
    // this list and the index list, so neither may be resized or freed while a shape built from
    // them is in use.
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    // The static object or trigger ghost; null for a solid collider on a body
    // (a child of the body's compound).
    std::unique_ptr<btCollisionObject> object;
    BodyRec* body = nullptr;
    btTransform offset = btTransform::getIdentity();  // relative to the body's origin, or in the world
    bool trigger = false, enabled = true;
    int layer = 0;
    std::uint64_t userData = 0;
    // Kept for callers to read through ColliderSurfaceFriction and NativeSurfaceFriction; it is
    // not handed to Bullet's own friction setting here.
    float surfaceFriction = 1.0f;
    // Place among the compound's children, or -1 when the collider is not one of them.
    // ComputeMass, SetLayerCollision and SetColliderPose use it to tell whether the collider
    // really counts as part of the body's solid shape.
    int childIndex = -1;

    ColliderId id() const { return {slot, generation}; }
    // Tells how the collider is meant to be represented, not whether it is present: a disabled
    // collider or a mesh on a body also answers true here while its childIndex stays -1.
    bool solidOnBody() const { return body && !trigger; }
    bool usable() const { return enabled && btShape; }
};

// A body is known by two frames. Callers place it by its origin, while Bullet places it by its
// centre of mass with axes along the principal axes of inertia. massFrame leads from the first to
// the second, so Bullet's transform equals the origin pose times massFrame. Anything that writes a
// pose to Bullet must apply it, and anything that reads one must undo it.
struct BodyRec {
    std::uint32_t slot = 0, generation = 1;
    bool alive = false;
    std::uint64_t serial = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderRec*> colliders;  // attached, in attach order
    std::vector<JointRec*> joints;
    // Kept as set even while the body is kinematic and Bullet is told 0, so that turning the body
    // dynamic again restores its weight.
    float mass = 1.0f;
    btVector3 inertia{1.0f, 1.0f, 1.0f};
    bool kinematic = false;
    bool autoCenter = true;
    btVector3 manualCenter{0.0f, 0.0f, 0.0f};
    btTransform massFrame = btTransform::getIdentity();  // origin -> centre-of-mass frame
    btTransform massFrameInverse = btTransform::getIdentity();
    // Linear velocity for the contact reports. For a dynamic body it is taken before the step,
    // since the solver has already changed the velocity by the time contacts are read; for a
    // kinematic body it is taken after the step, when Bullet has worked it out from the move.
    btVector3 preStepVelocity{0.0f, 0.0f, 0.0f};
    LayerMask layers = 0;    // layers of its solid colliders
    LayerMask collides = 0;  // layers those collide with
    std::uint64_t userData = 0;

    BodyId id() const { return {slot, generation}; }
    // Origin pose, found by undoing the mass frame. With the centre of mass at (0, 1, 0) and no
    // rotation, a Bullet position of (5, 3, 0) gives an origin at (5, 2, 0).
    btTransform pose() const { return body->getWorldTransform() * massFrameInverse; }
    // Kinematic bodies answer true, because RebuildBody puts them in a state that Bullet does not
    // let fall asleep.
    bool awake() const { return body->isActive(); }
};

// A joint outlives its Bullet constraint: the constraint is destroyed and made again whenever one
// of the two bodies is rebuilt, from the settings and rest rotation kept here.
struct JointRec {
    std::uint32_t slot = 0, generation = 1;
    bool alive = false;
    JointSettings settings;
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;  // null: the world
    // Rotation of body `a` as seen from `b` (or from the world) at the moment they were linked,
    // which becomes the joint's zero angle. If `b` is turned 90 degrees about y and `a` 120, the
    // rest rotation is 30 degrees about y.
    btQuaternion rest = btQuaternion::getIdentity();
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;

    JointId id() const { return {slot, generation}; }
};

namespace {

// A record made afresh in its own storage (see Pool::Allocate).
template <class Rec>
void Renew(Rec* r) {
    // The address does not change, so the pool's owning pointer stays valid, while what the old
    // record still owned is freed and every field returns to its default.
    std::destroy_at(r);
    std::construct_at(r);
}
// A body's lists keep their room, cleared: its colliders come back with it.
template <>
void Renew(BodyRec* r) {
    // The lists must be moved out before the record is destroyed, since its destructor would free
    // their memory.
    std::vector<ColliderRec*> colliders = std::move(r->colliders);
    std::vector<JointRec*> joints = std::move(r->joints);
    std::destroy_at(r);
    std::construct_at(r);
    colliders.clear();
    joints.clear();
    r->colliders = std::move(colliders);
    r->joints = std::move(joints);
}

// Hands out records by slot and generation. Records live behind their own pointers, so the slot
// list can grow without moving a record that Bullet or another record points at. Example: slot 3
// is first used as {3, 1}; after release and reuse it is {3, 2}, and the old id finds nothing.
// Loops over `slots` must skip the empty entry 0 and the records that are not alive.
template <class Rec, class Id>
struct Pool {
    std::vector<std::unique_ptr<Rec>> slots = std::vector<std::unique_ptr<Rec>>(1);  // slot 0 is none
    std::vector<std::uint32_t> free;
    int live = 0;

    // Null for the none id, for a slot never used, for a released record and for an outdated
    // generation. Callers rely on this to treat a stale id as a removed object.
    Rec* Get(Id id) const {
        if (id.slot == 0 || id.slot >= slots.size()) return nullptr;
        Rec* r = slots[id.slot].get();
        return r && r->alive && r->generation == id.generation ? r : nullptr;
    }
    Rec* Allocate() {
        std::uint32_t slot;
        std::uint32_t generation = 1;
        if (!free.empty()) {
            slot = free.back();
            free.pop_back();
            // Has to be read before Renew, which resets the record's generation to 1.
            generation = slots[slot]->generation + 1;
        } else {
            slot = static_cast<std::uint32_t>(slots.size());
            slots.emplace_back();
        }
        // A slot's record is made afresh in its own storage: a body or collider
        // put away and brought back (a pooled car) takes nothing from the heap.
        Rec* r = slots[slot].get();
        if (r) {
            Renew(r);
        } else {
            slots[slot] = std::make_unique<Rec>();
            r = slots[slot].get();
        }
        r->slot = slot;
        r->generation = generation;
        r->alive = true;
        ++live;
        return r;
    }
    // The record stays (dead) until its slot is reused, so that its generation is kept.
    void Release(Rec* r) {
        // Marks the record only. The caller must already have taken its objects out of Bullet and
        // out of the other records' lists, because whatever it still owns is not freed until the
        // slot is used again.
        r->alive = false;
        --live;
        free.push_back(r->slot);
    }
};

// A touching pair remembered from step to step, so that the next step can tell enter, stay and
// exit apart. Collider `a` is the one in the lower slot.
struct ContactRec {
    std::uint64_t key = 0;
    ColliderRec* a = nullptr;
    ColliderRec* b = nullptr;
    // Becomes true when DispatchEvents delivers the Enter. An exit is passed on only for an
    // announced pair, so the listener does not hear the end of something it was not told had
    // begun.
    bool announced = false;
    // Neither side has an awake body. Such a pair stays in the list, so it does not count as
    // ended, but produces no Stay.
    bool asleep = false;
    ContactPair data;
};

// The trigger counterpart of ContactRec. When both colliders are triggers, `trigger` is the one in
// the lower slot.
struct TriggerRec {
    std::uint64_t key = 0;
    ColliderRec* trigger = nullptr;
    ColliderRec* other = nullptr;
    bool announced = false;
    TriggerPair data;
};

// A queued call for the listener. It carries its own copy of the pair's data, because by delivery
// time the pair may have left the lists, as it has for each Exit.
template <class Data>
struct PairEvent {
    PairPhase phase;
    std::uint64_t key;
    bool announced;  // for exits: whether the enter was delivered
    Data data;
};

// Running totals over the contact points of one collider pair. The point is a plain sum until
// GatherContacts divides it by `count`.
struct ContactSum {
    std::uint64_t key;
    ColliderRec* a;
    ColliderRec* b;
    btVector3 point, normal, impulse;
    float impulseMagnitude;
    int count;
};

template <class Rec>
Rec* FindPair(std::vector<Rec>& pairs, std::uint64_t key) {
    // A binary search, so the list must be sorted by key. The gathering functions sort before they
    // swap a list in, and erasing a pair keeps the order. The returned pointer no longer holds
    // once a pair is erased.
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                               [](const Rec& r, std::uint64_t k) { return r.key < k; });
    return it != pairs.end() && it->key == key ? &*it : nullptr;
}

}  // namespace

// ================================================================ the world's state

struct PhysicsWorld::Impl {
    // Replaces Bullet's group and mask test. That is why objects are added with group and mask -1:
    // the decision is left to ShouldPair.
    struct PairFilter final : btOverlapFilterCallback {
        Impl* world = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            return world->ShouldPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                     static_cast<const btCollisionObject*>(p1->m_clientObject));
        }
    };

    // Bullet's dispatcher with room for kPairReserve manifolds from the start.
    struct Dispatcher final : btCollisionDispatcher {
        explicit Dispatcher(btCollisionConfiguration* c) : btCollisionDispatcher(c) {
            m_manifoldsPtr.reserve(kPairReserve);
        }
    };

    // Bullet's solver with room for a busy scene's contacts from the start: its
    // pools otherwise grow whenever a car meets more contacts than ever before.
    struct Solver final : btSequentialImpulseConstraintSolver {
        Solver() {
            m_tmpSolverBodyPool.reserve(kPairReserve);
            m_tmpSolverContactConstraintPool.reserve(4 * kPairReserve);
            m_tmpSolverContactFrictionConstraintPool.reserve(8 * kPairReserve);
            m_tmpSolverNonContactConstraintPool.reserve(kPairReserve);
            m_orderTmpConstraintPool.reserve(4 * kPairReserve);
            m_orderFrictionConstraintPool.reserve(8 * kPairReserve);
            m_orderNonContactConstraintPool.reserve(kPairReserve);
            m_tmpConstraintSizesPool.reserve(kPairReserve);
        }
    };

    Impl();
    ~Impl();

    // Bullet's objects, the world last so that it goes first.
    btDefaultCollisionConfiguration configuration;
    // Must come after the configuration it is built from and before the world that takes its
    // address; the broadphase and solver are placed before the world for the same reason.
    Dispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    Solver solver;
    // Makes the broadphase keep each ghost object's overlap list up to date. GatherTriggers reads
    // those lists, so without it no trigger would report anything.
    btGhostPairCallback ghostPairs;
    PairFilter filter;
    // Shared by the bodies that have no solid collider at the moment, since a Bullet body needs
    // some shape.
    btEmptyShape emptyShape;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

    // The pools are declared after the Bullet world and so are destroyed before it, which is why
    // the destructor first takes their objects out of the world.
    Pool<BodyRec, BodyId> bodies;
    Pool<ColliderRec, ColliderId> colliders;
    Pool<JointRec, JointId> joints;
    std::vector<ColliderRec*> ghosts;    // triggers in the world, in the order they joined
    std::vector<ColliderRec*> detached;  // scratch of RemoveBody
    std::array<LayerMask, kLayerCount> matrix;
    std::uint64_t nextSerial = 0;
    bool refilter = false;       // the layer matrix changed: pairs must be found again
    int addedSinceOptimize = 0;  // objects put into the broadphase since its trees were rebuilt
    bool aabbsStale = false;     // bodies moved in a step since the boxes were updated
    // Set while Step runs. Together with `dispatching` it refuses a Step started from inside a
    // step or a listener call, which would rewrite the event lists while they are in use.
    bool stepping = false;
    bool dispatching = false;
    PhysicsListener* listener = nullptr;

    // The pairs of the last step and the list being built for the next. They are swapped rather
    // than copied, so both keep their room. `contacts` stays sorted by key.
    std::vector<ContactRec> contacts, nextContacts;
    std::vector<TriggerRec> triggers, nextTriggers;
    std::vector<PairEvent<ContactPair>> contactEvents;
    std::vector<PairEvent<TriggerPair>> triggerEvents;
    std::vector<ContactSum> sums;
    btManifoldArray manifolds;
    std::vector<RayHit> rayScratch;
    std::vector<ColliderRec*> overlapScratch;

    // --- filters
    struct Side {
        const BodyRec* body = nullptr;
        bool dynamic = false;
        bool trigger = false;
        LayerMask layers = 0, collides = 0;
    };
    Side SideOf(const btCollisionObject* o) const;
    bool ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const;
    // Reads just the first layer's row, which is enough because SetLayerCollision changes both
    // rows together. Both layers must already be within 0..31.
    bool LayersMatch(int a, int b) const { return (matrix[static_cast<std::size_t>(a)] & LayerBit(b)) != 0; }
    static ColliderRec* ColliderOf(const btCollisionObject* o, int childIndex);
    bool Selectable(const ColliderRec* c, LayerMask mask, TriggerQuery triggerQuery) const {
        return c && c->enabled && (LayerBit(c->layer) & mask) &&
               (!c->trigger || triggerQuery == TriggerQuery::Collide);
    }
    // A coarse test on a whole Bullet object, used before any shape is tested. A body passes when
    // one of its solid layers is in the mask, so the collider actually hit must still pass
    // Selectable.
    bool SelectableObject(const btCollisionObject* o, LayerMask mask, TriggerQuery triggerQuery) const;
    void ApplyRefilter();
    void OptimizeBroadphase();
    void PrepareQuery();

    // --- shapes and bodies
    void BuildShape(ColliderRec& c);
    void ComputeMass(BodyRec& b);
    void RebuildBody(BodyRec& b);
    void SyncGhosts(const BodyRec& b);
    // For a collider on a body the offset is relative to the body's origin, not to its centre of
    // mass, so it is combined with pose() and not with Bullet's own transform.
    btTransform WorldTransformOf(const ColliderRec& c) const {
        return c.body ? c.body->pose() * c.offset : c.offset;
    }

    // --- colliders
    void Place(ColliderRec& c);
    void WakeBodiesIn(const btCollisionObject& trigger);
    void Unplace(ColliderRec& c);
    void Attach(ColliderRec& c, BodyRec* body);
    void Detach(ColliderRec& c);

    // --- joints
    void BuildConstraint(JointRec& j);
    void DestroyConstraint(JointRec& j);
    bool LinkJoint(JointRec& j, const JointSettings& s);
    void UnlinkJoint(JointRec& j);
    void FreeJoint(JointRec& j);

    // --- pairs and events
    void GatherContacts();
    void GatherTriggers();
    void EndPairsOf(const ColliderRec* c);

    // --- queries
    int FinishOverlap(std::span<ColliderId> out, bool* full);
};

// ================================================================ the broadphase and child filters

namespace {
// Bullet asks this about the children of compound shapes: colliders of one
// body may sit on different layers.
bool ChildShapesCollide(const btCollisionShape* a, const btCollisionShape* b) {
    // The user pointer was set by BuildShape and leads to the collider. A shape without one, such
    // as a query's temporary sphere, is let through here and filtered by the query itself.
    const auto* ca = static_cast<const ColliderRec*>(a->getUserPointer());
    const auto* cb = static_cast<const ColliderRec*>(b->getUserPointer());
    if (!ca || !cb || ca->world != cb->world) return true;
    return ca->world->LayersMatch(ca->layer, cb->layer);
}
}  // namespace

PhysicsWorld::Impl::Impl() {
    // Every layer collides with every other until SetLayerCollision says otherwise.
    matrix.fill(kAllLayers);
    filter.world = this;
    // Both callbacks go in before the first object joins, because pairs are filtered and ghost
    // lists filled at the moment an overlap is found.
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    // Static geometry is boxed when placed or moved, not every step.
    world.setForceUpdateAllAabbs(false);
    // These are process-wide pointers in Bullet, not settings of one world. Each world installs
    // the same function, which finds the right matrix through the collider's own `world`.
    gCompoundChildShapePairCallback = &ChildShapesCollide;
    gCompoundCompoundChildShapePairCallback = &ChildShapesCollide;
    // The pair lists and their events grow to the most pairs seen and are then
    // reused; reserved so that a car reaching new triggers in its first minutes
    // does not allocate in a step.
    for (auto* list : {&contacts, &nextContacts}) list->reserve(kPairReserve);
    for (auto* list : {&triggers, &nextTriggers}) list->reserve(kPairReserve);
    contactEvents.reserve(kPairReserve);
    triggerEvents.reserve(kPairReserve);
    sums.reserve(kPairReserve);
    manifolds.reserve(kManifoldsPerPair);
}

PhysicsWorld::Impl::~Impl() {
    // From here on nothing can call out. Joints go first because their constraints refer to the
    // bodies, and then the objects leave the world while their shapes still exist.
    listener = nullptr;
    for (auto& j : joints.slots)
        if (j && j->alive) DestroyConstraint(*j);
    for (auto& c : colliders.slots)
        if (c && c->alive && c->object && c->object->getBroadphaseHandle())
            world.removeCollisionObject(c->object.get());
    for (auto& b : bodies.slots)
        if (b && b->alive && b->body->isInWorld()) world.removeRigidBody(b->body.get());
}

PhysicsWorld::Impl::Side PhysicsWorld::Impl::SideOf(const btCollisionObject* o) const {
    Side s;
    // Sums up an object for the pair filter. A body answers with the combined masks of its solid
    // children; a collider with its own object answers for its one layer, and for the body that
    // carries it if it is a trigger on one.
    if (o->getUserIndex() == kKindBody) {
        const auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        s.body = b;
        s.dynamic = !b->kinematic;
        s.layers = b->layers;
        s.collides = b->collides;
    } else if (o->getUserIndex() == kKindCollider) {
        const auto* c = static_cast<const ColliderRec*>(o->getUserPointer());
        s.body = c->body;
        s.dynamic = c->body && !c->body->kinematic;
        s.trigger = c->trigger;
        s.layers = LayerBit(c->layer);
        // Read straight from the matrix, so a static collider or trigger needs just a new
        // broadphase proxy after a layer change, while a body's masks have to be worked out again.
        s.collides = matrix[static_cast<std::size_t>(c->layer)];
    }
    return s;
}

bool PhysicsWorld::Impl::ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const {
    const Side sa = SideOf(a), sb = SideOf(b);
    // A trigger carried by a body would otherwise keep reporting that same body.
    if (sa.body && sa.body == sb.body) return false;
    // One direction is enough, because the matrix is symmetric: if one of a's layers is in b's
    // collide mask, the reverse holds too. The masks of a body combine several colliders, so a
    // pair that passes here may still have children that do not collide; ChildShapesCollide sorts
    // those out.
    if (!(sa.layers & sb.collides)) return false;
    // Trigger volumes report what carries a body; solid pairs need one dynamic side.
    if (sa.trigger || sb.trigger) return sa.body || sb.body;
    // Two kinematic bodies, or a kinematic body and static geometry, therefore get no solid pair
    // and no contact events.
    return sa.dynamic || sb.dynamic;
}

// Turns what Bullet reports, an object and a child index, back into a collider. An object that is
// a collider by itself ignores the index.
ColliderRec* PhysicsWorld::Impl::ColliderOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == kKindCollider) return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() != kKindBody) return nullptr;
    const auto* b = static_cast<const BodyRec*>(o->getUserPointer());
    // A body showing the shared empty shape has no child to name.
    if (o->getCollisionShape() != b->compound.get()) return nullptr;
    const int n = b->compound->getNumChildShapes();
    // Bullet may give -1 or an index that does not name a child. With a single child the answer is
    // still clear; with several it is not, and the caller gets null.
    if (childIndex < 0 || childIndex >= n) {
        if (n != 1) return nullptr;
        childIndex = 0;
    }
    return static_cast<ColliderRec*>(b->compound->getChildShape(childIndex)->getUserPointer());
}

bool PhysicsWorld::Impl::SelectableObject(const btCollisionObject* o, LayerMask mask,
                                          TriggerQuery triggerQuery) const {
    if (o->getUserIndex() == kKindBody)
        return (static_cast<const BodyRec*>(o->getUserPointer())->layers & mask) != 0;
    return Selectable(ColliderOf(o, -1), mask, triggerQuery);
}

void PhysicsWorld::Impl::ApplyRefilter() {
    // A matrix change is only noted by SetLayerCollision and applied here at the next step or
    // query, so setting up many layer pairs costs one pass. Refreshing a proxy removes and
    // recreates it, so its pairs are found again under the new rules.
    if (!refilter) return;
    refilter = false;
    btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) world.refreshBroadphaseProxy(objects[i]);
}

// After many objects joined at once (a scene being built), the broadphase
// trees are rebuilt balanced; otherwise Bullet improves them a little each step.
void PhysicsWorld::Impl::OptimizeBroadphase() {
    // Rebuilds when at least 64 objects were added and they make up at least a tenth of the world.
    // With 640 objects, 64 additions are enough (64 * 10 is not below 640); with 1000 it takes
    // 100. RebuildBody counts as an addition too, since it puts the body back into the broadphase.
    if (addedSinceOptimize < 64 || addedSinceOptimize * 10 < world.getNumCollisionObjects()) return;
    addedSinceOptimize = 0;
    broadphase.optimize();
}

// Brings the broadphase in line with the world before a query reads it. Bullet boxes the objects
// near the start of a step and moves the bodies after that, so after a step the boxes lag behind
// the poses; the flag makes several queries between two steps pay for one update.
void PhysicsWorld::Impl::PrepareQuery() {
    ApplyRefilter();
    OptimizeBroadphase();
    if (aabbsStale) {
        world.updateAabbs();
        aabbsStale = false;
    }
}

// ================================================================ shapes and mass properties

void PhysicsWorld::Impl::BuildShape(ColliderRec& c) {
    // The order follows the pointers: the shape refers to the mesh array, and the array refers to
    // the two lists. If the settings turn out unusable, btShape stays null and the collider lives
    // on without being placed.
    c.btShape.reset();
    c.meshArray.reset();
    c.meshVertices.clear();
    c.meshIndices.clear();
    const ShapeSettings& s = c.shape;
    switch (s.kind) {
        case ShapeKind::Box:
            c.btShape = std::make_unique<btBoxShape>(
                btVector3(Size(s.halfExtents.x), Size(s.halfExtents.y), Size(s.halfExtents.z)));
            break;
        case ShapeKind::Sphere:
            c.btShape = std::make_unique<btSphereShape>(Size(s.radius));
            break;
        case ShapeKind::Capsule: {
            // The height in the settings includes the round ends, while Bullet wants the straight
            // part. Height 2 and radius 0.5 give a straight part of 1; height 0.8 and radius 0.5
            // would give -0.2, so it becomes 0 and the capsule is a ball.
            const float radius = Size(s.radius);
            const float height =
                std::isfinite(s.height) ? std::max(0.0f, std::abs(s.height) - 2.0f * radius) : 0.0f;
            // Axis 0 lies along x and 2 along z; any other value stands the capsule along y.
            if (s.axis == 0)
                c.btShape = std::make_unique<btCapsuleShapeX>(radius, height);
            else if (s.axis == 2)
                c.btShape = std::make_unique<btCapsuleShapeZ>(radius, height);
            else
                c.btShape = std::make_unique<btCapsuleShape>(radius, height);
            break;
        }
        case ShapeKind::Mesh: {
            const TriangleMesh* mesh = s.mesh.get();
            if (!mesh || mesh->indices.empty() || mesh->indices.size() % 3 != 0) {
                Log::Warning("PhysicsWorld: a mesh collider without whole triangles has no shape");
                return;
            }
            // Bullet does not check indices while it builds its tree, so an index past the vertex
            // list would read outside the array.
            const std::size_t vertexCount = mesh->vertices.size();
            for (std::uint32_t i : mesh->indices)
                if (i >= vertexCount) {
                    Log::Warning(
                        "PhysicsWorld: a mesh collider with a triangle index past its vertices has no shape");
                    return;
                }
            c.meshVertices.reserve(vertexCount * 3);
            for (const Vec3& v : mesh->vertices) {
                // The scale is worked into the copied vertices. The check comes after the
                // multiplication because a finite vertex can still become infinite through the
                // scale.
                const Vec3 p = v * s.meshScale;
                if (!Finite(p)) {
                    Log::Warning("PhysicsWorld: a mesh collider with a non-finite vertex has no shape");
                    c.meshVertices.clear();
                    return;
                }
                c.meshVertices.insert(c.meshVertices.end(), {p.x, p.y, p.z});
            }
            c.meshIndices.assign(mesh->indices.begin(), mesh->indices.end());
            c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(c.meshIndices.size() / 3), c.meshIndices.data(),
                static_cast<int>(3 * sizeof(int)), static_cast<int>(vertexCount), c.meshVertices.data(),
                static_cast<int>(3 * sizeof(btScalar)));
            // The flags ask Bullet to compress the tree's boxes and to build the tree at once, so
            // the cost falls here and not in a step.
            c.btShape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true, true);
            break;
        }
    }
    // Lets ChildShapesCollide and ColliderOf get from a shape to its collider. The failing mesh
    // branches return earlier, since they have no shape to mark.
    c.btShape->setUserPointer(&c);
}

namespace {
// Volume serves as a child's share of the body's mass. Sizes go through the same Size and capsule
// rules as in BuildShape, and the two must stay alike, or the weights would not match the shapes.
// A box with half extents (1, 0.5, 2) gives 8 * 1 * 0.5 * 2 = 8. A mesh gives 0, as it cannot be
// part of a body.
float VolumeOf(const ShapeSettings& s) {
    constexpr float pi = std::numbers::pi_v<float>;
    switch (s.kind) {
        case ShapeKind::Box:
            return 8.0f * Size(s.halfExtents.x) * Size(s.halfExtents.y) * Size(s.halfExtents.z);
        case ShapeKind::Sphere:
            return 4.0f / 3.0f * pi * std::pow(Size(s.radius), 3.0f);
        case ShapeKind::Capsule: {
            const float r = Size(s.radius);
            const float cylinder =
                std::isfinite(s.height) ? std::max(0.0f, std::abs(s.height) - 2.0f * r) : 0.0f;
            return pi * r * r * cylinder + 4.0f / 3.0f * pi * r * r * r;
        }
        case ShapeKind::Mesh:
            return 0.0f;
    }
    return 0.0f;
}
}  // namespace

// Mass frame and inertia from the solid colliders: each child weighs in by its
// volume; the tensor about the centre of mass is turned to its principal axes,
// which become the axes of Bullet's body frame.
void PhysicsWorld::Impl::ComputeMass(BodyRec& b) {
    // Relies on the child indices that RebuildBody has just assigned: a collider with index -1
    // adds neither weight nor inertia.
    float totalVolume = 0.0f;
    btVector3 weighted(0.0f, 0.0f, 0.0f);
    int count = 0;
    for (const ColliderRec* c : b.colliders) {
        if (c->childIndex < 0) continue;
        const float v = VolumeOf(c->shape);
        totalVolume += v;
        weighted += c->offset.getOrigin() * v;
        ++count;
    }
    btVector3 center = b.manualCenter;
    // The automatic centre is the average of the children's origins weighted by volume: 8 at x = 0
    // and 2 at x = 5 give x = 10 / 10 = 1. A manual centre replaces just the point; the inertia
    // below is then taken about that point.
    if (b.autoCenter) center = totalVolume > 0.0f ? weighted / totalVolume : btVector3(0.0f, 0.0f, 0.0f);
    if (count == 0 || totalVolume <= 0.0f) {
        // Without solid children there is no shape to derive inertia from, so each axis gets a
        // tenth of the mass, for example 2 for a mass of 20. The body can then still be turned by
        // torques.
        b.inertia = btVector3(1.0f, 1.0f, 1.0f) * (0.1f * b.mass);
        b.massFrame = btTransform(btQuaternion::getIdentity(), center);
    } else {
        btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (const ColliderRec* c : b.colliders) {
            if (c->childIndex < 0) continue;
            // Each child gets mass by its share of the volume: 1000 spread over volumes 8 and 2
            // becomes 800 and 200.
            const float m = b.mass * VolumeOf(c->shape) / totalVolume;
            btVector3 local;
            c->btShape->calculateLocalInertia(m, local);
            const btMatrix3x3& r = c->offset.getBasis();
            const btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
            // Turns the child's own inertia from its axes into the body's axes before it is added
            // up.
            tensor += r * diag * r.transpose();
            // Parallel axis theorem: a child away from the centre adds inertia about the axes its
            // offset is not along. A mass of 200 at offset (0, 2, 0) has dd = 4 and adds 800 about
            // x and z and nothing about y.
            const btVector3 d = c->offset.getOrigin() - center;
            const float dd = d.dot(d);
            tensor += btMatrix3x3(dd - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),  //
                                  -d.y() * d.x(), dd - d.y() * d.y(), -d.y() * d.z(),  //
                                  -d.z() * d.x(), -d.z() * d.y(), dd - d.z() * d.z()) *
                      m;
        }
        btMatrix3x3 axes;
        // Bullet stores a body's inertia as three numbers along its own axes. This leaves those
        // three on the tensor's diagonal and the matching rotation in `axes`, so the rotation must
        // go into massFrame below, or the numbers would belong to the wrong directions.
        tensor.diagonalize(axes, 1e-5f, 20);
        b.inertia = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
        btQuaternion q;
        axes.getRotation(q);
        b.massFrame = btTransform(q.normalized(), center);
    }
    // Stored because pose() needs it on every read; the two must change together.
    b.massFrameInverse = b.massFrame.inverse();
}

// Rebuilds the body's compound, mass and Bullet settings from its records. It is run whenever the
// set of solid children, a child's layer, the centre of mass or the kinematic state changes. The
// btRigidBody itself is kept, so pointers to it stay good, but a dynamic body comes out of this
// awake.
void PhysicsWorld::Impl::RebuildBody(BodyRec& b) {
    // Must be read first: Bullet's transform has meaning only together with the old mass frame,
    // which ComputeMass is about to replace.
    const btTransform pose = b.pose();
    // The constraints hold frames relative to the old centre of mass, and the body is about to
    // leave the world. They are built again below, once the body is back.
    for (JointRec* j : b.joints) DestroyConstraint(*j);
    if (b.body->isInWorld()) world.removeRigidBody(b.body.get());

    while (b.compound->getNumChildShapes() > 0)
        b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    b.layers = 0;
    b.collides = 0;
    for (ColliderRec* c : b.colliders) {
        // Indices are handed out afresh in attach order, so no index from before a rebuild may be
        // kept. What is skipped here, such as triggers, disabled colliders and meshes, keeps -1.
        c->childIndex = -1;
        if (c->trigger || !c->usable() || c->shape.kind == ShapeKind::Mesh) continue;
        c->childIndex = b.compound->getNumChildShapes();
        // Added at the offset from the origin for now, because the mass frame is not known until
        // the children have been counted.
        b.compound->addChildShape(c->offset, c->btShape.get());
        b.layers |= LayerBit(c->layer);
        b.collides |= matrix[static_cast<std::size_t>(c->layer)];
    }
    ComputeMass(b);
    // Children sit in the mass frame.
    for (ColliderRec* c : b.colliders)
        if (c->childIndex >= 0)
            b.compound->updateChildTransform(c->childIndex, b.massFrameInverse * c->offset, false);
    // The child updates above pass false to put off the box calculation, so it is done once here
    // for all of them.
    b.compound->recalculateLocalAabb();
    b.body->setCollisionShape(
        b.compound->getNumChildShapes() > 0 ? static_cast<btCollisionShape*>(b.compound.get()) : &emptyShape);

    // Read before setMassProps and written back after it on purpose: a mass of 0 makes Bullet mark
    // the body as static, and writing back the earlier flags removes that mark, leaving the body
    // kinematic only.
    int flags = b.body->getCollisionFlags();
    if (b.kinematic) {
        b.body->setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        b.body->setMassProps(b.mass, b.inertia);
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    b.body->setCollisionFlags(flags);
    // The origin pose stays where it was while the centre of mass may have moved. The
    // interpolation transform gets the same value, so that Bullet does not take the shift for
    // motion.
    const btTransform xf = pose * b.massFrame;
    b.body->setWorldTransform(xf);
    b.body->setInterpolationWorldTransform(xf);
    // The world-space inertia depends on the rotation just set, and Bullet does not refresh it in
    // setWorldTransform.
    b.body->updateInertiaTensor();
    // Adding the body also gives a dynamic one the world's gravity, so the mass and flags have to
    // be set by now.
    world.addRigidBody(b.body.get(), -1, -1);
    ++addedSinceOptimize;
    if (b.kinematic) {
        // The state is forced, because Bullet's ordinary setter leaves a body alone once its
        // deactivation is disabled. The other branch needs that too, when a kinematic body becomes
        // dynamic.
        b.body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        b.body->forceActivationState(ACTIVE_TAG);
        b.body->setDeactivationTime(0.0f);
    }
    for (JointRec* j : b.joints) BuildConstraint(*j);
    SyncGhosts(b);
}

// Moves the triggers carried by a body to its current pose. They are objects of their own in
// Bullet and do not follow the compound, so this has to run after each change of the body's pose.
void PhysicsWorld::Impl::SyncGhosts(const BodyRec& b) {
    const btTransform pose = b.pose();
    for (ColliderRec* c : b.colliders) {
        if (!c->trigger || !c->object || !c->object->getBroadphaseHandle()) continue;
        c->object->setWorldTransform(pose * c->offset);
        world.updateSingleAabb(c->object.get());
    }
}

// ================================================================ colliders (placement)

// Puts the collider into Bullet as its state says: a child of its body's
// compound, or an object of its own (static solid, or a trigger ghost).
void PhysicsWorld::Impl::Place(ColliderRec& c) {
    // Makes a second call harmless for a collider with its own object. To change how such a
    // collider is represented, the object must be removed first, as Unplace and Detach do.
    if (c.object) return;  // placed already
    if (c.solidOnBody()) {
        RebuildBody(*c.body);
        return;
    }
    // A disabled or shapeless collider stays out for now; enabling it or giving it a good shape
    // leads back here.
    if (!c.usable()) return;
    if (c.trigger) {
        auto ghost = std::make_unique<btGhostObject>();
        // Room for a trigger's usual visitors, so that they do not grow its list in a step.
        ghost->getOverlappingPairs().reserve(kOverlapsPerTrigger);
        c.object = std::move(ghost);
        // Without contact response a trigger pushes nothing, and GatherContacts recognises it by
        // this flag and skips it.
        c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
    } else {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    }
    c.object->setCollisionShape(c.btShape.get());
    c.object->setUserPointer(&c);
    c.object->setUserIndex(kKindCollider);
    // The body's pose and the offset must be final by now, since adding the object also computes
    // its box.
    c.object->setWorldTransform(WorldTransformOf(c));
    world.addCollisionObject(c.object.get(), -1, -1);
    ++addedSinceOptimize;
    // A trigger carried by a body moves with it and must be checked while it
    // does; static geometry only counts against moving things.
    if (c.trigger && c.body)
        c.object->forceActivationState(DISABLE_DEACTIVATION);
    else
        c.object->forceActivationState(ISLAND_SLEEPING);
    if (c.trigger) {
        // GatherTriggers walks this list, so a trigger must be taken out of it whenever its object
        // goes.
        ghosts.push_back(&c);
        if (!c.body) WakeBodiesIn(*c.object);
    }
}

// Bullet never pairs two resting objects, and a static trigger rests, so a body
// asleep inside a trigger that appears or moves over it would go unreported (a
// parked car inside a mission trigger that is switched on). Waking it lets the
// next step report the entry.
void PhysicsWorld::Impl::WakeBodiesIn(const btCollisionObject& trigger) {
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (object->getUserIndex() == kKindBody && !object->isActive()) object->activate(true);
            return true;
        }
    } waker;
    btVector3 min, max;
    // Tests the trigger's box, not its exact shape, so a body that is merely close by may be woken
    // too. The next step's narrow phase still decides what is reported.
    trigger.getCollisionShape()->getAabb(trigger.getWorldTransform(), min, max);
    world.getBroadphase()->aabbTest(min, max, waker);
}

// Takes the collider out of Bullet but leaves it attached to its body. For a solid child,
// RebuildBody decides by the collider's current state, so `enabled` must already be false, or the
// child is put straight back.
void PhysicsWorld::Impl::Unplace(ColliderRec& c) {
    if (c.object) {
        if (c.object->getBroadphaseHandle()) world.removeCollisionObject(c.object.get());
        c.object.reset();
        std::erase(ghosts, &c);
    }
    if (c.solidOnBody() && c.childIndex >= 0) {
        c.childIndex = -1;
        RebuildBody(*c.body);
    }
}

// The offset must already be relative to the new body, or to the world when there is none.
// Triggers, meshes and disabled colliders join the body's list as well, so that they follow it and
// come back with it.
void PhysicsWorld::Impl::Attach(ColliderRec& c, BodyRec* body) {
    c.body = body;
    if (body) {
        body->colliders.push_back(&c);
        if (!c.trigger && c.shape.kind == ShapeKind::Mesh)
            Log::Warning(
                "PhysicsWorld: mesh colliders are static geometry only; the mesh on a body is left out");
    }
    Place(c);
}

void PhysicsWorld::Impl::Detach(ColliderRec& c) {
    // Out of Bullet first, as the static or trigger object it was.
    if (c.object) {
        if (c.object->getBroadphaseHandle()) world.removeCollisionObject(c.object.get());
        c.object.reset();
        std::erase(ghosts, &c);
    }
    BodyRec* body = c.body;
    if (!body) return;
    // Remembered before the index is cleared. The collider leaves the list before the rebuild so
    // that the new compound no longer points at its shape. Its offset still refers to the old
    // body; the caller sets a new one or releases the record.
    const bool wasChild = c.childIndex >= 0;
    std::erase(body->colliders, &c);
    c.body = nullptr;
    c.childIndex = -1;
    if (wasChild) RebuildBody(*body);
}

// ================================================================ joints

void PhysicsWorld::Impl::DestroyConstraint(JointRec& j) {
    if (!j.constraint) return;
    // The world holds a plain pointer to the constraint, so it must be removed there before it is
    // freed.
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
}

void PhysicsWorld::Impl::BuildConstraint(JointRec& j) {
    DestroyConstraint(j);
    // No constraint can be made while one of the bodies is out of the world; RebuildBody calls
    // this again once its body has been put back.
    if (!j.a || !j.a->body->isInWorld() || (j.b && !j.b->body->isInWorld())) return;
    const JointSettings& s = j.settings;
    // The anchor is given from the body's origin, while Bullet wants it from the centre of mass.
    // With the centre at (0, 0.5, 0) and unturned axes, an anchor at (0, 2, 0) becomes (0, 1.5,
    // 0).
    const btTransform frameA =
        j.a->massFrameInverse * btTransform(btQuaternion::getIdentity(), ToBt(s.anchor));
    // Bullet's shared fixed body sits at the world's origin, so for a joint to the world the
    // second frame is simply in world coordinates.
    btRigidBody* other = j.b ? j.b->body.get() : &btTypedConstraint::getFixedBody();
    const btTransform restFrame(j.rest, ToBt(s.connectedAnchor));
    const btTransform frameB = j.b ? j.b->massFrameInverse * restFrame : restFrame;
    j.constraint =
        std::make_unique<btGeneric6DofSpring2Constraint>(*j.a->body, *other, frameA, frameB, RO_XYZ);
    for (int i = 0; i < 6; ++i) {
        const bool angular = i >= 3;
        const JointAxis& axis =
            angular ? s.angular[static_cast<std::size_t>(i - 3)] : s.linear[static_cast<std::size_t>(i)];
        // Limits may come in either order: 30 and -10 become -10..30. If one is not finite, both
        // become 0 and a Limited axis holds like a locked one.
        float lower = std::min(axis.lower, axis.upper), upper = std::max(axis.lower, axis.upper);
        if (!std::isfinite(lower) || !std::isfinite(upper)) lower = upper = 0.0f;
        if (angular) {
            // Index 4 is the rotation about y, the middle one in XYZ order.
            if (i == 4) {
                lower = std::clamp(lower, -kMaxMiddleAngle, kMaxMiddleAngle);
                upper = std::clamp(upper, -kMaxMiddleAngle, kMaxMiddleAngle);
            }
            // The settings are in degrees and Bullet takes radians: 90 becomes about 1.571.
            lower = lower * std::numbers::pi_v<float> / 180.0f;
            upper = upper * std::numbers::pi_v<float> / 180.0f;
        }
        switch (axis.motion) {
            case JointMotion::Locked:
                j.constraint->setLimit(i, 0.0f, 0.0f);
                break;
            case JointMotion::Limited:
                j.constraint->setLimit(i, lower, upper);
                break;
            case JointMotion::Free:
                // A lower limit above the upper one is Bullet's way of saying that the axis is
                // free.
                j.constraint->setLimit(i, 1.0f, -1.0f);
                break;
        }
    }
    // The second argument turns off collisions between the two linked bodies.
    world.addConstraint(j.constraint.get(), true);
    // A sleeping body would not react to a new or changed joint until something else woke it.
    j.a->body->activate(true);
    if (j.b) j.b->body->activate(true);
}

bool PhysicsWorld::Impl::LinkJoint(JointRec& j, const JointSettings& s) {
    BodyRec* a = bodies.Get(s.body);
    BodyRec* b = s.connectedBody.IsNone() ? nullptr : bodies.Get(s.connectedBody);
    // Nothing has been changed yet at this point, so a refused call leaves an existing joint
    // working as before.
    if (!a || (!s.connectedBody.IsNone() && !b) || a == b) {
        Log::Warning("PhysicsWorld: a joint needs a live body and a different live connected body (or none)");
        return false;
    }
    // The rest rotation is taken only when the pair of bodies changes. New limits on the same pair
    // keep the old zero angle, even if the bodies have turned since.
    const bool relink = a != j.a || b != j.b;
    if (relink) {
        UnlinkJoint(j);
        j.a = a;
        j.b = b;
        a->joints.push_back(&j);
        if (b) b->joints.push_back(&j);
        const btQuaternion ra = a->pose().getRotation();
        j.rest = b ? b->pose().getRotation().inverse() * ra : ra;
    }
    j.settings = s;
    BuildConstraint(j);
    return true;
}

// Both bodies must forget the joint, or their next rebuild would use a pointer to a released
// record.
void PhysicsWorld::Impl::UnlinkJoint(JointRec& j) {
    DestroyConstraint(j);
    if (j.a) std::erase(j.a->joints, &j);
    if (j.b) std::erase(j.b->joints, &j);
    j.a = j.b = nullptr;
}

void PhysicsWorld::Impl::FreeJoint(JointRec& j) {
    UnlinkJoint(j);
    joints.Release(&j);
}

// ================================================================ stepping and the gathering of pairs

void PhysicsWorld::Impl::GatherContacts() {
    // Works in three passes: add up the contact points for each collider pair, merge and sort the
    // sums into this step's pair list, then compare that list with the previous step's to queue
    // events. Nothing is delivered here.
    sums.clear();
    const int manifoldCount = dispatcher.getNumManifolds();
    for (int i = 0; i < manifoldCount; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int pointCount = m->getNumContacts();
        if (pointCount == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // An object without contact response is a trigger, which GatherTriggers handles.
        if (!o0->hasContactResponse() || !o1->hasContactResponse()) continue;
        // A manifold between two bodies can hold points of several collider pairs, so the search
        // below covers the sums begun by this manifold. The same pair coming from another manifold
        // is merged after the sort.
        const std::size_t first = sums.size();
        for (int p = 0; p < pointCount; ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            // A positive distance is a gap. A gap of 0.005 without impulse is ignored, while the
            // same gap with an impulse, or a gap of 0.001, counts as touching.
            if (pt.getDistance() > kTouchSlop && pt.getAppliedImpulse() <= 0.0f) continue;
            ColliderRec* c0 = ColliderOf(o0, pt.m_index0);
            ColliderRec* c1 = ColliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // Seen from the collider in the lower slot; Bullet's normal points from 1 to 0.
            const bool flip = c0->slot > c1->slot;
            ColliderRec* a = flip ? c1 : c0;
            ColliderRec* b = flip ? c0 : c1;
            const std::uint64_t key = PairKey(a->slot, b->slot);
            ContactSum* sum = nullptr;
            for (std::size_t s = first; s < sums.size(); ++s)
                if (sums[s].key == key) sum = &sums[s];
            if (!sum) {
                sums.push_back(
                    {key, a, b, btVector3(0, 0, 0), btVector3(0, 0, 0), btVector3(0, 0, 0), 0.0f, 0});
                sum = &sums.back();
            }
            // After the flip the normal points from `b` towards `a` whichever way Bullet stored
            // the pair, so the summed impulse is the push on `a`.
            const btVector3 normal = flip ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            sum->point += (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
            sum->normal += normal;
            sum->impulse += normal * pt.getAppliedImpulse();
            sum->impulseMagnitude += pt.getAppliedImpulse();
            ++sum->count;
        }
    }
    std::sort(sums.begin(), sums.end(),
              [](const ContactSum& x, const ContactSum& y) { return x.key < y.key; });

    nextContacts.clear();
    for (std::size_t i = 0; i < sums.size();) {
        ContactSum s = sums[i];
        for (++i; i < sums.size() && sums[i].key == s.key; ++i) {
            s.point += sums[i].point;
            s.normal += sums[i].normal;
            s.impulse += sums[i].impulse;
            s.impulseMagnitude += sums[i].impulseMagnitude;
            s.count += sums[i].count;
        }
        ContactRec r;
        r.key = s.key;
        r.a = s.a;
        r.b = s.b;
        const BodyRec* ba = s.a->body;
        const BodyRec* bb = s.b->body;
        // Static geometry has no body and does not count as awake, so a parked body asleep on the
        // ground makes its pair sleep.
        r.asleep = !(ba && ba->awake()) && !(bb && bb->awake());
        ContactPair& d = r.data;
        d.a = s.a->id();
        d.b = s.b->id();
        d.userA = s.a->userData;
        d.userB = s.b->userData;
        d.point = ToVec(s.point / static_cast<float>(s.count));
        // Normals from opposite sides can cancel out, and a vector near zero has no direction to
        // normalize, so straight up is reported instead.
        d.normal = s.normal.length2() > 1e-12f ? ToVec(s.normal.normalized()) : Vec3(0.0f, 1.0f, 0.0f);
        const btVector3 va = ba ? ba->preStepVelocity : btVector3(0, 0, 0);
        const btVector3 vb = bb ? bb->preStepVelocity : btVector3(0, 0, 0);
        // The speed of b's body as seen from a's, from the linear velocities alone; spin is left
        // out. If `a` moved at 10 along x against static geometry, this is -10 along x.
        d.relativeVelocity = ToVec(vb - va);
        d.impulse = ToVec(s.impulse);
        d.impulseMagnitude = s.impulseMagnitude;
        d.pointCount = s.count;
        nextContacts.push_back(r);
    }

    // The diff against the pairs of the previous step.
    std::size_t i = 0, k = 0;
    // Both lists are sorted, so one walk through them is enough. With keys 1 and 3 before and 3
    // and 4 now, it queues Exit 1, Stay 3 and Enter 4, in key order.
    while (i < nextContacts.size() || k < contacts.size()) {
        if (k == contacts.size() || (i < nextContacts.size() && nextContacts[i].key < contacts[k].key)) {
            contactEvents.push_back({PairPhase::Enter, nextContacts[i].key, false, nextContacts[i].data});
            ++i;
        } else if (i == nextContacts.size() || contacts[k].key < nextContacts[i].key) {
            // The pair no longer touches, so the last known point and normal are kept, but the
            // impulse and point count are cleared.
            ContactPair d = contacts[k].data;
            d.impulse = Vec3(0.0f);
            d.impulseMagnitude = 0.0f;
            d.pointCount = 0;
            contactEvents.push_back({PairPhase::Exit, contacts[k].key, contacts[k].announced, d});
            ++k;
        } else {
            ContactRec& r = nextContacts[i];
            // Carried over so that an Enter that was not delivered is still owed: DispatchEvents
            // turns the next Stay of an unannounced pair into its Enter.
            r.announced = contacts[k].announced;
            if (!r.asleep) contactEvents.push_back({PairPhase::Stay, r.key, false, r.data});
            ++i;
            ++k;
        }
    }
    contacts.swap(nextContacts);
}

// Starts from each trigger's broadphase overlaps and keeps those for which the narrow phase found
// a touching point, then compares with the previous step as GatherContacts does.
void PhysicsWorld::Impl::GatherTriggers() {
    btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
    nextTriggers.clear();
    for (ColliderRec* t : ghosts) {
        auto* ghost = static_cast<btGhostObject*>(t->object.get());
        const int overlapCount = ghost->getNumOverlappingObjects();
        for (int k = 0; k < overlapCount; ++k) {
            btCollisionObject* other = ghost->getOverlappingObject(k);
            btBroadphasePair* pair =
                cache->findPair(ghost->getBroadphaseHandle(), other->getBroadphaseHandle());
            // Overlapping boxes alone prove nothing. Without an algorithm the narrow phase has not
            // tested this pair, so there are no points to read.
            if (!pair || !pair->m_algorithm) continue;
            // Empties the list but keeps its memory for the next pair.
            manifolds.resizeNoInitialize(0);
            pair->m_algorithm->getAllContactManifolds(manifolds);
            for (int m = 0; m < manifolds.size(); ++m) {
                const btPersistentManifold* manifold = manifolds[m];
                const bool ghostFirst = manifold->getBody0() == ghost;
                for (int p = 0; p < manifold->getNumContacts(); ++p) {
                    const btManifoldPoint& pt = manifold->getContactPoint(p);
                    // Stricter than for solid contacts: a trigger counts once the shapes actually
                    // meet, with no gap allowed.
                    if (pt.getDistance() > 0.0f) continue;
                    ColliderRec* o = ColliderOf(other, ghostFirst ? pt.m_index1 : pt.m_index0);
                    if (!o || o == t) continue;
                    // Two triggers find each other from both sides, so the lower slot always comes
                    // first. For slots 4 and 7 both ghosts produce the key (4, 7), and the removal
                    // of duplicates below leaves one record.
                    const bool swap = o->trigger && o->slot < t->slot;
                    ColliderRec* trig = swap ? o : t;
                    ColliderRec* oth = swap ? t : o;
                    const std::uint64_t key = PairKey(trig->slot, oth->slot);
                    // A quick skip for further points of the pair just added. Repeats that are not
                    // next to each other fall to the sort and unique below.
                    if (!nextTriggers.empty() && nextTriggers.back().key == key) continue;
                    TriggerRec r;
                    r.key = key;
                    r.trigger = trig;
                    r.other = oth;
                    r.data = {trig->id(), oth->id(), trig->userData, oth->userData};
                    nextTriggers.push_back(r);
                }
            }
        }
    }
    std::sort(nextTriggers.begin(), nextTriggers.end(),
              [](const TriggerRec& x, const TriggerRec& y) { return x.key < y.key; });
    nextTriggers.erase(std::unique(nextTriggers.begin(), nextTriggers.end(),
                                   [](const TriggerRec& x, const TriggerRec& y) { return x.key == y.key; }),
                       nextTriggers.end());

    std::size_t i = 0, k = 0;
    while (i < nextTriggers.size() || k < triggers.size()) {
        if (k == triggers.size() || (i < nextTriggers.size() && nextTriggers[i].key < triggers[k].key)) {
            triggerEvents.push_back({PairPhase::Enter, nextTriggers[i].key, false, nextTriggers[i].data});
            ++i;
        } else if (i == nextTriggers.size() || triggers[k].key < nextTriggers[i].key) {
            triggerEvents.push_back(
                {PairPhase::Exit, triggers[k].key, triggers[k].announced, triggers[k].data});
            ++k;
        } else {
            nextTriggers[i].announced = triggers[k].announced;
            // Unlike a solid contact, a trigger pair gets its Stay whether or not a body in it is
            // awake.
            triggerEvents.push_back({PairPhase::Stay, nextTriggers[i].key, false, nextTriggers[i].data});
            ++i;
            ++k;
        }
    }
    triggers.swap(nextTriggers);
}

// Ends every pair of `c` now. The search starts over after each exit, since
// the listener may end other pairs meanwhile.
void PhysicsWorld::Impl::EndPairsOf(const ColliderRec* c) {
    // The record is copied and erased before the listener is called. If the listener then removes
    // or disables colliders itself, it finds this pair already gone and does not hear its exit
    // twice. A pair whose Enter was not delivered is dropped without a call.
    for (;;) {
        auto it = std::find_if(contacts.begin(), contacts.end(),
                               [c](const ContactRec& r) { return r.a == c || r.b == c; });
        if (it == contacts.end()) break;
        ContactRec r = *it;
        contacts.erase(it);
        if (r.announced && listener) {
            r.data.impulse = Vec3(0.0f);
            r.data.impulseMagnitude = 0.0f;
            r.data.pointCount = 0;
            listener->OnContact(PairPhase::Exit, r.data);
        }
    }
    for (;;) {
        auto it = std::find_if(triggers.begin(), triggers.end(),
                               [c](const TriggerRec& r) { return r.trigger == c || r.other == c; });
        if (it == triggers.end()) break;
        TriggerRec r = *it;
        triggers.erase(it);
        if (r.announced && listener) listener->OnTrigger(PairPhase::Exit, r.data);
    }
}

// ================================================================ queries

int PhysicsWorld::Impl::FinishOverlap(std::span<ColliderId> out, bool* full) {
    // Sorting by creation number gives a stable order that does not depend on Bullet, and brings
    // repeated finds of one collider side by side for unique.
    std::sort(overlapScratch.begin(), overlapScratch.end(),
              [](const ColliderRec* x, const ColliderRec* y) { return x->serial < y->serial; });
    overlapScratch.erase(std::unique(overlapScratch.begin(), overlapScratch.end()), overlapScratch.end());
    const std::size_t n = std::min(out.size(), overlapScratch.size());
    for (std::size_t i = 0; i < n; ++i) out[i] = overlapScratch[i]->id();
    // Tells the caller that the result was cut: with 5 found and room for 3, the function returns
    // 3 and sets `full` to true.
    if (full) *full = overlapScratch.size() > out.size();
    overlapScratch.clear();
    return static_cast<int>(n);
}

// ================================================================ PhysicsWorld: settings

// Bullet's allocator is switched before the world's first Bullet object exists.
PhysicsWorld::PhysicsWorld()
    : impl_(
          (InstallPhysicsMemory(), ReservePhysicsMemory(kReservedBytesPerClass), std::make_unique<Impl>())) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    if (!Finite(gravity)) {
        Log::Warning("PhysicsWorld: a non-finite gravity is refused");
        return;
    }
    Impl& w = *impl_;
    // The world's value is what bodies added later receive. Bullet passes it on at once to awake
    // bodies, so the loop below sets it on the sleeping ones too and wakes them, or they would
    // keep resting under the old gravity.
    w.world.setGravity(ToBt(gravity));
    for (auto& b : w.bodies.slots) {
        if (!b || !b->alive || b->kinematic) continue;
        b->body->setGravity(ToBt(gravity));
        b->body->activate(true);
    }
}

Vec3 PhysicsWorld::gravity() const {
    return ToVec(impl_->world.getGravity());
}

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
    // Checked here and not through ValidLayer, because falling back to layer 0 would change the
    // rules of a layer the caller did not name.
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) {
        Log::Warning("PhysicsWorld: SetLayerCollision(" + std::to_string(layerA) + ", " +
                     std::to_string(layerB) + ") names a layer outside 0..31; ignored");
        return;
    }
    Impl& w = *impl_;
    if (w.LayersMatch(layerA, layerB) == collide) return;
    // Both rows are always changed together; ShouldPair and LayersMatch test one direction and
    // depend on that.
    auto& rowA = w.matrix[static_cast<std::size_t>(layerA)];
    auto& rowB = w.matrix[static_cast<std::size_t>(layerB)];
    if (collide) {
        rowA |= LayerBit(layerB);
        rowB |= LayerBit(layerA);
    } else {
        rowA &= ~LayerBit(layerB);
        rowB &= ~LayerBit(layerA);
    }
    // The bodies' summary masks follow the matrix.
    for (auto& b : w.bodies.slots) {
        if (!b || !b->alive) continue;
        // Works the mask out again from the colliders now in the compound, which avoids a full
        // rebuild of each body.
        b->collides = 0;
        for (const ColliderRec* c : b->colliders)
            if (c->childIndex >= 0) b->collides |= w.matrix[static_cast<std::size_t>(c->layer)];
    }
    w.refilter = true;
}

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const {
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) return false;
    return impl_->LayersMatch(layerA, layerB);
}

// ================================================================ PhysicsWorld: bodies

BodyId PhysicsWorld::AddBody(const BodySettings& s) {
    Impl& w = *impl_;
    BodyRec* b = w.bodies.Allocate();
    // Drawn from the counter that numbers the colliders as well, so values rise with creation but
    // have gaps within one kind.
    b->serial = ++w.nextSerial;
    b->mass = s.mass > 0.0f && std::isfinite(s.mass) ? s.mass : 1.0f;
    // The comparison also catches NaN, which is unequal to everything.
    if (b->mass != s.mass) Log::Warning("PhysicsWorld: a body mass must be more than 0; 1 kg used");
    b->kinematic = s.kinematic;
    b->userData = s.userData;
    b->compound = std::make_unique<btCompoundShape>(true, 4);
    // Starts with the empty shape and a provisional inertia; RebuildBody puts in the real values
    // and adds the body to the world.
    btRigidBody::btRigidBodyConstructionInfo info(b->mass, nullptr, &w.emptyShape, b->inertia);
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(b);
    b->body->setUserIndex(kKindBody);
    b->body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    b->body->setDamping(std::clamp(s.linearDamping, 0.0f, 1.0f), std::clamp(s.angularDamping, 0.0f, 1.0f));
    const Vec3 position = Finite(s.position) ? s.position : Vec3(0.0f);
    // The new record's mass frame is still the identity, so the origin pose can be written without
    // conversion.
    b->body->setWorldTransform(Pose(position, s.rotation));
    w.RebuildBody(*b);
    // Start velocities are for dynamic bodies. Bullet derives a kinematic body's velocity from how
    // far it is moved.
    if (!b->kinematic) {
        if (Finite(s.velocity)) b->body->setLinearVelocity(ToBt(s.velocity));
        if (Finite(s.angularVelocity)) b->body->setAngularVelocity(ToBt(s.angularVelocity));
    }
    return b->id();
}

void PhysicsWorld::RemoveBody(BodyId id) {
    Impl& w = *impl_;
    BodyRec* b = w.bodies.Get(id);
    if (!b) return;
    while (!b->joints.empty()) w.FreeJoint(*b->joints.back());
    // Its colliders stay where they are, as static geometry.
    const btTransform pose = b->pose();
    // Through a scratch list: the body's own keeps its room for its next life.
    std::vector<ColliderRec*>& attached = w.detached;
    // Attached colliders survive their body. Their pairs are not ended here: the next step's
    // comparison finds out which of them no longer touch.
    attached.assign(b->colliders.begin(), b->colliders.end());
    b->colliders.clear();
    if (b->body->isInWorld()) w.world.removeRigidBody(b->body.get());
    for (ColliderRec* c : attached) {
        // A trigger carried by the body was kept permanently awake, so its object is dropped and
        // Place makes a resting one.
        if (c->object) {
            if (c->object->getBroadphaseHandle()) w.world.removeCollisionObject(c->object.get());
            c->object.reset();
            std::erase(w.ghosts, c);
        }
        // Turns the offset from body-relative into a world pose, using the pose read before the
        // body was taken apart. It has to happen before Place, which reads it as a world pose once
        // `body` is null.
        c->offset = pose * c->offset;
        c->body = nullptr;
        c->childIndex = -1;
        // A mesh that was left out of the body's compound enters the world here, since on its own
        // it is valid static geometry.
        w.Place(*c);
    }
    while (b->compound->getNumChildShapes() > 0) b->compound->removeChildShapeByIndex(0);
    // The rigid body points at the compound, so it goes first.
    b->body.reset();
    b->compound.reset();
    w.bodies.Release(b);
}

bool PhysicsWorld::IsAlive(BodyId id) const {
    return impl_->bodies.Get(id) != nullptr;
}

void PhysicsWorld::SetBodyPose(BodyId id, const Vec3& position, const Quat& rotation) {
    Impl& w = *impl_;
    BodyRec* b = w.bodies.Get(id);
    if (!b) return;
    if (!Finite(position) || !Finite(rotation)) {
        Log::Warning("PhysicsWorld: a non-finite body pose is refused");
        return;
    }
    // The caller gives the pose of the origin; Bullet needs that of the centre of mass.
    const btTransform xf = Pose(position, rotation) * b->massFrame;
    b->body->setWorldTransform(xf);
    // A teleported dynamic body must not look as if it had travelled, so its interpolation
    // transform moves along. For a kinematic body that transform is left behind on purpose: Bullet
    // takes the velocity from the difference, so a move of 0.2 in a step of 0.02 s counts as 10
    // per second and pushes what it meets.
    if (!b->kinematic) {
        b->body->setInterpolationWorldTransform(xf);
        b->body->activate(true);
    }
    // Queries before the next step need the new box, and so do the triggers carried by the body.
    w.world.updateSingleAabb(b->body.get());
    w.SyncGhosts(*b);
}

Vec3 PhysicsWorld::BodyPosition(BodyId id) const {
    const BodyRec* b = impl_->bodies.Get(id);
    return b ? ToVec(b->pose().getOrigin()) : Vec3(0.0f);
}

Quat PhysicsWorld::BodyRotation(BodyId id) const {
    const BodyRec* b = impl_->bodies.Get(id);
    return b ? ToQuat(b->pose().getRotation()) : IdentityQuat();
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b) return;
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        Log::Warning("PhysicsWorld: a body mass must be more than 0; " + std::to_string(mass) + " refused");
        return;
    }
    // Inertia grows in proportion to mass, so going from 1000 to 1500 multiplies it by 1.5. The
    // centre and axes do not change, and no rebuild is needed.
    b->inertia *= mass / b->mass;
    b->mass = mass;
    // For a kinematic body just the stored values change, and RebuildBody applies them when it
    // turns dynamic.
    if (!b->kinematic) {
        b->body->setMassProps(b->mass, b->inertia);
        b->body->updateInertiaTensor();
    }
}

float PhysicsWorld::Mass(BodyId id) const {
    const BodyRec* b = impl_->bodies.Get(id);
    return b ? b->mass : 0.0f;
}

void PhysicsWorld::SetCenterOfMass(BodyId id, const Vec3& local) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b || !Finite(local)) return;
    // From now on the centre stays at this point, measured from the body's origin, even when
    // colliders are added or removed, until ResetCenterOfMass.
    b->autoCenter = false;
    b->manualCenter = ToBt(local);
    impl_->RebuildBody(*b);
}

void PhysicsWorld::ResetCenterOfMass(BodyId id) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b) return;
    b->autoCenter = true;
    impl_->RebuildBody(*b);
}

Vec3 PhysicsWorld::CenterOfMass(BodyId id) const {
    const BodyRec* b = impl_->bodies.Get(id);
    return b ? ToVec(b->massFrame.getOrigin()) : Vec3(0.0f);
}

Vec3 PhysicsWorld::WorldCenterOfMass(BodyId id) const {
    const BodyRec* b = impl_->bodies.Get(id);
    return b ? ToVec(b->body->getCenterOfMassPosition()) : Vec3(0.0f);
}

void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b || b->kinematic == kinematic) return;
    b->kinematic = kinematic;
    // Cleared in both directions, so a body does not start its new mode with speed left over from
    // the old one.
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    impl_->RebuildBody(*b);
}

bool PhysicsWorld::IsKinematic(BodyId id) const {
    const BodyRec* b = impl_->bodies.Get(id);
    return b && b->kinematic;
}

void PhysicsWorld::SetVelocity(BodyId id, const Vec3& velocity) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b || b->kinematic || !Finite(velocity)) return;
    b->body->setLinearVelocity(ToBt(velocity));
    b->body->activate(true);
}

Vec3 PhysicsWorld::Velocity(BodyId id) const {
    const BodyRec* b = impl_->bodies.Get(id);
    return b ? ToVec(b->body->getLinearVelocity()) : Vec3(0.0f);
}

void PhysicsWorld::SetAngularVelocity(BodyId id, const Vec3& angularVelocity) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b || b->kinematic || !Finite(angularVelocity)) return;
    // The angular factor is 0 on frozen axes, so a spin set by the caller cannot get past
    // SetFreezeRotation.
    b->body->setAngularVelocity(ToBt(angularVelocity) * b->body->getAngularFactor());
    b->body->activate(true);
}

Vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
    const BodyRec* b = impl_->bodies.Get(id);
    return b ? ToVec(b->body->getAngularVelocity()) : Vec3(0.0f);
}

float PhysicsWorld::SqrSpeed(BodyId id) const {
    const BodyRec* b = impl_->bodies.Get(id);
    return b ? b->body->getLinearVelocity().length2() : 0.0f;
}

Vec3 PhysicsWorld::PointVelocity(BodyId id, const Vec3& worldPoint) const {
    const BodyRec* b = impl_->bodies.Get(id);
    if (!b || !Finite(worldPoint)) return Vec3(0.0f);
    // Bullet takes the point relative to the centre of mass and adds the speed due to spin. With a
    // spin of (0, 2, 0), a point 3 units along x from the centre moves an extra (0, 0, -6).
    return ToVec(b->body->getVelocityInLocalPoint(ToBt(worldPoint) - b->body->getCenterOfMassPosition()));
}

void PhysicsWorld::SetDamping(BodyId id, float linear, float angular) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b) return;
    // A damping that is not finite becomes 0, meaning none, rather than reaching Bullet's
    // integration.
    const auto clamp01 = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    b->body->setDamping(clamp01(linear), clamp01(angular));
}

void PhysicsWorld::AddForce(BodyId id, const Vec3& force) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b || b->kinematic || !Finite(force)) return;
    // Bullet adds up forces and clears them at the end of the step, so a lasting force has to be
    // applied again before each step. Applying one does not wake the body, hence the call below.
    b->body->applyCentralForce(ToBt(force));
    b->body->activate(true);
}

void PhysicsWorld::AddForceAtPosition(BodyId id, const Vec3& force, const Vec3& worldPoint) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b || b->kinematic || !Finite(force) || !Finite(worldPoint)) return;
    // The lever arm is measured from the centre of mass, so a force whose line misses the centre
    // also turns the body.
    b->body->applyForce(ToBt(force), ToBt(worldPoint) - b->body->getCenterOfMassPosition());
    b->body->activate(true);
}

void PhysicsWorld::AddTorque(BodyId id, const Vec3& torque) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b || b->kinematic || !Finite(torque)) return;
    b->body->applyTorque(ToBt(torque));
    b->body->activate(true);
}

void PhysicsWorld::AddImpulse(BodyId id, const Vec3& impulse) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b || b->kinematic || !Finite(impulse)) return;
    // Changes the velocity at once instead of during the step: an impulse of 500 on a mass of 1000
    // adds 0.5 units per second.
    b->body->applyCentralImpulse(ToBt(impulse));
    b->body->activate(true);
}

void PhysicsWorld::AddImpulseAtPosition(BodyId id, const Vec3& impulse, const Vec3& worldPoint) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b || b->kinematic || !Finite(impulse) || !Finite(worldPoint)) return;
    b->body->applyImpulse(ToBt(impulse), ToBt(worldPoint) - b->body->getCenterOfMassPosition());
    b->body->activate(true);
}

void PhysicsWorld::SetFreezeRotation(BodyId id, bool x, bool y, bool z) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b) return;
    const btVector3 factor(x ? 0.0f : 1.0f, y ? 0.0f : 1.0f, z ? 0.0f : 1.0f);
    // The factor applies to the world's axes, not to the body's own. It stops later torques and
    // impulses on those axes, and the spin already present is removed below.
    b->body->setAngularFactor(factor);
    b->body->setAngularVelocity(b->body->getAngularVelocity() * factor);
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
    const BodyRec* b = impl_->bodies.Get(id);
    return b && b->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(BodyId id) {
    BodyRec* b = impl_->bodies.Get(id);
    if (b) b->body->activate(true);
}

void PhysicsWorld::Sleep(BodyId id) {
    BodyRec* b = impl_->bodies.Get(id);
    if (!b || b->kinematic) return;
    // Cleared so that the body does not resume its old motion when something wakes it.
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->body->setActivationState(ISLAND_SLEEPING);
}

std::uint64_t PhysicsWorld::BodyUserData(BodyId id) const {
    const BodyRec* b = impl_->bodies.Get(id);
    return b ? b->userData : 0;
}

// ================================================================ PhysicsWorld: colliders

ColliderId PhysicsWorld::AddCollider(const ColliderSettings& s) {
    Impl& w = *impl_;
    BodyRec* body = nullptr;
    if (!s.body.IsNone()) {
        body = w.bodies.Get(s.body);
        // An id that names a missing body is an error, unlike the none id, which asks for static
        // geometry. The check comes before a record is taken, so nothing has to be undone.
        if (!body) {
            Log::Warning("PhysicsWorld: a collider for a removed body is refused");
            return {};
        }
    }
    ColliderRec* c = w.colliders.Allocate();
    c->world = &w;
    c->serial = ++w.nextSerial;
    c->shape = s.shape;
    c->trigger = s.trigger;
    c->enabled = s.enabled;
    c->layer = ValidLayer(s.layer, "collider layer");
    c->userData = s.userData;
    c->surfaceFriction = std::isnan(s.surfaceFriction) ? 0.0f : std::max(0.0f, s.surfaceFriction);
    c->offset = Pose(Finite(s.position) ? s.position : Vec3(0.0f), s.rotation);
    // The shape and offset must be ready first, because Attach puts the collider into Bullet right
    // away.
    w.BuildShape(*c);
    w.Attach(*c, body);
    return c->id();
}

void PhysicsWorld::RemoveCollider(ColliderId id) {
    Impl& w = *impl_;
    ColliderRec* c = w.colliders.Get(id);
    if (!c) return;
    // Dead to the listener's calls from here on, but still in place for them.
    c->enabled = false;
    // Exits are delivered at once, while the collider's id still resolves. The listener may remove
    // the collider itself, which is why the id is looked up again before going on.
    w.EndPairsOf(c);
    if (!w.colliders.Get(id)) return;
    // The compound or the static object still points at the shape, so the collider leaves Bullet
    // before the shape is freed.
    w.Detach(*c);
    c->btShape.reset();
    c->meshArray.reset();
    w.colliders.Release(c);
}

bool PhysicsWorld::IsAlive(ColliderId id) const {
    return impl_->colliders.Get(id) != nullptr;
}

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
    Impl& w = *impl_;
    ColliderRec* c = w.colliders.Get(id);
    if (!c || c->enabled == enabled) return;
    if (!enabled) {
        // Set before the exits go out, so that queries made by the listener no longer find this
        // collider, and so that the rebuild in Unplace leaves it out.
        c->enabled = false;
        w.EndPairsOf(c);
        // The listener may have removed the collider or switched it on again during the exits; in
        // both cases there is nothing left to take out.
        if (w.colliders.Get(id) && !c->enabled) w.Unplace(*c);
        return;
    }
    c->enabled = true;
    w.Place(*c);
}

bool PhysicsWorld::IsColliderEnabled(ColliderId id) const {
    const ColliderRec* c = impl_->colliders.Get(id);
    return c && c->enabled;
}

void PhysicsWorld::SetColliderTrigger(ColliderId id, bool trigger) {
    Impl& w = *impl_;
    ColliderRec* c = w.colliders.Get(id);
    if (!c || c->trigger == trigger) return;
    // Contacts and trigger overlaps are kept in separate lists, so the pairs of the old kind are
    // ended now; those of the new kind are found in the next step.
    w.EndPairsOf(c);
    if (!w.colliders.Get(id)) return;
    w.Unplace(*c);  // a solid child is taken out of its body's compound here...
    c->trigger = trigger;
    // ...but that rebuild still saw it as solid and put it back: rebuild again
    // now that it is a trigger, or the compound keeps a shape the collider owns
    // and may replace.
    if (trigger && c->body) w.RebuildBody(*c->body);
    w.Place(*c);
}

bool PhysicsWorld::IsTrigger(ColliderId id) const {
    const ColliderRec* c = impl_->colliders.Get(id);
    return c && c->trigger;
}

void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
    Impl& w = *impl_;
    ColliderRec* c = w.colliders.Get(id);
    if (!c) return;
    layer = ValidLayer(layer, "collider layer");
    if (c->layer == layer) return;
    c->layer = layer;
    if (c->solidOnBody()) {
        // The layer is part of the body's combined masks and the pair filter uses those, so the
        // body is rebuilt. A collider that is not in the compound just keeps the new layer for
        // later.
        if (c->childIndex >= 0) w.RebuildBody(*c->body);
    } else if (c->object && c->object->getBroadphaseHandle()) {
        // A fresh proxy makes the broadphase look for pairs again under the new layer.
        w.world.refreshBroadphaseProxy(c->object.get());
    }
}

int PhysicsWorld::ColliderLayer(ColliderId id) const {
    const ColliderRec* c = impl_->colliders.Get(id);
    return c ? c->layer : 0;
}

void PhysicsWorld::SetColliderShape(ColliderId id, const ShapeSettings& shape) {
    Impl& w = *impl_;
    ColliderRec* c = w.colliders.Get(id);
    if (!c) return;
    // A collider's own object points at the shape about to be replaced, so it is removed first,
    // and Place then makes a new one.
    if (c->object) {
        if (c->object->getBroadphaseHandle()) w.world.removeCollisionObject(c->object.get());
        c->object.reset();
        std::erase(w.ghosts, c);
    }
    // The old shape may still be a child of the body's compound until it is rebuilt.
    std::unique_ptr<btCollisionShape> oldShape = std::move(c->btShape);
    // Moving the lists keeps their memory where it is, so the old mesh array's pointers stay valid
    // until the old shape has left the compound. The four old parts are freed when the function
    // returns.
    std::unique_ptr<btTriangleIndexVertexArray> oldArray = std::move(c->meshArray);
    std::vector<btScalar> oldVertices = std::move(c->meshVertices);
    std::vector<int> oldIndices = std::move(c->meshIndices);
    c->shape = shape;
    w.BuildShape(*c);
    w.Place(*c);
}

void PhysicsWorld::SetColliderPose(ColliderId id, const Vec3& position, const Quat& rotation) {
    Impl& w = *impl_;
    ColliderRec* c = w.colliders.Get(id);
    if (!c) return;
    if (!Finite(position) || !Finite(rotation)) {
        Log::Warning("PhysicsWorld: a non-finite collider pose is refused");
        return;
    }
    c->offset = Pose(position, rotation);
    if (c->solidOnBody()) {
        if (c->childIndex < 0) return;
        BodyRec& b = *c->body;
        // Moves the child in place without a rebuild, so the centre of mass and inertia keep their
        // values until the next RebuildBody.
        b.compound->updateChildTransform(c->childIndex, b.massFrameInverse * c->offset, true);
        w.world.updateSingleAabb(b.body.get());
        b.body->activate(true);
    } else if (c->object && c->object->getBroadphaseHandle()) {
        c->object->setWorldTransform(w.WorldTransformOf(*c));
        w.world.updateSingleAabb(c->object.get());
        // A static trigger that moves over a sleeping body has to wake it to report it; a trigger
        // on a body is kept awake and is checked anyway.
        if (c->trigger && !c->body) w.WakeBodiesIn(*c->object);
    }
}

void PhysicsWorld::SetColliderBody(ColliderId id, BodyId bodyId, const Vec3& position, const Quat& rotation) {
    Impl& w = *impl_;
    ColliderRec* c = w.colliders.Get(id);
    if (!c) return;
    BodyRec* body = nullptr;
    if (!bodyId.IsNone()) {
        body = w.bodies.Get(bodyId);
        if (!body) {
            Log::Warning("PhysicsWorld: a collider cannot move to a removed body");
            return;
        }
    }
    if (!Finite(position) || !Finite(rotation)) {
        Log::Warning("PhysicsWorld: a non-finite collider pose is refused");
        return;
    }
    // All checks come before this line, so a refused call leaves the collider on its old body. The
    // position and rotation are relative to the new body, or to the world without one.
    w.Detach(*c);
    c->offset = Pose(position, rotation);
    w.Attach(*c, body);
}

BodyId PhysicsWorld::ColliderBody(ColliderId id) const {
    const ColliderRec* c = impl_->colliders.Get(id);
    return c && c->body ? c->body->id() : BodyId{};
}

std::uint64_t PhysicsWorld::ColliderUserData(ColliderId id) const {
    const ColliderRec* c = impl_->colliders.Get(id);
    return c ? c->userData : 0;
}

void PhysicsWorld::SetColliderSurfaceFriction(ColliderId id, float friction) {
    if (ColliderRec* c = impl_->colliders.Get(id))
        c->surfaceFriction = std::isnan(friction) ? 0.0f : std::max(0.0f, friction);
}

float PhysicsWorld::ColliderSurfaceFriction(ColliderId id) const {
    const ColliderRec* c = impl_->colliders.Get(id);
    return c ? c->surfaceFriction : 1.0f;
}

void PhysicsWorld::ColliderBounds(ColliderId id, Vec3& min, Vec3& max) const {
    const ColliderRec* c = impl_->colliders.Get(id);
    min = max = Vec3(0.0f);
    if (!c) return;
    // Works for disabled colliders too, since it uses the record and not Bullet's own box. Without
    // a usable shape the bounds shrink to the collider's position.
    const btTransform xf = impl_->WorldTransformOf(*c);
    if (!c->btShape) {
        min = max = ToVec(xf.getOrigin());
        return;
    }
    btVector3 lo, hi;
    c->btShape->getAabb(xf, lo, hi);
    min = ToVec(lo);
    max = ToVec(hi);
}

// ================================================================ PhysicsWorld: joints

JointId PhysicsWorld::AddJoint(const JointSettings& s) {
    Impl& w = *impl_;
    JointRec* j = w.joints.Allocate();
    if (!w.LinkJoint(*j, s)) {
        // The record was taken before the bodies were checked, so it goes back to the pool.
        // Nothing was linked, so no body refers to it.
        w.joints.Release(j);
        return {};
    }
    return j->id();
}

void PhysicsWorld::SetJoint(JointId id, const JointSettings& s) {
    JointRec* j = impl_->joints.Get(id);
    // If the new settings name an unusable body, the joint keeps its old bodies and limits.
    if (j) impl_->LinkJoint(*j, s);
}

void PhysicsWorld::RemoveJoint(JointId id) {
    JointRec* j = impl_->joints.Get(id);
    if (j) impl_->FreeJoint(*j);
}

bool PhysicsWorld::IsAlive(JointId id) const {
    return impl_->joints.Get(id) != nullptr;
}

// ================================================================ PhysicsWorld: stepping and events

void PhysicsWorld::Step(float dt) {
    Impl& w = *impl_;
    // Bullet cannot be stepped from within its own step, and the event loop is still reading the
    // lists that a step clears.
    if (w.stepping || w.dispatching) {
        Log::Error("PhysicsWorld: Step called from inside a step or an event; ignored");
        return;
    }
    // Written as a negated comparison so that NaN is refused as well.
    if (!(dt > 0.0f) || !std::isfinite(dt)) {
        Log::Warning("PhysicsWorld: a step must last more than 0 s; " + std::to_string(dt) + " refused");
        return;
    }
    w.stepping = true;
    // Runs in a fixed order: bring the broadphase up to date, drop undelivered events, note
    // velocities, step Bullet, carry triggers along, then gather pairs. Delivery waits for
    // DispatchEvents, so the listener does not run while Bullet is at work.
    w.ApplyRefilter();
    w.OptimizeBroadphase();
    w.contactEvents.clear();
    w.triggerEvents.clear();
    for (auto& b : w.bodies.slots)
        if (b && b->alive) b->preStepVelocity = b->body->getLinearVelocity();
    // With 0 sub-steps Bullet advances by exactly dt in one go and keeps no time left over, so
    // equal calls give steps of equal length.
    w.world.stepSimulation(dt, 0, dt);
    for (auto& b : w.bodies.slots) {
        if (!b || !b->alive) continue;
        // Before the step Bullet had not yet worked out a kinematic body's velocity from its move,
        // so it is read now.
        if (b->kinematic) b->preStepVelocity = b->body->getLinearVelocity();
        // Sleeping bodies have not moved, so their triggers are still in place.
        if (b->awake()) w.SyncGhosts(*b);
    }
    w.aabbsStale = true;
    w.GatherContacts();
    w.GatherTriggers();
    w.stepping = false;
}

void PhysicsWorld::SetListener(PhysicsListener* listener) {
    impl_->listener = listener;
}

void PhysicsWorld::DispatchEvents() {
    Impl& w = *impl_;
    // A call from inside a listener returns at once; the outer loop goes on delivering the rest.
    if (w.dispatching || w.stepping) return;
    if (!w.listener) {
        // Without a listener nothing is marked as announced, so a listener set later gets an Enter
        // for pairs that still touch at the next step.
        w.contactEvents.clear();
        w.triggerEvents.clear();
        return;
    }
    w.dispatching = true;
    // By index and by copy: callbacks may end pairs (and so erase them).
    for (std::size_t i = 0; i < w.contactEvents.size() && w.listener; ++i) {
        const PairEvent<ContactPair> ev = w.contactEvents[i];
        if (ev.phase == PairPhase::Exit) {
            // The pair has already left the list, so there is nothing to look up; the flag copied
            // into the event decides.
            if (ev.announced) w.listener->OnContact(PairPhase::Exit, ev.data);
            continue;
        }
        ContactRec* r = FindPair(w.contacts, ev.key);
        // An earlier callback may have ended this pair. The ids are compared too, because a slot,
        // and with it the key, may have passed to a new collider; the generation tells them apart.
        if (!r || r->data.a != ev.data.a || r->data.b != ev.data.b) continue;
        const bool first = !r->announced;
        // Set before the call, for two reasons: `r` may no longer be valid afterwards, and if the
        // listener removes a collider during this Enter, EndPairsOf must see the pair as announced
        // to send its Exit.
        r->announced = true;
        w.listener->OnContact(first ? PairPhase::Enter : PairPhase::Stay, ev.data);
    }
    for (std::size_t i = 0; i < w.triggerEvents.size() && w.listener; ++i) {
        const PairEvent<TriggerPair> ev = w.triggerEvents[i];
        if (ev.phase == PairPhase::Exit) {
            if (ev.announced) w.listener->OnTrigger(PairPhase::Exit, ev.data);
            continue;
        }
        TriggerRec* r = FindPair(w.triggers, ev.key);
        if (!r || r->data.trigger != ev.data.trigger || r->data.other != ev.data.other) continue;
        const bool first = !r->announced;
        r->announced = true;
        w.listener->OnTrigger(first ? PairPhase::Enter : PairPhase::Stay, ev.data);
    }
    w.contactEvents.clear();
    w.triggerEvents.clear();
    w.dispatching = false;
}

int PhysicsWorld::contactPairCount() const {
    return static_cast<int>(impl_->contacts.size());
}
int PhysicsWorld::triggerPairCount() const {
    return static_cast<int>(impl_->triggers.size());
}

// ================================================================ PhysicsWorld: queries

namespace {

bool PrepareRay(const Vec3& origin, const Vec3& direction, float maxDistance, btVector3& from, btVector3& to,
                float& length) {
    // Infinity is let through as a distance and cut below; NaN, zero and negative distances mean
    // no ray.
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance <= 0.0f) return false;
    const float len = glm::length(direction);
    if (!(len > 1e-6f)) return false;
    length = std::min(maxDistance, kMaxRayDistance);
    from = ToBt(origin);
    // The direction need not have length 1: from (0, 1, 0) along (0, 0, 2) with a distance of 5,
    // the ray ends at (0, 1, 5).
    to = ToBt(origin + direction / len * length);
    return true;
}

// Collects ray hits in one of two ways. Without a list it keeps the nearest hit and shortens the
// ray as it goes; with a list it records every hit and leaves the ray at full length.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& world;
    LayerMask mask;
    TriggerQuery triggers;
    std::vector<RayHit>* all;  // null: nearest only
    float length;
    btVector3 from, to;
    btVector3 inverseDirection;
    unsigned int signs[3];
    ColliderRec* best = nullptr;
    btVector3 bestNormal{0, 0, 0};

    RayCallback(const PhysicsWorld::Impl& w, LayerMask m, TriggerQuery t, std::vector<RayHit>* out, float len,
                const btVector3& f, const btVector3& e)
        : world(w), mask(m), triggers(t), all(out), length(len), from(f), to(e) {
        const btVector3 d = to - from;
        for (int i = 0; i < 3; ++i) {
            // Prepared for Bullet's box test, which multiplies by these instead of dividing. An
            // axis the ray does not move along gets a very large number in place of a division by
            // zero.
            inverseDirection[i] = d[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / d[i];
            signs[i] = inverseDirection[i] < 0.0f;
        }
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // For the nearest hit, whatever starts beyond the best so far is skipped.
        if (!all && m_collisionObject) {
            // Each object is skipped before its shapes are tested if the ray enters its box
            // farther away than the best hit so far.
            const btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
            btScalar enter;
            if (!btRayAabb2(from, inverseDirection, signs, bounds, enter, 0.0f, m_closestHitFraction))
                return false;
        }
        return world.SelectableObject(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask,
                                      triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound Bullet puts the child's index in the triangle field. For a mesh it really
        // is a triangle, which does no harm, since ColliderOf ignores the index for static
        // colliders.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* c = PhysicsWorld::Impl::ColliderOf(r.m_collisionObject, child);
        // A body may have passed the coarse test because of another child. Returning the unchanged
        // fraction keeps this hit from hiding what lies behind it.
        if (!world.Selectable(c, mask, triggers)) return m_closestHitFraction;
        const btVector3 normal =
            normalInWorldSpace ? r.m_hitNormalLocal
                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (all) {
            const float distance = r.m_hitFraction * length;
            all->push_back({c->id(), c->userData, ToVec(from.lerp(to, r.m_hitFraction)),
                            ToVec(normal.normalized()), distance});
            // Leaving the fraction alone lets Bullet go on reporting hits farther along.
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = c;
        bestNormal = normal;
        return r.m_hitFraction;
    }
};

// Gathers the colliders that touch a temporary query shape. The same collider may be added more
// than once; FinishOverlap removes the repeats.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl& world;
    const btCollisionObject* query;
    LayerMask mask;
    TriggerQuery triggers;
    std::vector<ColliderRec*>& found;

    OverlapCallback(const PhysicsWorld::Impl& w, const btCollisionObject* q, LayerMask m, TriggerQuery t,
                    std::vector<ColliderRec*>& out)
        : world(w), query(q), mask(m), triggers(t), found(out) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return world.SelectableObject(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask,
                                      triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0.0f) return 0;
        // The narrow phase may swap the two sides, so the query object is recognised by its
        // address, and the child index is taken from the other side.
        const bool queryFirst = w0->getCollisionObject() == query;
        const btCollisionObject* other = queryFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderRec* c = PhysicsWorld::Impl::ColliderOf(other, queryFirst ? index1 : index0);
        if (world.Selectable(c, mask, triggers) && (found.empty() || found.back() != c)) found.push_back(c);
        return 0;
    }
};

// Hands each contact point of one narrow-phase test to a query's callback,
// with the wrappers and child indices as the test saw them.
struct QueryResult final : btManifoldResult {
    btCollisionWorld::ContactResultCallback& callback;

    QueryResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                btCollisionWorld::ContactResultCallback& cb)
        : btManifoldResult(a, b), callback(cb) {
        m_closestPointDistanceThreshold = cb.m_closestDistanceThreshold;
    }
    void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override {
        // The callback uses world positions and the depth, so the local points are left at zero. A
        // negative depth is penetration, which puts A's point behind B's along the normal.
        btManifoldPoint point(btVector3(0, 0, 0), btVector3(0, 0, 0), normalOnB, depth);
        point.m_positionWorldOnB = pointOnB;
        point.m_positionWorldOnA = pointOnB + normalOnB * depth;
        callback.addSingleResult(point, m_body0Wrap, m_partId0, m_index0, m_body1Wrap, m_partId1, m_index1);
    }
};

// Bullet's contactTest, except that the children of a compound shape (a body's
// colliders) are tested one by one: Bullet's compound algorithm, built anew for
// every query, allocates its list of children each time. A child that is itself
// compound goes through Bullet's algorithm.
struct QueryContacts final : btBroadphaseAabbCallback {
    // Run finds the objects whose boxes meet the query's box; process filters each one and splits
    // compounds into children; Test runs the narrow phase and feeds the callback through
    // QueryResult.
    btCollisionWorld& world;
    btCollisionObject& query;
    btCollisionWorld::ContactResultCallback& callback;

    QueryContacts(btCollisionWorld& w, btCollisionObject& q, btCollisionWorld::ContactResultCallback& cb)
        : world(w), query(q), callback(cb) {}

    void Run() {
        btVector3 lo, hi;
        query.getCollisionShape()->getAabb(query.getWorldTransform(), lo, hi);
        world.getBroadphase()->aabbTest(lo, hi, *this);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (other == &query || !callback.needsCollision(other->getBroadphaseHandle())) return true;
        const btCollisionObjectWrapper self(nullptr, query.getCollisionShape(), &query,
                                            query.getWorldTransform(), -1, -1);
        const btCollisionShape* shape = other->getCollisionShape();
        if (!shape->isCompound()) {
            const btCollisionObjectWrapper wrap(nullptr, shape, other, other->getWorldTransform(), -1, -1);
            Test(self, wrap);
            return true;
        }
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        const btCollisionObjectWrapper whole(nullptr, shape, other, other->getWorldTransform(), -1, -1);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            // A child's transform is relative to the compound, which sits in the body's mass
            // frame, so the object's own Bullet transform is the right one to start from.
            const btTransform at = other->getWorldTransform() * compound->getChildTransform(i);
            // The index i travels with the wrapper and comes out in the callback, where ColliderOf
            // uses it to name the collider.
            const btCollisionObjectWrapper child(&whole, compound->getChildShape(i), other, at, -1, i);
            Test(self, child);
        }
        return true;
    }
    void Test(const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& b) {
        btDispatcher* dispatcher = world.getDispatcher();
        btCollisionAlgorithm* algorithm =
            dispatcher->findAlgorithm(&a, &b, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
        if (!algorithm) return;
        QueryResult result(&a, &b, callback);
        // As Bullet's compound algorithm does: the points name the child.
        result.setShapeIdentifiersA(a.m_partId, a.m_index);
        result.setShapeIdentifiersB(b.m_partId, b.m_index);
        algorithm->processCollision(&a, &b, world.getDispatchInfo(), &result);
        // The dispatcher makes algorithms in memory of its own pool, so the destructor is called
        // by hand and the memory is given back separately; `delete` would be wrong here.
        algorithm->~btCollisionAlgorithm();
        dispatcher->freeCollisionAlgorithm(algorithm);
    }
};

}  // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                           RayHit* hit, TriggerQuery triggers) {
    Impl& w = *impl_;
    btVector3 from, to;
    float length = 0.0f;
    if (!PrepareRay(origin, direction, maxDistance, from, to, length)) return false;
    // Must come before the ray is cast, as it may change the boxes and pairs that the cast reads.
    w.PrepareQuery();
    RayCallback cb(w, mask, triggers, nullptr, length, from, to);
    w.world.rayTest(from, to, cb);
    if (!cb.best) return false;
    // `hit` may be null when the caller only wants to know whether something is in the way.
    if (hit) {
        hit->collider = cb.best->id();
        hit->userData = cb.best->userData;
        // Bullet gives the hit as a fraction of the ray: 0.25 of a ray of length 40 is a distance
        // of 10.
        hit->distance = cb.m_closestHitFraction * length;
        hit->point = ToVec(from.lerp(to, cb.m_closestHitFraction));
        hit->normal = cb.bestNormal.length2() > 0.0f ? ToVec(cb.bestNormal.normalized()) : Vec3(0.0f);
    }
    return true;
}

int PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                             std::vector<RayHit>& hits, TriggerQuery triggers) {
    Impl& w = *impl_;
    // Cleared before the checks, so a refused ray also leaves an empty list and no old hits.
    hits.clear();
    btVector3 from, to;
    float length = 0.0f;
    if (!PrepareRay(origin, direction, maxDistance, from, to, length)) return 0;
    w.PrepareQuery();
    w.rayScratch.clear();
    RayCallback cb(w, mask, triggers, &w.rayScratch, length, from, to);
    w.world.rayTest(from, to, cb);
    auto& found = w.rayScratch;
    // One hit per collider, the nearest; then nearest first, ties in creation order.
    const auto serialOf = [&w](const RayHit& h) { return w.colliders.Get(h.collider)->serial; };
    // Groups the hits by collider with the nearest first, so that unique keeps the nearest of
    // each. Hits on slot 2 at 7 and 4 and on slot 5 at 5 leave slot 2 at 4 and slot 5 at 5.
    std::sort(found.begin(), found.end(), [&](const RayHit& x, const RayHit& y) {
        return x.collider.slot != y.collider.slot ? x.collider.slot < y.collider.slot
                                                  : x.distance < y.distance;
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const RayHit& x, const RayHit& y) { return x.collider == y.collider; }),
                found.end());
    std::sort(found.begin(), found.end(), [&](const RayHit& x, const RayHit& y) {
        return x.distance != y.distance ? x.distance < y.distance : serialOf(x) < serialOf(y);
    });
    hits.assign(found.begin(), found.end());
    return static_cast<int>(hits.size());
}

int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::span<ColliderId> out, LayerMask mask,
                                bool* full, TriggerQuery triggers) {
    Impl& w = *impl_;
    if (full) *full = false;
    // A radius that is not above 0 finds nothing; it is not raised to the minimum size as a
    // collider's radius is.
    if (!Finite(center) || !(radius > 0.0f) || !std::isfinite(radius)) return 0;
    w.PrepareQuery();
    btSphereShape shape(radius);
    // A temporary object that is not added to the world, so the query leaves no pairs or events
    // behind.
    btCollisionObject query;
    query.setCollisionShape(&shape);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapCallback cb(w, &query, mask, triggers, w.overlapScratch);
    QueryContacts(w.world, query, cb).Run();
    return w.FinishOverlap(out, full);
}

int PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                             std::span<ColliderId> out, LayerMask mask, bool* full, TriggerQuery triggers) {
    Impl& w = *impl_;
    if (full) *full = false;
    if (!Finite(center) || !Finite(halfExtents)) return 0;
    w.PrepareQuery();
    // Unlike the sphere's radius, the box's extents go through Size, so a zero or negative extent
    // still gives a thin box.
    btBoxShape shape(btVector3(Size(halfExtents.x), Size(halfExtents.y), Size(halfExtents.z)));
    btCollisionObject query;
    query.setCollisionShape(&shape);
    query.setWorldTransform(Pose(center, rotation));
    OverlapCallback cb(w, &query, mask, triggers, w.overlapScratch);
    QueryContacts(w.world, query, cb).Run();
    return w.FinishOverlap(out, full);
}

// ================================================================ PhysicsWorld: inspection

int PhysicsWorld::bodyCount() const {
    return impl_->bodies.live;
}
int PhysicsWorld::colliderCount() const {
    return impl_->colliders.live;
}

// Condenses the bodies' motion into one number, so that two runs can be compared step by step.
// Colliders, joints and pairs are not part of it.
std::uint64_t PhysicsWorld::StateHash() const {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    const auto mix = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    };
    // Walks the slots in order, so the result also depends on which slots the bodies were given.
    for (const auto& b : impl_->bodies.slots) {
        if (!b || !b->alive) continue;
        const btTransform& xf = b->body->getWorldTransform();
        const btQuaternion q = xf.getRotation();
        const float values[] = {xf.getOrigin().x(),
                                xf.getOrigin().y(),
                                xf.getOrigin().z(),
                                q.x(),
                                q.y(),
                                q.z(),
                                q.w(),
                                b->body->getLinearVelocity().x(),
                                b->body->getLinearVelocity().y(),
                                b->body->getLinearVelocity().z(),
                                b->body->getAngularVelocity().x(),
                                b->body->getAngularVelocity().y(),
                                b->body->getAngularVelocity().z()};
        mix(&b->slot, sizeof(b->slot));
        // Hashes the raw bytes of the floats, so a difference in the last bit, or between 0 and
        // -0, gives another hash.
        mix(values, sizeof(values));
        const int state = b->body->getActivationState();
        mix(&state, sizeof(state));
    }
    return hash;
}

// ================================================================ native access

struct NativeAccess {
    // The Native functions below reach the world's inner state through this one accessor.
    static PhysicsWorld::Impl& Of(PhysicsWorld& w) { return *w.impl_; }
};

btDiscreteDynamicsWorld& NativeWorld(PhysicsWorld& world) {
    return NativeAccess::Of(world).world;
}

// The body's record keeps ownership. The pointer survives rebuilds but is gone after RemoveBody.
// Its transform is that of the centre of mass, not of the body's origin.
btRigidBody* NativeBody(PhysicsWorld& world, BodyId body) {
    BodyRec* b = NativeAccess::Of(world).bodies.Get(body);
    return b ? b->body.get() : nullptr;
}

// Lets code that works with Bullet's own hits look up the friction of the collider that was hit.
// If no collider can be named, for instance for an unclear child index on a body with several
// children, the neutral value 1 is returned.
float NativeSurfaceFriction(PhysicsWorld& world, const btCollisionObject* object, int childIndex) {
    if (!object) return 1.0f;
    const ColliderRec* c = NativeAccess::Of(world).ColliderOf(object, childIndex);
    return c ? c->surfaceFriction : 1.0f;
}

}  // namespace dt
