/*
 * Keeps the enabled bodies, colliders and joints in step with one PhysicsWorld. A fixed step first
 * hands joint changes and moved transforms to the world, then steps it, writes the poses of awake,
 * non-kinematic bodies back to their transforms, and last sends out contact and trigger events, so
 * receivers see the new poses. Each component's syncedPose_ holds the transform version the world
 * already knows; code that writes a transform or sends a pose on its behalf has to keep it
 * current. Events carry user values that are resolved to colliders again before delivery.
 */
#include "platform/physics/PhysicsSystem.h"

#include <algorithm>
#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TestResets.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsMemory.h"
#include "platform/physics/Rigidbody.h"

namespace dt {

PhysicsSystem& PhysicsSystem::Instance() {
    // Never destroyed: components may unregister while the program ends.
    static PhysicsSystem* instance = new PhysicsSystem;
    return *instance;
}

PhysicsSystem::PhysicsSystem() : EngineSystem(SystemSlot::Physics), world_(std::make_unique<PhysicsWorld>()) {
    // Pair events reach OnContact and OnTrigger through this listener, so a replaced world needs
    // it set again, as ResetForTests does.
    world_->SetListener(this);
    // Room for nested enter deliveries from the start, so the first contact
    // of a running game allocates nothing.
    entering_.reserve(kEnteringReserve);
}

// Runs whenever a body, collider or joint registers, so AddSystem is handed the same pointer many
// times.
void PhysicsSystem::Install() {
    Engine::Instance().AddSystem(&Instance());
}

void PhysicsSystem::ResetForTests() {
    // Enabled components hold handles into the current world; replacing it under them would leave
    // those handles without meaning in the new one.
    if (!bodies_.empty() || !colliders_.empty() || !joints_.empty()) {
        Log::Error("PhysicsSystem::ResetForTests with physics components still enabled; ignored");
        return;
    }
    world_ = std::make_unique<PhysicsWorld>();
    world_->SetListener(this);
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool physicsResetRegistered =
    TestResets::Add([] { PhysicsSystem::Instance().ResetForTests(); });

// ================================================================ registration

Rigidbody* PhysicsSystem::NearestBody(const Collider* collider, const Rigidbody* skip) {
    // The search starts at the collider's own object and goes up, so the closest body wins.
    for (const Transform* t = collider->transform(); t; t = t->parent()) {
        const GameObject* o = t->gameObject();
        for (int i = 0; i < o->componentCount(); ++i) {
            auto* body = ComponentCast<Rigidbody>(o->GetComponentAt(i));
            // A body without a world handle is not enabled and is passed over, which lets one
            // higher up take the collider.
            if (body && body != skip && !body->body_.IsNone()) return body;
        }
    }
    return nullptr;
}

// The collider's shape centre relative to the body's origin and axes, or in
// the world without a body.
void PhysicsSystem::OffsetOf(const Collider* collider, const Rigidbody* body, Vec3& position,
                             Quat& rotation) const {
    const Transform* t = collider->transform();
    position = t->TransformPoint(collider->ShapeCenter());
    rotation = t->rotation();
    if (!body) return;
    const Transform* bt = body->transform();
    const Quat inverse = glm::inverse(bt->rotation());
    // TransformPoint has already applied the scale, so only the body's translation and rotation
    // are undone. With the body at (10, 0, 0) turned 90 degrees about Y, a centre at (12, 0, 0)
    // becomes the offset (0, 0, 2).
    position = inverse * (position - bt->position());
    rotation = inverse * rotation;
}

// Moves a registered collider to another body, or makes it static when body is null. It leaves the
// old body's list before joining the new one, so it is never listed twice, even when both are the
// same body.
void PhysicsSystem::Attach(Collider* collider, Rigidbody* body) {
    if (collider->attached_) std::erase(collider->attached_->colliders_, collider);
    collider->attached_ = body;
    if (body) body->colliders_.push_back(collider);
    Vec3 position;
    Quat rotation;
    OffsetOf(collider, body, position, rotation);
    world_->SetColliderBody(collider->id_, body ? body->body_ : BodyId{}, position, rotation);
    // The offset just sent came from the current pose, so the next sync need not send it again.
    collider->syncedPose_ = collider->transform()->poseVersion();
}

void PhysicsSystem::AddBody(Rigidbody* body) {
    Install();
    // The handle must exist before the search below, because NearestBody ignores bodies without
    // one.
    body->body_ = world_->AddBody(body->Settings());
    world_->SetFreezeRotation(body->body_, body->freeze_[0], body->freeze_[1], body->freeze_[2]);
    if (body->manualCenter_) world_->SetCenterOfMass(body->body_, body->center_);
    body->syncedPose_ = body->transform()->poseVersion();
    bodies_.push_back(body);
    // Colliders below that now belong to this body rather than to one above or to the world.
    found_.clear();
    // The visitor only gathers; attaching waits for the loop below. The lambda captures nothing,
    // so it gets the list through the void pointer.
    body->gameObject()->VisitInChildren(
        false,
        [](Component* c, void* list) {
            if (auto* collider = ComponentCast<Collider>(c))
                static_cast<std::vector<Collider*>*>(list)->push_back(collider);
            return false;
        },
        &found_);
    // Colliders without a handle are skipped, since AddCollider finds their body itself. Those
    // with a nearer body stay where they are: if A has a child B and both have bodies, enabling A
    // leaves B's colliders with B.
    for (Collider* c : found_)
        if (!c->id_.IsNone() && c->attached_ != body && NearestBody(c, nullptr) == body) Attach(c, body);
}

void PhysicsSystem::RemoveBody(Rigidbody* body) {
    std::erase(bodies_, body);
    // The handle is cleared now so that the body no longer counts as enabled, but a copy is kept
    // for the removal at the end.
    const BodyId id = body->body_;
    body->body_ = {};
    // An object enabled again (a pooled car, say) starts at rest.
    body->velocity_ = Vec3(0.0f);
    body->angularVelocity_ = Vec3(0.0f);
    // Through a scratch list, so that the body keeps its list's room for when it comes back.
    found_.assign(body->colliders_.begin(), body->colliders_.end());
    body->colliders_.clear();
    for (Collider* c : found_) {
        // The body's list is already empty, so the link is cut here and Attach has no old list to
        // search. The collider then goes to the next enabled body above, or becomes static.
        c->attached_ = nullptr;
        Attach(c, NearestBody(c, body));
    }
    // The body leaves the world last, when its colliders have been handed over.
    world_->RemoveBody(id);
}

std::uint64_t PhysicsSystem::UserDataOf(const Collider* collider) {
    // The slot fills the upper 32 bits and the generation the lower: slot 3, generation 7 gives
    // 0x0000000300000007. The widening must come before the shift, which would otherwise exceed a
    // 32-bit value's width.
    return (std::uint64_t(collider->refSlot()) << 32) | collider->refGeneration();
}

Collider* PhysicsSystem::ColliderFrom(std::uint64_t userData) {
    RefTarget* target =
        detail::ResolveRef(static_cast<std::uint32_t>(userData >> 32), static_cast<std::uint32_t>(userData));
    // Gives null both when the reference resolves to nothing and when its target is not a
    // collider, so callers must check.
    return dynamic_cast<Collider*>(target);
}

void PhysicsSystem::AddCollider(Collider* collider) {
    Install();
    // Looked up before the collider is made, so that it enters the world already on its body and
    // with an offset relative to it.
    Rigidbody* body = NearestBody(collider, nullptr);
    ColliderSettings s;
    const Vec3 scale = collider->transform()->lossyScale();
    s.shape = collider->Shape(scale);
    s.trigger = collider->trigger_;
    s.surfaceFriction = collider->surfaceFriction_;
    s.layer = collider->gameObject()->layer();
    s.userData = UserDataOf(collider);
    s.body = body ? body->body_ : BodyId{};
    OffsetOf(collider, body, s.position, s.rotation);
    collider->id_ = world_->AddCollider(s);
    // layer_ and syncedPose_ record what the world has just been told; SyncTransforms compares
    // against them to find later changes.
    collider->layer_ = s.layer;
    collider->attached_ = body;
    if (body) body->colliders_.push_back(collider);
    collider->syncedPose_ = collider->transform()->poseVersion();
    colliders_.push_back(collider);
}

void PhysicsSystem::RemoveCollider(Collider* collider) {
    // Taken off the list before the exit calls go out, so a receiver that calls SyncTransforms
    // does not push this collider again.
    std::erase(colliders_, collider);
    if (collider->attached_) std::erase(collider->attached_->colliders_, collider);
    const ColliderId id = collider->id_;
    // Exits go out from here, while the collider still names its body.
    world_->RemoveCollider(id);
    collider->id_ = {};
    collider->attached_ = nullptr;
}

void PhysicsSystem::RebuildCollider(Collider* collider) {
    // Needs a live handle, which Collider::ShapeChanged checks. The offset is sent along with the
    // shape because a changed centre moves the shape within its body. syncedPose_ stays as it was,
    // so a pending move of the transform is still noticed at the next sync.
    world_->SetColliderShape(collider->id_, collider->Shape(collider->transform()->lossyScale()));
    Vec3 position;
    Quat rotation;
    OffsetOf(collider, collider->attached_, position, rotation);
    world_->SetColliderPose(collider->id_, position, rotation);
}

void PhysicsSystem::AddJoint(ConfigurableJoint* joint) {
    Install();
    // The joint is only queued here. BuildJoint makes the world joint at the next sync, when
    // bodies enabled after the joint can be found too.
    joint->dirty_ = true;
    joints_.push_back(joint);
}

void PhysicsSystem::RemoveJoint(ConfigurableJoint* joint) {
    std::erase(joints_, joint);
    // The handle is none if the joint was holding nothing, and the call is made all the same.
    world_->RemoveJoint(joint->joint_);
    joint->joint_ = {};
}

void PhysicsSystem::BuildJoint(ConfigurableJoint* joint) {
    const Rigidbody* own = joint->gameObject()->GetComponent<Rigidbody>();
    const BodyId body = own ? own->body_ : BodyId{};
    BodyId connected;
    bool holds = !body.IsNone();
    // If no connected body was ever set, `connected` stays none and the joint ties to the world.
    // If one was set but is gone or not enabled, the joint must hold nothing rather than fall back
    // to the world.
    if (joint->hasConnected_) {
        const Rigidbody* other = joint->connected_.get();
        if (!other || other->body_.IsNone())
            holds = false;
        else
            connected = other->body_;
    }
    if (!holds) {
        world_->RemoveJoint(joint->joint_);
        joint->joint_ = {};
        return;
    }
    const bool alive = world_->IsAlive(joint->joint_);
    // This runs for every joint at each sync, so an unchanged one stops here. The handles are
    // compared besides the dirty flag because a body that was disabled and enabled again registers
    // anew without marking its joints dirty.
    if (alive && !joint->dirty_ && joint->builtBody_ == body && joint->builtConnected_ == connected) return;
    JointSettings s;
    s.body = body;
    s.connectedBody = connected;
    s.anchor = joint->anchor_;
    s.connectedAnchor = joint->connectedAnchor_;
    for (int i = 0; i < 3; ++i) {
        s.linear[static_cast<std::size_t>(i)] = joint->linear_[i];
        s.angular[static_cast<std::size_t>(i)] = joint->angular_[i];
    }
    // A live joint is updated in place and keeps its handle; otherwise a new one is made.
    if (alive)
        world_->SetJoint(joint->joint_, s);
    else
        joint->joint_ = world_->AddJoint(s);
    joint->builtBody_ = body;
    joint->builtConnected_ = connected;
    joint->dirty_ = false;
}

// ================================================================ the step

void PhysicsSystem::SyncTransforms() {
    // Every joint is checked at each sync, since bodies that come or go do not tell their joints.
    for (ConfigurableJoint* j : joints_) BuildJoint(j);
    for (Rigidbody* b : bodies_) {
        const Transform* t = b->transform();
        const std::uint32_t version = t->poseVersion();
        // WriteBack stores the version after its own writes, so an equal version means that
        // nothing else has moved the transform. Without this test each step's result would be fed
        // back to the world as a new pose.
        if (version == b->syncedPose_) continue;
        b->syncedPose_ = version;
        world_->SetBodyPose(b->body_, t->position(), t->rotation());
    }
    for (Collider* c : colliders_) {
        // The layer is compared at each sync because it is a property of the object, and changing
        // it does not pass through the collider.
        const int layer = c->gameObject()->layer();
        if (layer != c->layer_) {
            c->layer_ = layer;
            world_->SetColliderLayer(c->id_, layer);
        }
        const std::uint32_t version = c->transform()->poseVersion();
        if (version == c->syncedPose_) continue;
        // Stored before the skip below, so that a move made together with the body is not looked
        // at again next time.
        c->syncedPose_ = version;
        // A collider on its body's own object moves with the body.
        if (c->attached_ && c->attached_->gameObject() == c->gameObject()) continue;
        Vec3 position;
        Quat rotation;
        // For a collider on a child object this sends a new offset within the body; for a static
        // one it sends the world pose.
        OffsetOf(c, c->attached_, position, rotation);
        world_->SetColliderPose(c->id_, position, rotation);
    }
}

void PhysicsSystem::WriteBack() {
    writeOrder_.clear();
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody* b = bodies_[i];
        // Kinematic and sleeping bodies are left out, so their transforms and pose versions stay
        // as they are.
        if (b->kinematic_ || world_->IsSleeping(b->body_)) continue;
        int depth = 0;
        // Counts the ancestors: a root object has depth 0, its child 1.
        for (const Transform* t = b->transform()->parent(); t; t = t->parent()) ++depth;
        writeOrder_.push_back({depth, i, b});
    }
    // Parents first, so that a parent's write does not move a child already written.
    std::sort(writeOrder_.begin(), writeOrder_.end(), [](const Order& x, const Order& y) {
        // std::sort does not keep equal elements in order, so the registration index settles ties
        // and makes the order repeatable.
        return x.depth != y.depth ? x.depth < y.depth : x.index < y.index;
    });
    for (const Order& o : writeOrder_) {
        Transform* t = o.body->transform();
        t->SetPositionAndRotation(world_->BodyPosition(o.body->body_), world_->BodyRotation(o.body->body_));
        // Marks the pose as known to the world, so the next sync does not take this write for a
        // move by game code.
        o.body->syncedPose_ = t->poseVersion();
    }
    // Writing a body's transform also moves the colliders on objects below it. Taking over their
    // new versions keeps the next sync from sending offsets that have not changed.
    for (const Order& o : writeOrder_)
        for (Collider* c : o.body->colliders_) c->syncedPose_ = c->transform()->poseVersion();
}

void PhysicsSystem::OnFixedStepBegin(float /*dt*/) {
    SyncTransforms();
}

void PhysicsSystem::OnSceneLoaded(Scene&) {
    ReservePhysicsMemory(kReservedBytesPerClass);
}

void PhysicsSystem::OnFixedStep(float dt) {
    // Catches transforms moved since the sync in OnFixedStepBegin; unchanged ones cost only a
    // version comparison.
    SyncTransforms();
    world_->Step(dt);
    WriteBack();
    world_->DispatchEvents();
}

// ================================================================ delivery

bool PhysicsSystem::PairLive(ColliderId a, ColliderId b) const {
    // A receiver can end the pair by disabling either collider, so Deliver asks this before each
    // enter or stay call.
    return world_->IsColliderEnabled(a) && world_->IsColliderEnabled(b);
}

void PhysicsSystem::OnContact(PairPhase phase, const ContactPair& pair) {
    Collider* a = ColliderFrom(pair.userA);
    Collider* b = ColliderFrom(pair.userB);
    // Without a component on both sides there is nobody to name as the other, so neither side gets
    // a call.
    if (!a || !b) return;
    Contact forA;
    forA.other = b;
    forA.otherObject = b->gameObject();
    forA.otherRigidbody = b->attached_;
    forA.thisCollider = a;
    forA.point = pair.point;
    forA.normal = pair.normal;
    forA.relativeVelocity = pair.relativeVelocity;
    forA.impulse = pair.impulse;
    forA.impulseMagnitude = pair.impulseMagnitude;
    forA.contactCount = pair.pointCount;
    // The second side sees the same point, impulse magnitude and count, but the vectors are
    // reversed: a normal of (0, 1, 0) for a is (0, -1, 0) for b.
    Contact forB = forA;
    forB.other = a;
    forB.otherObject = a->gameObject();
    forB.otherRigidbody = a->attached_;
    forB.thisCollider = b;
    forB.normal = -pair.normal;
    forB.relativeVelocity = -pair.relativeVelocity;
    forB.impulse = -pair.impulse;
    // The user values identify the pair among running enters, while the handles serve to test
    // whether it is still live. Side 0 is a and side 1 is b, matching the order of the arguments.
    Deliver(phase, pair.userA, pair.userB, pair.a, pair.b, *a, *b, [&](Component* c, int side) {
        const Contact& contact = side == 0 ? forA : forB;
        switch (phase) {
            case PairPhase::Enter:
                c->OnContactEnter(contact);
                break;
            case PairPhase::Stay:
                c->OnContactStay(contact);
                break;
            case PairPhase::Exit:
                c->OnContactExit(contact);
                break;
        }
    });
}

void PhysicsSystem::OnTrigger(PairPhase phase, const TriggerPair& pair) {
    Collider* trigger = ColliderFrom(pair.userTrigger);
    Collider* other = ColliderFrom(pair.userOther);
    if (!trigger || !other) return;
    Deliver(phase, pair.userTrigger, pair.userOther, pair.trigger, pair.other, *trigger, *other,
            [&](Component* c, int side) {
                // Each side is handed the opposite collider, so objects on the trigger's side and
                // on the other's both get the call.
                Collider& counterpart = side == 0 ? *other : *trigger;
                switch (phase) {
                    case PairPhase::Enter:
                        c->OnTriggerEnter(counterpart);
                        break;
                    case PairPhase::Stay:
                        c->OnTriggerStay(counterpart);
                        break;
                    case PairPhase::Exit:
                        c->OnTriggerExit(counterpart);
                        break;
                }
            });
}

// The receivers are the collider's object and, when different, its body's
// object, first for one side, then for the other. Components are looked up by
// index at each call: a call may add components, switch them off or end the
// pair (after which an enter or stay stops). An exit caused during the pair's
// own enter reaches only the receivers that had the enter.
template <class Call>
void PhysicsSystem::Deliver(PairPhase phase, std::uint64_t userA, std::uint64_t userB, ColliderId a,
                            ColliderId b, const Collider& sideA, const Collider& sideB, Call call) {
    struct Target {
        GameObject* object;
        int side;
    };
    // Four is the most there can be: two sides, each with the collider's object and its body's
    // object.
    Target targets[4];
    int count = 0;
    const Collider* sides[2] = {&sideA, &sideB};
    for (int side = 0; side < 2; ++side) {
        GameObject* own = sides[side]->gameObject();
        targets[count++] = {own, side};
        const Rigidbody* body = sides[side]->attachedRigidbody();
        // A body on the collider's own object adds no second target, so its components are not
        // called twice for one side.
        if (body && body->gameObject() != own) targets[count++] = {body->gameObject(), side};
    }
    // Unless an exit narrows them below, the limits let the call reach every component of every
    // target.
    int lastTarget = count - 1;
    int lastComponent = std::numeric_limits<int>::max();
    // An index rather than a pointer, because an enter nested inside a call may grow entering_ and
    // move its elements.
    std::size_t progress = entering_.size();
    if (phase == PairPhase::Enter) {
        // Component -1 means that nobody has had the enter yet, so an exit arriving at this point
        // would reach no one.
        entering_.push_back({userA, userB, 0, -1});
    } else if (phase == PairPhase::Exit) {
        // Searched from the back to find the innermost running enter of this pair; A and B must be
        // in the same order as in that enter.
        for (std::size_t i = entering_.size(); i-- > 0;) {
            if (entering_[i].userA != userA || entering_[i].userB != userB) continue;
            // If the enter had got to component 2 of target 0 when the pair ended, the exit goes
            // to components 0 to 2 of target 0 and stops there.
            lastTarget = entering_[i].target;
            lastComponent = entering_[i].component;
            break;
        }
    }
    for (int t = 0; t <= lastTarget; ++t) {
        GameObject* o = targets[t].object;
        for (int i = 0; i < o->componentCount(); ++i) {
            if (t == lastTarget && i > lastComponent) break;
            // Exits skip this test because their pair has already ended. Setting t to the last
            // target makes the outer loop finish as well after the break.
            if (phase != PairPhase::Exit && !PairLive(a, b)) {
                t = lastTarget;
                break;
            }
            // Ends the calls for this object only; the remaining targets still get theirs.
            if (o->isDestroying()) break;
            Component* c = o->GetComponentAt(i);
            if (!c || !c->isActiveAndEnabled() || c->isDestroying()) continue;
            // Noted before the call, so that a component which ends the pair from its own enter
            // also gets the exit.
            if (phase == PairPhase::Enter) entering_[progress] = {userA, userB, t, i};
            call(c, targets[t].side);
        }
    }
    // Nested enters have removed their own entries by now, so the last entry is the one pushed
    // above.
    if (phase == PairPhase::Enter) entering_.pop_back();
}

}  // namespace dt
