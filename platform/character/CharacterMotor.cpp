#include "platform/character/CharacterMotor.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Native.h"

namespace dt {

namespace {

constexpr int kSlideIterations = 4;
constexpr float kTinyMove = 1e-5f;
// Cosine below which a hit counts as head-on enough to stop the move.
constexpr float kAwayTolerance = 1e-3f;
// How far past an edge contact the surface under it is probed, metres.
constexpr float kEdgeProbe = 0.02f;

btVector3 ToBt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

Vec3 FromBt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}

bool IsFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The nearest solid hit in the way; trigger volumes do not stop a walker, and
// neither does a surface the capsule touches but moves away from or along
// (lifting off the floor, sliding past a wall).
struct SolidSweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SolidSweepCallback(const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), direction((to - from).normalized()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object && !object->hasContactResponse()) return false;
        return ClosestConvexResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const btVector3 normal =
            normalInWorldSpace
                ? result.m_hitNormalLocal
                : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.dot(direction) > -kAwayTolerance) return btScalar(1.0);
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    btVector3 direction;
};

}  // namespace

struct CharacterMotor::Shape {
    btCapsuleShape capsule;
    float halfHeight;
    Shape(float radius, float height)
        : capsule(radius, std::max(0.0f, height - 2.0f * radius)),
          halfHeight(std::max(height, 2.0f * radius) * 0.5f) {}
};

CharacterMotor::CharacterMotor(PhysicsWorld& world, const CharacterSettings& settings, const Vec3& position)
    : world_(world), settings_(settings), position_(position) {
    settings_.radius = std::max(settings_.radius, 0.01f);
    settings_.height = std::max(settings_.height, 2.0f * settings_.radius);
    settings_.stepHeight = std::clamp(settings_.stepHeight, 0.0f, settings_.height * 0.5f);
    settings_.slopeLimit = std::clamp(settings_.slopeLimit, 0.0f, 89.0f);
    settings_.skin = std::clamp(settings_.skin, 0.001f, settings_.radius * 0.5f);
    shape_ = std::make_unique<Shape>(settings_.radius, settings_.height);
    if (!IsFinite(position_)) position_ = Vec3(0.0f);
}

CharacterMotor::~CharacterMotor() = default;

void CharacterMotor::Teleport(const Vec3& feet) {
    if (!IsFinite(feet)) return;
    position_ = feet;
    fallSpeed_ = 0.0f;
    velocity_ = Vec3(0.0f);
    grounded_ = false;
}

float CharacterMotor::Sweep(const Vec3& from, const Vec3& move, Vec3* normal, Vec3* point) const {
    if (glm::dot(move, move) < kTinyMove * kTinyMove) return 1.0f;
    const Vec3 centre = from + Vec3(0.0f, shape_->halfHeight, 0.0f);
    btTransform start, end;
    start.setIdentity();
    end.setIdentity();
    start.setOrigin(ToBt(centre));
    end.setOrigin(ToBt(centre + move));
    SolidSweepCallback callback(start.getOrigin(), end.getOrigin());
    NativeWorld(world_).convexSweepTest(&shape_->capsule, start, end, callback);
    if (!callback.hasHit()) return 1.0f;
    if (normal) *normal = FromBt(callback.m_hitNormalWorld);
    if (point) *point = FromBt(callback.m_hitPointWorld);
    // Stop short by the skin so the next sweep does not start touching.
    const float length = glm::length(move);
    return std::max(0.0f, callback.m_closestHitFraction - settings_.skin / length);
}

void CharacterMotor::SlideHorizontally(Vec3 move) {
    const float wallLimit = std::cos(glm::radians(settings_.slopeLimit));
    for (int i = 0; i < kSlideIterations && glm::dot(move, move) > kTinyMove * kTinyMove; ++i) {
        Vec3 normal(0.0f);
        const float free = Sweep(position_, move, &normal);
        position_ += move * free;
        if (free >= 1.0f) return;
        move *= 1.0f - free;
        // Walkable ground is handled by the step and the settle; what blocks
        // the way here is a wall, so slide along its horizontal face.
        if (normal.y < wallLimit) normal.y = 0.0f;
        const float n = glm::length(normal);
        if (n < kTinyMove) return;
        normal /= n;
        move -= normal * glm::dot(move, normal);
        move.y = std::max(move.y, 0.0f);
    }
}

void CharacterMotor::SurfaceUnder(const Vec3& point, Vec3* normal) {
    Vec3 away(point.x - position_.x, 0.0f, point.z - position_.z);
    const float length = glm::length(away);
    if (length < kTinyMove) return;
    away *= kEdgeProbe / length;
    RayHit hit;
    const Vec3 origin = point + away + Vec3(0.0f, kEdgeProbe, 0.0f);
    if (world_.Raycast(origin, Vec3(0.0f, -1.0f, 0.0f), 2.0f * kEdgeProbe, kAllLayers, &hit))
        *normal = hit.normal;
}

void CharacterMotor::Step(const Vec3& desiredVelocity, float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    const Vec3 start = position_;
    Vec3 horizontal(desiredVelocity.x, 0.0f, desiredVelocity.z);
    if (!IsFinite(horizontal)) horizontal = Vec3(0.0f);

    const float gravity = std::max(0.0f, -world_.gravity().y);
    if (!grounded_) fallSpeed_ += gravity * dt;
    const float fall = grounded_ ? 0.0f : fallSpeed_ * dt;

    // Lift by the step height (less under a ceiling) only from the ground, so
    // a walker in the air cannot catch ledges.
    float lifted = 0.0f;
    if (grounded_ && settings_.stepHeight > 0.0f) {
        const Vec3 up(0.0f, settings_.stepHeight, 0.0f);
        lifted = settings_.stepHeight * Sweep(position_, up, nullptr);
        position_.y += lifted;
    }

    SlideHorizontally(horizontal * dt);

    // Settle: undo the lift, follow the ground down by one more step height
    // while walking, and fall.
    const float snap = grounded_ ? settings_.stepHeight : 0.0f;
    const float down = lifted + snap + fall + settings_.skin;
    Vec3 normal(0.0f, 1.0f, 0.0f);
    Vec3 point(0.0f);
    const float free = Sweep(position_, Vec3(0.0f, -down, 0.0f), &normal, &point);
    const float wallLimit = std::cos(glm::radians(settings_.slopeLimit));
    // The rounded bottom resting on an edge (a kerb's) reports a tilted
    // normal; what counts is the surface under that edge.
    if (free < 1.0f && normal.y < wallLimit) SurfaceUnder(point, &normal);
    if (free < 1.0f && normal.y >= wallLimit) {
        position_.y -= down * free;
        grounded_ = true;
        fallSpeed_ = 0.0f;
        groundNormal_ = normal;
    } else if (free < 1.0f) {
        // Too steep to stand on: go down to it, then the rest of the way along it.
        position_.y -= down * free;
        const Vec3 rest(0.0f, -down * (1.0f - free), 0.0f);
        const Vec3 along = rest - normal * glm::dot(rest, normal);
        position_ += along * Sweep(position_, along, nullptr);
        grounded_ = false;
        groundNormal_ = Vec3(0.0f, 1.0f, 0.0f);
    } else {
        // Nothing below within reach: drop what the fall covers this step.
        position_.y -= lifted + fall;
        grounded_ = false;
        groundNormal_ = Vec3(0.0f, 1.0f, 0.0f);
    }
    velocity_ = (position_ - start) / dt;
}

}  // namespace dt
