/*
 * Drives a scripted car along the directed graph of road points, holding its place as indices into
 * the layout's list. Start picks the first target and drops any old plan, and PlanTo may then lay
 * a shortest way from that target. From there on, Advance moves the target forward as the car
 * comes near it, while Drive turns the current target into steer, gas and brake without changing
 * the route. Distances and angles are measured in the horizontal plane, so a difference in height
 * counts for nothing.
 */
#include "scenes/RoadRoute.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <utility>

namespace drivetown {

namespace {

float Flat(const dt::Vec3& v, const dt::Vec3& w) {
    return v.x * w.x + v.z * w.z;
}

float FlatLength(const dt::Vec3& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

}  // namespace

const CityRoadPoint& RoadRoute::Point(int index) const {
    return layout_->roadPoints[static_cast<std::size_t>(index)];
}

// Only the current point can have a decided successor. A dead end returns its own index, which
// gives Drive a way out of zero length and so no bend to slow down for.
int RoadRoute::Next(int index) const {
    if (index == current_ && chosenNext_ >= 0) return chosenNext_;
    const CityRoadPoint& point = Point(index);
    return point.next.empty() ? index : point.next.front();
}

bool RoadRoute::Start(const dt::Vec3& position, const dt::Vec3& forward) {
    current_ = -1;
    chosenNext_ = -1;
    passed_ = 0;
    planned_ = arrived_ = false;
    plan_.clear();
    if (!layout_ || layout_->roadPoints.empty()) return false;
    float bestAhead = std::numeric_limits<float>::max();
    float bestAny = std::numeric_limits<float>::max();
    int ahead = -1;
    int any = -1;
    for (std::size_t i = 0; i < layout_->roadPoints.size(); ++i) {
        const dt::Vec3 d = layout_->roadPoints[i].position - position;
        const float distance = FlatLength(d);
        if (distance < bestAny) {
            bestAny = distance;
            any = static_cast<int>(i);
        }
        // Ahead and roughly along the lane's own direction.
        const CityRoadPoint& p = layout_->roadPoints[i];
        const dt::Vec3 laneDirection =
            p.next.empty()
                ? forward
                : layout_->roadPoints[static_cast<std::size_t>(p.next.front())].position - p.position;
        // A point already within kPassDistance would be passed at once, so it does not count as
        // ahead. The lane test drops points of an oncoming lane, whose direction has a negative
        // product with `forward`; a dead end has no direction of its own and passes the test.
        if (distance > kPassDistance && Flat(d, forward) > 0.0f && Flat(laneDirection, forward) > 0.0f &&
            distance < bestAhead) {
            bestAhead = distance;
            ahead = static_cast<int>(i);
        }
    }
    current_ = ahead >= 0 ? ahead : any;
    return true;
}

bool RoadRoute::PlanTo(const dt::Vec3& place) {
    planned_ = arrived_ = false;
    plan_.clear();
    if (!started()) return false;
    const std::size_t count = layout_->roadPoints.size();
    int goal = 0;
    for (std::size_t i = 1; i < count; ++i)
        if (FlatLength(layout_->roadPoints[i].position - place) <
            FlatLength(layout_->roadPoints[static_cast<std::size_t>(goal)].position - place))
            goal = static_cast<int>(i);
    // Dijkstra over the lanes; the graph is small (a few hundred points).
    std::vector<float> cost(count, std::numeric_limits<float>::max());
    std::vector<int> from(count, -1);
    using Entry = std::pair<float, int>;
    // std::greater turns the queue into a min-heap, so the cheapest open point comes out first.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[static_cast<std::size_t>(current_)] = 0.0f;
    open.push({0.0f, current_});
    while (!open.empty()) {
        const auto [c, at] = open.top();
        open.pop();
        // A cheaper way to a point pushes a second entry and leaves the old one in the queue. If a
        // point was reached at cost 30 and later at 20, the 30 entry is dropped here.
        if (c > cost[static_cast<std::size_t>(at)]) continue;
        // Entries come out in order of cost, so the goal's cost is final once it is popped.
        if (at == goal) break;
        for (const int next : Point(at).next) {
            if (next < 0 || static_cast<std::size_t>(next) >= count) continue;
            const float step = c + FlatLength(Point(next).position - Point(at).position);
            if (step < cost[static_cast<std::size_t>(next)]) {
                cost[static_cast<std::size_t>(next)] = step;
                from[static_cast<std::size_t>(next)] = at;
                open.push({step, next});
            }
        }
    }
    // `from` is still -1 for a point that was not reached. The current point has no predecessor
    // either, so it is exempt: a goal equal to it succeeds with an empty plan.
    if (goal != current_ && from[static_cast<std::size_t>(goal)] < 0) return false;
    for (int at = goal; at != current_; at = from[static_cast<std::size_t>(at)]) plan_.push_back(at);
    std::reverse(plan_.begin(), plan_.end());
    // Drive reads the bend through chosenNext_, so it has to follow the front of the plan here and
    // in Advance.
    chosenNext_ = plan_.empty() ? -1 : plan_.front();
    planned_ = true;
    arrived_ = false;
    destination_ = Point(goal).position;
    return true;
}

dt::Vec3 RoadRoute::destination() const {
    return planned_ ? destination_ : dt::Vec3(0.0f);
}

void RoadRoute::Advance(const dt::Vec3& position, dt::Random& random) {
    if (!started()) return;
    // Bounded so that a graph of points all within reach cannot loop forever.
    for (int guard = 0; guard < 64; ++guard) {
        const CityRoadPoint& point = Point(current_);
        if (planned_) {
            // After arrival current_ stays on the last point; without the arrived_ test that point
            // would be counted in passed_ again on later calls.
            if (arrived_ || FlatLength(point.position - position) > kPassDistance) return;
            ++passed_;
            if (plan_.empty()) {
                arrived_ = true;
                return;
            }
            current_ = plan_.front();
            plan_.erase(plan_.begin());
            chosenNext_ = plan_.empty() ? -1 : plan_.front();
            continue;
        }
        // The successor is drawn while the car is still approaching, so Drive can slow for the
        // bend in time. It is then kept until the point is passed, not drawn anew on each call.
        if (chosenNext_ < 0 && !point.next.empty())
            chosenNext_ =
                point.next[static_cast<std::size_t>(random.Int(0, static_cast<int>(point.next.size())))];
        if (FlatLength(point.position - position) > kPassDistance || chosenNext_ < 0) return;
        current_ = chosenNext_;
        chosenNext_ = -1;
        ++passed_;
    }
}

dt::VehicleInput RoadRoute::Drive(const dt::Vec3& position, const dt::Vec3& forward, const dt::Vec3& right,
                                  float speedKmh, float maxSteerDegrees) const {
    dt::VehicleInput input;
    if (!started()) return Stop(speedKmh);
    const dt::Vec3 aim = Point(current_).position;
    const dt::Vec3 toAim = aim - position;
    const float angle = std::atan2(Flat(toAim, right), Flat(toAim, forward));
    // Steering is the angle to the target as a share of full lock: with a lock of 30 degrees, a
    // target 15 degrees to the right gives 0.5. The floor of one degree prevents a division by
    // zero.
    const float lock = std::max(1.0f, maxSteerDegrees) * 3.14159265f / 180.0f;
    input.steer = std::clamp(angle / lock, -1.0f, 1.0f);

    // Slow down for a turn ahead: the bend between this point's way in and its way out.
    const int next = Next(current_);
    const dt::Vec3 out = Point(next).position - aim;
    float bend = 0.0f;
    // Vectors of a centimetre or less have no usable direction. The clamp stops rounding from
    // pushing the cosine past 1, where acos would return NaN.
    if (FlatLength(out) > 0.01f && FlatLength(toAim) > 0.01f)
        bend = std::acos(std::clamp(Flat(out, toAim) / (FlatLength(out) * FlatLength(toAim)), -1.0f, 1.0f));
    const float sharpness = std::max(std::abs(angle), bend);
    // The limit is 0.5 radians, about 29 degrees, for either the steering angle or the bend.
    const float goal = sharpness > 0.5f ? kTurnKmh : kCruiseKmh;
    const float error = goal - speedKmh;
    // At 30 km/h with a goal of 40 the gas is full; at 39 the result of 0.1 is raised to 0.2. With
    // a goal of 18, a speed of 24 brakes at 0.4. Up to 4 km/h above the goal the car coasts, which
    // avoids switching between gas and brake around it.
    if (error > 0.0f) {
        input.gas = std::clamp(error / 10.0f, 0.2f, 1.0f);
    } else if (error < -4.0f) {
        input.brake = std::clamp(-error / 15.0f, 0.0f, 1.0f);
    }
    return input;
}

dt::VehicleInput RoadRoute::Stop(float speedKmh) {
    dt::VehicleInput input;
    input.brake = speedKmh > 1.0f ? 1.0f : 0.0f;
    input.handbrake = 1.0f;
    return input;
}

}  // namespace drivetown
