#pragma once
// Bullet's own objects behind a PhysicsWorld, for platform packages that build
// on Bullet directly (a ray-cast vehicle, say). Game code uses PhysicsWorld and
// the components instead.
//
// Limits: a body's Bullet transform is its centre-of-mass frame, the body's
// pose times its mass frame (whose origin is PhysicsWorld::CenterOfMass and
// whose axes are the principal axes of inertia). The user pointers and indices
// of Bullet's collision objects and shapes belong to PhysicsWorld. Do not add
// or remove collision objects behind its back; constraints and actions may be added.
#include <btBulletDynamicsCommon.h>

#include "platform/physics/PhysicsWorld.h"

namespace dt {

btDiscreteDynamicsWorld& NativeWorld(PhysicsWorld& world);
// Null for a stale handle.
btRigidBody* NativeBody(PhysicsWorld& world, BodyId body);
// The surface friction of the collider behind a hit Bullet object (the child
// shape `childIndex` of a body's compound, -1 when unknown); 1 when none is found.
float NativeSurfaceFriction(PhysicsWorld& world, const btCollisionObject* object, int childIndex = -1);

}  // namespace dt
