#pragma once
// A bare physics world with a flat floor at y = 0, and boxes to walk into.
#include <gtest/gtest.h>

#include "platform/character/CharacterMotor.h"
#include "platform/physics/PhysicsWorld.h"

namespace dt::test {

class CharacterWorld : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    CharacterWorld() { AddBox(Vec3(0.0f, -0.5f, 0.0f), Vec3(50.0f, 0.5f, 50.0f)); }

    ColliderId AddBox(const Vec3& centre, const Vec3& halfExtents, const Quat& rotation = IdentityQuat(),
                      bool trigger = false) {
        ColliderSettings c;
        c.shape.kind = ShapeKind::Box;
        c.shape.halfExtents = halfExtents;
        c.position = centre;
        c.rotation = rotation;
        c.trigger = trigger;
        return world.AddCollider(c);
    }

    // Steps the motor at a fixed velocity for `seconds`.
    void Walk(CharacterMotor& motor, const Vec3& velocity, float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5f); i < n; ++i) motor.Step(velocity, kStep);
    }

    PhysicsWorld world;
};

}  // namespace dt::test
