/*
 * Setters that bound a setting before storing it. Most then call ParametersChanged, after the
 * store so that it sees the new value, and also when the value was refused.
 */
#include "platform/nav/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

namespace dt {

namespace {

// A value from code that is not a number keeps the old one.
float Sane(float value, float old, float min, float max) {
    // Infinity keeps the old value too, rather than going to the limit. Finite values are clamped:
    // SetRadius(0) stores 0.05.
    return std::isfinite(value) ? std::clamp(value, min, max) : old;
}

}  // namespace

void NavMeshAgent::SetRadius(float radius) {
    radius_ = Sane(radius, radius_, 0.05f, 50.0f);
    ParametersChanged();
}

void NavMeshAgent::SetHeight(float height) {
    height_ = Sane(height, height_, 0.1f, 100.0f);
    ParametersChanged();
}

void NavMeshAgent::SetSpeed(float speed) {
    speed_ = Sane(speed, speed_, 0.0f, 1000.0f);
    ParametersChanged();
}

void NavMeshAgent::SetAcceleration(float acceleration) {
    acceleration_ = Sane(acceleration, acceleration_, 0.0f, 10000.0f);
    ParametersChanged();
}

void NavMeshAgent::SetAngularSpeed(float degreesPerSecond) {
    // Stored without a ParametersChanged call, like the stopping distance.
    angularSpeed_ = Sane(degreesPerSecond, angularSpeed_, 0.0f, 100000.0f);
}

void NavMeshAgent::SetStoppingDistance(float distance) {
    stoppingDistance_ = Sane(distance, stoppingDistance_, 0.0f, 10000.0f);
}

void NavMeshAgent::SetAvoidancePriority(int priority) {
    priority_ = std::clamp(priority, 0, 99);
    ParametersChanged();
}

void NavMeshAgent::SetAreaMask(std::uint16_t mask) {
    // Taken as given, without clamping, so 0 is stored too.
    areaMask_ = mask;
    ParametersChanged();
}

}  // namespace dt
