#pragma once
// NavMeshAgent: a walker of the navigation mesh. The crowd update moves its
// object (position, and its heading towards its velocity at `angularSpeed`).
//
// An agent joins the mesh when a polygon of its areas lies within reach of
// its object (two radii or 1 m across, whichever is more, and its height up
// or down); its object is then set onto the mesh. One placed elsewhere stays
// where it is, off the mesh, and asks again each update until it is moved
// within reach. Moving its object by code puts it where
// the object now is (its path kept). A destination is kept while the agent
// is off the mesh and walked to once it is on.
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/nav/NavBuild.h"

namespace dt {

class NavMeshAgent final : public Component {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);
    float height() const { return height_; }
    void SetHeight(float height);
    float speed() const { return speed_; }
    // Negative is taken as 0.
    void SetSpeed(float speed);
    float acceleration() const { return acceleration_; }
    void SetAcceleration(float acceleration);
    // Degrees per second the heading turns towards the velocity.
    float angularSpeed() const { return angularSpeed_; }
    void SetAngularSpeed(float degreesPerSecond);
    // Stops this far from the destination.
    float stoppingDistance() const { return stoppingDistance_; }
    void SetStoppingDistance(float distance);
    // 0 (most important) to 99: an agent of a higher number steers out of the
    // way of the others more (its separation weight grows with it).
    int avoidancePriority() const { return priority_; }
    void SetAvoidancePriority(int priority);
    // The areas it may walk (NavAreaBit), links included; a change plans its path again.
    std::uint16_t areaMask() const { return areaMask_; }
    void SetAreaMask(std::uint16_t mask);
    bool updateRotation = true;

    // Plans a path to the point of the mesh nearest `destination`. False when
    // there is no such point (the request is kept while off the mesh).
    bool SetDestination(const Vec3& destination);
    const Vec3& destination() const { return destination_; }
    void ResetPath();
    // A stopped agent slows to a stand and keeps its destination.
    bool isStopped() const { return stopped_; }
    void SetStopped(bool stopped);

    // Along the path's corners; exact once the path's end is among the next
    // corners the crowd looks ahead, otherwise a lower bound (the last
    // corner's straight line to the end). Infinity without a path.
    float remainingDistance() const;
    Vec3 desiredVelocity() const;
    Vec3 velocity() const;
    bool hasPath() const;
    bool pathPending() const;
    // The mesh, the area costs or the agent's area mask changed since the path
    // was planned, and the new plan is on its way (a short path's usually
    // comes in the same crowd update).
    bool isPathStale() const;
    // The path ends short of the destination (it cannot be reached).
    bool isPathPartial() const;
    bool isOnNavMesh() const { return crowdIndex_ >= 0; }
    bool isOnOffMeshLink() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Navigation;
    void ParametersChanged();

    float radius_ = 0.4f;
    float height_ = 1.8f;
    float speed_ = 3.5f;
    float acceleration_ = 8.0f;
    float angularSpeed_ = 360.0f;
    float stoppingDistance_ = 0.0f;
    int priority_ = 50;
    std::uint16_t areaMask_ = kNavAllAreas;

    Vec3 destination_{0.0f};
    Vec3 target_{0.0f};       // the mesh point planned to
    bool wantsPath_ = false;  // a destination is set
    bool stopped_ = false;
    bool arrived_ = false;
    bool stale_ = false;
    int crowdIndex_ = -1;
    Vec3 lastWritten_{0.0f};  // where the crowd update left the object
    bool warnedFull_ = false;
};

}  // namespace dt
