#include "content/city/CityCircuits.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"

namespace drivetown {

namespace {
// Named apart from the generator's helpers: the library builds as one unit.
namespace circuits {

constexpr float kLineBeforeJunction = 6.0f;  // metres from the start line to the end of its street
constexpr float kSlotBehindLine = 3.0f;      // the pole car's centre behind the line
constexpr float kSlotSpacing = 3.25f;        // along the street between staggered slots
constexpr float kLotClearance = 2.0f;        // metres kept from every other lot

struct GridPoint {
    int i;
    int j;
};

struct Leg {
    int from;  // junction indices
    int to;
    int street;
    dt::Vec3 direction;
    std::vector<dt::Vec3> lane;  // its road points, from -> to
};

dt::Vec3 RightHand(const dt::Vec3& forward) {
    return dt::Vec3(forward.z, 0.0f, -forward.x);
}

// The box spanned by two corners in X and Z, from y0 to y1.
CityBox Span(const dt::Vec3& a, const dt::Vec3& b, float y0, float y1) {
    return CityBox{dt::Vec3(std::min(a.x, b.x), y0, std::min(a.z, b.z)),
                   dt::Vec3(std::max(a.x, b.x), y1, std::max(a.z, b.z))};
}

int StreetLinking(const CityLayout& city, int a, int b) {
    for (std::size_t s = 0; s < city.streets.size(); ++s) {
        const CityStreet& street = city.streets[s];
        if ((street.from == a && street.to == b) || (street.from == b && street.to == a))
            return static_cast<int>(s);
    }
    return -1;
}

// The road points of the lane of `street` driven away from junction `from`:
// a street's first lane (its first half of points) runs from -> to.
std::vector<dt::Vec3> LaneFrom(const CityLayout& city, int street, int from) {
    std::vector<dt::Vec3> points;
    for (const CityRoadPoint& point : city.roadPoints)
        if (point.street == street) points.push_back(point.position);
    const std::size_t half = points.size() / 2;
    if (city.streets[static_cast<std::size_t>(street)].from == from)
        points.resize(half);
    else
        points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(half));
    return points;
}

// The lot's footprint in X and Z, grown by `margin` (a bound of its turned box).
CityBox Footprint(const CityLot& lot, float margin) {
    const dt::Vec3 r = lot.Right() * (lot.size.x * 0.5f);
    const dt::Vec3 f = lot.Forward() * (lot.size.z * 0.5f);
    const float ex = std::fabs(r.x) + std::fabs(f.x) + margin;
    const float ez = std::fabs(r.z) + std::fabs(f.z) + margin;
    return CityBox{dt::Vec3(lot.center.x - ex, 0.0f, lot.center.z - ez),
                   dt::Vec3(lot.center.x + ex, 0.0f, lot.center.z + ez)};
}

bool ClearOfLots(const CityLayout& city, const CityLot& lot) {
    const CityBox mine = Footprint(lot, kLotClearance);
    for (const CityLot& other : city.lots)
        if (mine.OverlapsXZ(Footprint(other, 0.0f))) return false;
    return true;
}

float Along(const CityLayout& city, const Leg& leg, const dt::Vec3& p) {
    const dt::Vec3 a = city.junctions[static_cast<std::size_t>(leg.from)].center;
    return glm::dot(p - a, leg.direction) - city.settings.streetWidth * 0.5f;
}

// The start lot of a circuit whose grid lies on `leg`, its line `line` metres into the street.
CityLot StartLot(const CityLayout& city, const std::string& name, const Leg& leg, float line) {
    const float hw = city.settings.streetWidth * 0.5f;
    const float back = line - kSlotBehindLine - kSlotSpacing * (CityCircuits::kGridSlots - 1) - 3.0f;
    const dt::Vec3 a = city.junctions[static_cast<std::size_t>(leg.from)].center;
    CityLot lot;
    lot.name = std::string(CityLayout::kRaceLotPrefix) + name;
    lot.center = a + leg.direction * (hw + (back + line) * 0.5f);
    lot.center.y = 0.0f;
    lot.size = dt::Vec3(city.settings.streetWidth, 4.0f, line - back);
    lot.yawDegrees = glm::degrees(std::atan2(leg.direction.x, leg.direction.z));
    lot.street = leg.street;
    lot.side = city.streets[static_cast<std::size_t>(leg.street)].from == leg.from ? 1 : -1;
    return lot;
}

// Every junction passed going round `corners` (each pair on one grid line).
std::vector<GridPoint> Walk(const std::vector<GridPoint>& corners) {
    std::vector<GridPoint> loop;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        GridPoint at = corners[k];
        const GridPoint to = corners[(k + 1) % corners.size()];
        while (at.i != to.i || at.j != to.j) {
            loop.push_back(at);
            at.i += (to.i > at.i) - (to.i < at.i);
            at.j += (to.j > at.j) - (to.j < at.j);
        }
    }
    return loop;
}

void Build(CityLayout& city, std::string_view name, const std::vector<GridPoint>& corners, bool alongQuay) {
    const std::vector<GridPoint> loop = Walk(corners);
    const int n = city.settings.blocksPerSide;
    const float hw = city.settings.streetWidth * 0.5f;
    const float sidewalk = city.settings.sidewalkWidth;
    const float line = city.settings.blockSize - kLineBeforeJunction;

    std::vector<Leg> legs;
    for (std::size_t k = 0; k < loop.size(); ++k) {
        const GridPoint a = loop[k];
        const GridPoint b = loop[(k + 1) % loop.size()];
        Leg leg;
        leg.from = a.j * (n + 1) + a.i;
        leg.to = b.j * (n + 1) + b.i;
        leg.street = StreetLinking(city, leg.from, leg.to);
        if (leg.street < 0) {
            dt::Log::Error("City: circuit " + std::string(name) + " has no street between its junctions");
            return;
        }
        leg.direction = glm::normalize(city.junctions[static_cast<std::size_t>(leg.to)].center -
                                       city.junctions[static_cast<std::size_t>(leg.from)].center);
        leg.lane = LaneFrom(city, leg.street, leg.from);
        legs.push_back(std::move(leg));
    }
    const std::size_t count = legs.size();
    auto next = [&](std::size_t k) -> const Leg& { return legs[(k + 1) % count]; };
    auto straightOn = [&](std::size_t k) { return glm::dot(legs[k].direction, next(k).direction) > 0.99f; };

    CityCircuit circuit;
    circuit.name = std::string(name);
    circuit.passDistance = CityCircuits::kPassDistance;

    // The start: the first leg running straight on into the next whose grid is clear of the lots.
    std::size_t start = count;
    CityLot lot;
    for (std::size_t k = 0; k < count && start == count; ++k) {
        if (!straightOn(k)) continue;
        CityLot candidate = StartLot(city, circuit.name, legs[k], line);
        if (!ClearOfLots(city, candidate)) continue;
        start = k;
        lot = candidate;
    }
    if (start == count) {
        for (std::size_t k = 0; k < count && start == count; ++k)
            if (straightOn(k)) start = k;
        if (start == count) {
            dt::Log::Error("City: circuit " + circuit.name + " has no straight to start on");
            return;
        }
        lot = StartLot(city, circuit.name, legs[start], line);
        dt::Log::Warning("City: the start of circuit " + circuit.name + " overlaps another lot");
    }
    circuit.lot = lot.name;
    const Leg& first = legs[start];

    // Waypoints: from the first past the line round to the last before it.
    for (const dt::Vec3& p : first.lane)
        if (Along(city, first, p) > line) circuit.waypoints.push_back(p);
    for (std::size_t k = 1; k < count; ++k) {
        const Leg& leg = legs[(start + k) % count];
        circuit.waypoints.insert(circuit.waypoints.end(), leg.lane.begin(), leg.lane.end());
    }
    for (const dt::Vec3& p : first.lane)
        if (Along(city, first, p) <= line) circuit.waypoints.push_back(p);

    // The grid: two staggered columns, the pole in the racing lane.
    const dt::Vec3 a = city.junctions[static_cast<std::size_t>(first.from)].center;
    const float yaw = glm::degrees(std::atan2(first.direction.x, first.direction.z));
    for (int slot = 0; slot < CityCircuits::kGridSlots; ++slot) {
        const float along = line - kSlotBehindLine - kSlotSpacing * static_cast<float>(slot);
        const float across = (slot % 2 == 0 ? 1.0f : -1.0f) * city.settings.streetWidth * 0.25f;
        CitySpawnPoint point;
        point.position = a + first.direction * (hw + along) + RightHand(first.direction) * across;
        point.position.y = 0.0f;
        point.yawDegrees = yaw;
        circuit.grid.push_back(point);
    }

    auto across = [&](const Leg& leg, const dt::Vec3& at, float depth, float width, float height) {
        const dt::Vec3 d = leg.direction * (depth * 0.5f);
        const dt::Vec3 w = RightHand(leg.direction) * width;
        return Span(at - d - w, at + d + w, 0.0f, height);
    };
    // Checkpoints: midway along the street after each corner, then the line.
    for (std::size_t k = 1; k <= count; ++k) {
        const Leg& leg = legs[(start + k) % count];
        const Leg& before = legs[(start + k + count - 1) % count];
        if (k < count && glm::dot(before.direction, leg.direction) > 0.99f) continue;
        const dt::Vec3 from = city.junctions[static_cast<std::size_t>(leg.from)].center;
        const dt::Vec3 to = city.junctions[static_cast<std::size_t>(leg.to)].center;
        const dt::Vec3 at = k < count ? (from + to) * 0.5f : from + leg.direction * (hw + line);
        circuit.checkpoints.push_back(
            across(leg, at, CityCircuits::kCheckpointDepth, hw, CityCircuits::kCheckpointHeight));
    }

    // Brake zones before the corners, in driving order from the start.
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = (start + k) % count;
        if (straightOn(at)) continue;
        const Leg& leg = legs[at];
        const dt::Vec3 j = city.junctions[static_cast<std::size_t>(leg.to)].center;
        const bool tight = glm::dot(next(at).direction, RightHand(leg.direction)) > 0.5f;
        CityBrakeZone zone;
        zone.area =
            Span(j - leg.direction * (hw + CityCircuits::kBrakeZoneLength) - RightHand(leg.direction) * hw,
                 j + leg.direction * hw + RightHand(leg.direction) * hw, 0.0f, 3.0f);
        zone.targetSpeed = tight ? CityCircuits::kTightCornerSpeed : CityCircuits::kWideCornerSpeed;
        circuit.brakeZones.push_back(zone);
    }

    // The ground it runs on, and barriers across every street leaving it.
    float minX = city.junctions[static_cast<std::size_t>(legs.front().from)].center.x;
    float maxX = minX;
    for (std::size_t k = 0; k < count; ++k) {
        const Leg& leg = legs[(start + k) % count];
        circuit.streets.push_back(leg.street);
        circuit.area.push_back(city.streets[static_cast<std::size_t>(leg.street)].area);
    }
    for (const Leg& leg : legs) {
        const dt::Vec3 j = city.junctions[static_cast<std::size_t>(leg.from)].center;
        minX = std::min(minX, j.x);
        maxX = std::max(maxX, j.x);
        circuit.area.push_back(Span(j - dt::Vec3(hw, 0.0f, hw), j + dt::Vec3(hw, 0.0f, hw), 0.0f, 0.0f));
        for (std::size_t s = 0; s < city.streets.size(); ++s) {
            const CityStreet& street = city.streets[s];
            if (street.from != leg.from && street.to != leg.from) continue;
            if (std::find(circuit.streets.begin(), circuit.streets.end(), static_cast<int>(s)) !=
                circuit.streets.end())
                continue;
            const int other = street.from == leg.from ? street.to : street.from;
            Leg out;
            out.direction = glm::normalize(city.junctions[static_cast<std::size_t>(other)].center - j);
            circuit.barriers.push_back(across(out, j + out.direction * (hw + 0.5f), 1.0f, hw + sidewalk,
                                              CityCircuits::kBarrierHeight));
        }
    }
    if (alongQuay) {
        CityBox quay = city.harbour.quay;
        quay.min.x = minX - hw;
        quay.max.x = maxX + hw;
        circuit.area.push_back(quay);
        // Across the quay where the course leaves it (nothing where the land ends anyway).
        const float t = CityCircuits::kEdgeBarrierThickness;
        if (quay.min.x > city.ground.min.x)
            circuit.barriers.push_back(Span(dt::Vec3(quay.min.x - t, 0.0f, quay.min.z),
                                            dt::Vec3(quay.min.x, 0.0f, quay.max.z), 0.0f,
                                            CityCircuits::kBarrierHeight));
        if (quay.max.x < city.ground.max.x)
            circuit.barriers.push_back(Span(dt::Vec3(quay.max.x, 0.0f, quay.min.z),
                                            dt::Vec3(quay.max.x + t, 0.0f, quay.max.z), 0.0f,
                                            CityCircuits::kBarrierHeight));
    }
    // Along every edge of the course where the land ends: the city's rim and the harbour's quay edge.
    const std::size_t paved = circuit.area.size();
    for (std::size_t b = 0; b < paved; ++b) {
        const CityBox box = circuit.area[b];
        const CityBox& g = city.ground;
        const float t = CityCircuits::kEdgeBarrierThickness;
        const float h = CityCircuits::kBarrierHeight;
        constexpr float kOn = 0.01f;
        if (box.min.x <= g.min.x + kOn)
            circuit.barriers.push_back(Span(dt::Vec3(g.min.x - t, 0.0f, box.min.z - t),
                                            dt::Vec3(g.min.x, 0.0f, box.max.z + t), 0.0f, h));
        if (box.max.x >= g.max.x - kOn)
            circuit.barriers.push_back(Span(dt::Vec3(g.max.x, 0.0f, box.min.z - t),
                                            dt::Vec3(g.max.x + t, 0.0f, box.max.z + t), 0.0f, h));
        if (box.min.z <= g.min.z + kOn)
            circuit.barriers.push_back(Span(dt::Vec3(box.min.x - t, 0.0f, g.min.z - t),
                                            dt::Vec3(box.max.x + t, 0.0f, g.min.z), 0.0f, h));
        if (box.max.z >= g.max.z - kOn)
            circuit.barriers.push_back(Span(dt::Vec3(box.min.x - t, 0.0f, g.max.z),
                                            dt::Vec3(box.max.x + t, 0.0f, g.max.z + t), 0.0f, h));
    }
    city.lots.push_back(lot);
    city.circuits.push_back(std::move(circuit));
}

}  // namespace circuits
}  // namespace

void CityCircuits::Add(CityLayout& city) {
    using circuits::GridPoint;
    const int n = city.settings.blocksPerSide;
    // Both are driven the same way round, every corner turned away from the lane's side (none
    // is as tight as a turn across the inside of the lane), in the middle of the city's width.
    // Along the quay, round three blocks of the row beside it.
    if (n >= 2) {
        const int w = std::min(n, 3);
        const int o = std::max(0, (n - 3) / 2);
        circuits::Build(city, CityLayout::kWaterfrontCircuit,
                        {{o + w, n}, {o, n}, {o, n - 1}, {o + w, n - 1}}, true);
    }
    // Up from the industrial side along one side of the downtown blocks, across above them and back
    // down the other side.
    if (n >= 4) {
        const int d = n / 2 - 1;
        const int top = (n - 4) / 2 + 3;
        circuits::Build(city, CityLayout::kDowntownCircuit, {{d + 2, top}, {d, top}, {d, 0}, {d + 2, 0}},
                        false);
    }
}

}  // namespace drivetown
