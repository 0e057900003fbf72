#pragma once
// CharacterMotor: a walking capsule moved by sweeps through a PhysicsWorld.
// Each Step takes a desired horizontal velocity, adds gravity while airborne,
// lifts by the step height, sweeps along the move sliding off what it hits,
// then sweeps down to settle on the ground (so kerbs up to stepHeight are
// climbed and the capsule follows gentle slopes and falls off ledges).
//
// Limits: the capsule is a query shape, not a body in the world, so bodies are
// not pushed by it and it is not found by other queries; it only stops against
// non-trigger colliders. A start already inside geometry is not pushed out.
// Ground steeper than slopeLimit counts as a wall. Vertical axis is +Y.
#include <memory>

#include "platform/engine/Math.h"
#include "platform/physics/PhysicsWorld.h"

namespace dt {

struct CharacterSettings {
    float radius = 0.3f;
    float height = 1.8f;       // end to end with its caps
    float stepHeight = 0.3f;   // highest ledge climbed without jumping
    float slopeLimit = 45.0f;  // degrees; steeper ground is a wall
    float skin = 0.01f;        // gap kept to surfaces so sweeps never start inside them
};

class CharacterMotor {
public:
    // `position` is the capsule's bottom (the feet). The world must outlive the motor.
    CharacterMotor(PhysicsWorld& world, const CharacterSettings& settings, const Vec3& position);
    ~CharacterMotor();
    CharacterMotor(const CharacterMotor&) = delete;
    CharacterMotor& operator=(const CharacterMotor&) = delete;

    // One step of `dt` seconds (ignored unless more than 0). The vertical part
    // of `desiredVelocity` is ignored: gravity owns it. Non-finite input counts as zero.
    void Step(const Vec3& desiredVelocity, float dt);

    Vec3 position() const { return position_; }  // the feet
    void Teleport(const Vec3& feet);             // also stops the fall
    Vec3 velocity() const { return velocity_; }  // actual, of the last step
    bool grounded() const { return grounded_; }
    Vec3 groundNormal() const { return groundNormal_; }
    const CharacterSettings& settings() const { return settings_; }

private:
    struct Shape;
    // Sweeps the capsule from the feet at `from` by `move`; returns the share
    // of the move that is free, and the hit normal and point when it is less than 1.
    float Sweep(const Vec3& from, const Vec3& move, Vec3* normal, Vec3* point = nullptr) const;
    // Replaces `normal` with that of the surface just beyond a contact point
    // on the rounded bottom, when a downward probe there finds one.
    void SurfaceUnder(const Vec3& point, Vec3* normal);
    void SlideHorizontally(Vec3 move);

    PhysicsWorld& world_;
    CharacterSettings settings_;
    std::unique_ptr<Shape> shape_;
    Vec3 position_;
    Vec3 velocity_{0.0f};
    float fallSpeed_ = 0.0f;  // downward, metres per second
    bool grounded_ = false;
    Vec3 groundNormal_{0.0f, 1.0f, 0.0f};
};

}  // namespace dt
