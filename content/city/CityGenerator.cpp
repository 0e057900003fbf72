#include "content/city/CityGenerator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "content/city/CityCircuits.h"
#include "platform/engine/Log.h"

namespace drivetown {

namespace {

constexpr float kQuayWidth = 8.0f;
constexpr float kHarbourLength = 40.0f;
constexpr float kWaterSurface = -1.0f;  // below the quay, so the quay edge is a wall
constexpr float kWaterDepth = 5.0f;
constexpr float kRoadPointSpacing = 10.0f;
constexpr float kSidewalkPointSpacing = 8.0f;
constexpr float kLotMargin = 1.5f;  // gap between buildings and to the sidewalk

// SplitMix64: small, fast and the same on every platform.
class SeededSource {
public:
    explicit SeededSource(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1), from the top 24 bits so it is exact in a float.
    float Unit() { return static_cast<float>(Next() >> 40) / 16777216.0f; }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

bool Positive(float v) {
    return std::isfinite(v) && v > 0.0f;
}

CitySettings Checked(const CitySettings& in) {
    const CitySettings defaults;
    CitySettings s = in;
    auto refuse = [](const char* what) {
        dt::Log::Warning(std::string("City: ") + what + " out of range, using the default");
    };
    if (s.blocksPerSide < 1 || s.blocksPerSide > 16) {
        refuse("blocks per side");
        s.blocksPerSide = defaults.blocksPerSide;
    }
    if (!Positive(s.blockSize) || s.blockSize > 500.0f) {
        refuse("block size");
        s.blockSize = defaults.blockSize;
    }
    if (!Positive(s.streetWidth) || s.streetWidth > 100.0f) {
        refuse("street width");
        s.streetWidth = defaults.streetWidth;
    }
    if (!Positive(s.kerbHeight) || s.kerbHeight > 1.0f) {
        refuse("kerb height");
        s.kerbHeight = defaults.kerbHeight;
    }
    // The ring must leave room inside for buildings with their margins.
    if (!Positive(s.sidewalkWidth) || s.sidewalkWidth * 2.0f + kLotMargin * 4.0f >= s.blockSize) {
        refuse("sidewalk width");
        s.sidewalkWidth = std::fmin(defaults.sidewalkWidth, s.blockSize / 8.0f);
    }
    return s;
}

CityBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    return CityBox{dt::Vec3(x0, y0, z0), dt::Vec3(x1, y1, z1)};
}

dt::Vec3 RightOf(const dt::Vec3& forward) {
    return dt::Vec3(forward.z, 0.0f, -forward.x);
}

struct Lane {
    int street;
    int fromJunction;
    int toJunction;
    int first;  // road point indices
    int last;
};

void AddLane(CityLayout& city, std::vector<Lane>& lanes, int street, int fromJunction, int toJunction) {
    const float halfWidth = city.settings.streetWidth * 0.5f;
    const dt::Vec3 a = city.junctions[static_cast<std::size_t>(fromJunction)].center;
    const dt::Vec3 b = city.junctions[static_cast<std::size_t>(toJunction)].center;
    const dt::Vec3 forward = glm::normalize(b - a);
    const dt::Vec3 offset = RightOf(forward) * (city.settings.streetWidth * 0.25f);
    const dt::Vec3 start = a + forward * halfWidth + offset;
    const dt::Vec3 end = b - forward * halfWidth + offset;
    const float length = glm::length(end - start);
    const int count = std::max(2, static_cast<int>(std::ceil(length / kRoadPointSpacing)) + 1);
    const int first = static_cast<int>(city.roadPoints.size());
    for (int i = 0; i < count; ++i) {
        CityRoadPoint point;
        point.position = start + (end - start) * (static_cast<float>(i) / static_cast<float>(count - 1));
        point.street = street;
        if (i + 1 < count) point.next.push_back(first + i + 1);
        city.roadPoints.push_back(point);
    }
    lanes.push_back({street, fromJunction, toJunction, first, first + count - 1});
}

void AddStreets(CityLayout& city) {
    const int n = city.settings.blocksPerSide;
    const float p = city.pitch;
    const float hw = city.settings.streetWidth * 0.5f;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            city.junctions.push_back({dt::Vec3(static_cast<float>(i) * p, 0.0f, static_cast<float>(j) * p)});
    auto junction = [n](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i < n; ++i) {
            const float z = static_cast<float>(j) * p;
            city.streets.push_back({junction(i, j), junction(i + 1, j),
                                    Box(static_cast<float>(i) * p + hw, 0.0f, z - hw,
                                        static_cast<float>(i + 1) * p - hw, 0.0f, z + hw)});
        }
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) {
            const float x = static_cast<float>(i) * p;
            city.streets.push_back({junction(i, j), junction(i, j + 1),
                                    Box(x - hw, 0.0f, static_cast<float>(j) * p + hw, x + hw, 0.0f,
                                        static_cast<float>(j + 1) * p - hw)});
        }
}

void AddRoadGraph(CityLayout& city) {
    std::vector<Lane> lanes;
    for (std::size_t s = 0; s < city.streets.size(); ++s) {
        const CityStreet& street = city.streets[s];
        AddLane(city, lanes, static_cast<int>(s), street.from, street.to);
        AddLane(city, lanes, static_cast<int>(s), street.to, street.from);
    }
    // Across each junction every arriving lane leads into every leaving lane
    // of the other streets there.
    for (const Lane& in : lanes)
        for (const Lane& out : lanes)
            if (out.fromJunction == in.toJunction && out.street != in.street)
                city.roadPoints[static_cast<std::size_t>(in.last)].next.push_back(out.first);
}

void AddBlocks(CityLayout& city, SeededSource& random) {
    const int n = city.settings.blocksPerSide;
    const float p = city.pitch;
    const float hw = city.settings.streetWidth * 0.5f;
    const float kerb = city.settings.kerbHeight;
    const float sw = city.settings.sidewalkWidth;
    city.parkBlock = random.Below(n * n);
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column) {
            CityBlock block;
            block.column = column;
            block.row = row;
            const float x0 = static_cast<float>(column) * p + hw;
            const float z0 = static_cast<float>(row) * p + hw;
            const float x1 = static_cast<float>(column + 1) * p - hw;
            const float z1 = static_cast<float>(row + 1) * p - hw;
            block.area = Box(x0, 0.0f, z0, x1, kerb, z1);
            block.inner = Box(x0 + sw, kerb, z0 + sw, x1 - sw, kerb, z1 - sw);
            block.park = static_cast<int>(city.blocks.size()) == city.parkBlock;
            city.blocks.push_back(block);
        }
}

void AddBuildings(CityLayout& city, SeededSource& random) {
    // Each built block holds a 2 x 2 grid of lots; a lot is sometimes left empty.
    for (std::size_t b = 0; b < city.blocks.size(); ++b) {
        const CityBlock& block = city.blocks[b];
        if (block.park) continue;
        const CityBox& in = block.inner;
        const float lotX = (in.max.x - in.min.x) * 0.5f;
        const float lotZ = (in.max.z - in.min.z) * 0.5f;
        for (int lz = 0; lz < 2; ++lz)
            for (int lx = 0; lx < 2; ++lx) {
                if (random.Unit() < 0.15f) continue;
                const float x0 = in.min.x + static_cast<float>(lx) * lotX + kLotMargin;
                const float z0 = in.min.z + static_cast<float>(lz) * lotZ + kLotMargin;
                const float height = random.Range(8.0f, 36.0f);
                CityBuilding building;
                building.block = static_cast<int>(b);
                building.box = Box(x0, in.min.y, z0, x0 + lotX - 2.0f * kLotMargin, in.min.y + height,
                                   z0 + lotZ - 2.0f * kLotMargin);
                building.style = random.Below(CityLayout::kBuildingStyles);
                city.buildings.push_back(building);
            }
    }
}

void AddTrees(CityLayout& city, SeededSource& random) {
    // A loose grid over the lawn, each tree moved a little off its cell centre.
    const CityBox& lawn = city.blocks[static_cast<std::size_t>(city.parkBlock)].inner;
    const float cell = 8.0f;
    const int columns = std::max(1, static_cast<int>((lawn.max.x - lawn.min.x) / cell));
    const int rows = std::max(1, static_cast<int>((lawn.max.z - lawn.min.z) / cell));
    const float cellX = (lawn.max.x - lawn.min.x) / static_cast<float>(columns);
    const float cellZ = (lawn.max.z - lawn.min.z) / static_cast<float>(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (random.Unit() < 0.3f) continue;
            const float x = lawn.min.x + cellX * (static_cast<float>(c) + random.Range(0.3f, 0.7f));
            const float z = lawn.min.z + cellZ * (static_cast<float>(r) + random.Range(0.3f, 0.7f));
            city.trees.push_back({dt::Vec3(x, lawn.min.y, z), random.Range(4.0f, 8.0f)});
        }
}

void AddSidewalkPoints(CityLayout& city) {
    const float inset = city.settings.sidewalkWidth * 0.5f;
    for (std::size_t b = 0; b < city.blocks.size(); ++b) {
        const CityBox& a = city.blocks[b].area;
        const dt::Vec3 corners[4] = {dt::Vec3(a.min.x + inset, a.max.y, a.min.z + inset),
                                     dt::Vec3(a.max.x - inset, a.max.y, a.min.z + inset),
                                     dt::Vec3(a.max.x - inset, a.max.y, a.max.z - inset),
                                     dt::Vec3(a.min.x + inset, a.max.y, a.max.z - inset)};
        for (int side = 0; side < 4; ++side) {
            const dt::Vec3 from = corners[side];
            const dt::Vec3 to = corners[(side + 1) % 4];
            const int steps =
                std::max(1, static_cast<int>(std::ceil(glm::length(to - from) / kSidewalkPointSpacing)));
            for (int i = 0; i < steps; ++i)
                city.sidewalkPoints.push_back(
                    {from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)),
                     static_cast<int>(b)});
        }
    }
}

void AddStreetLights(CityLayout& city) {
    // Two opposite corners of every block, so every junction has a light near it.
    const float inset = 0.5f;
    for (const CityBlock& block : city.blocks) {
        const CityBox& a = block.area;
        city.streetLights.push_back({dt::Vec3(a.min.x + inset, a.max.y, a.min.z + inset)});
        city.streetLights.push_back({dt::Vec3(a.max.x - inset, a.max.y, a.max.z - inset)});
    }
}

void AddHarbour(CityLayout& city) {
    const float landEnd =
        static_cast<float>(city.settings.blocksPerSide) * city.pitch + city.settings.streetWidth * 0.5f;
    const float quayEnd = landEnd + kQuayWidth;
    city.harbour.quay = Box(city.ground.min.x, 0.0f, landEnd, city.ground.max.x, 0.0f, quayEnd);
    city.harbour.water = Box(city.ground.min.x, kWaterSurface - kWaterDepth, quayEnd, city.ground.max.x,
                             kWaterSurface, quayEnd + kHarbourLength);
    city.harbour.surfaceHeight = kWaterSurface;
    city.ground.max.z = quayEnd;
}

void PlaceSpawn(CityLayout& city, SeededSource& random) {
    // Halfway along the right-hand lane of a street chosen by the seed, inside
    // the city where there is one, so the view down it shows buildings both sides.
    const int n = city.settings.blocksPerSide;
    std::vector<int> inner;
    for (std::size_t s = 0; s < city.streets.size(); ++s) {
        const dt::Vec3 a = city.junctions[static_cast<std::size_t>(city.streets[s].from)].center;
        const dt::Vec3 b = city.junctions[static_cast<std::size_t>(city.streets[s].to)].center;
        const bool alongX = a.z == b.z;
        const int line = static_cast<int>(std::lround((alongX ? a.z : a.x) / city.pitch));
        if (line > 0 && line < n) inner.push_back(static_cast<int>(s));
    }
    const int street = inner.empty()
                           ? random.Below(static_cast<int>(city.streets.size()))
                           : inner[static_cast<std::size_t>(random.Below(static_cast<int>(inner.size())))];
    int first = -1;
    int count = 0;
    for (std::size_t i = 0; i < city.roadPoints.size(); ++i)
        if (city.roadPoints[i].street == street) {
            if (first < 0) first = static_cast<int>(i);
            ++count;
        }
    // The street's first lane holds the first half of its points.
    const int laneCount = count / 2;
    const CityRoadPoint& a = city.roadPoints[static_cast<std::size_t>(first + laneCount / 2 - 1)];
    const CityRoadPoint& b = city.roadPoints[static_cast<std::size_t>(first + laneCount / 2)];
    city.spawn.position = (a.position + b.position) * 0.5f;
    const dt::Vec3 d = b.position - a.position;
    city.spawn.yawDegrees = glm::degrees(std::atan2(d.x, d.z));
}

// ---- lots

constexpr std::uint64_t kLotStream = 0x6C6F7473ull;  // lots draw apart, so the rest stays as it was
constexpr float kGasStationLength = 16.0f;
constexpr float kPickupSize = 3.0f;
constexpr float kPickupHeight = 2.0f;
constexpr float kServiceHeight = 8.0f;
constexpr float kPickupSpacing = 40.0f;    // between pickup points, and from the spawn
constexpr float kPickupClearance = 20.0f;  // from gas station lots

// The street of the grid between two junctions given by their grid indices.
int StreetBetween(const CityLayout& city, int i0, int j0, int i1, int j1) {
    const int n = city.settings.blocksPerSide;
    if (j0 == j1) return j0 * n + std::min(i0, i1);  // along X
    return (n + 1) * n + i0 * n + std::min(j0, j1);  // along Z
}

// The block on `side` of `street` (+1 right, -1 left, seen from -> to), or -1.
int BlockBeside(const CityLayout& city, int street, int side) {
    const int n = city.settings.blocksPerSide;
    const CityStreet& s = city.streets[static_cast<std::size_t>(street)];
    const dt::Vec3 a = city.junctions[static_cast<std::size_t>(s.from)].center;
    const dt::Vec3 b = city.junctions[static_cast<std::size_t>(s.to)].center;
    const dt::Vec3 probe =
        (a + b) * 0.5f + RightOf(glm::normalize(b - a)) * (city.pitch * 0.5f * static_cast<float>(side));
    const int column = static_cast<int>(std::floor(probe.x / city.pitch));
    const int row = static_cast<int>(std::floor(probe.z / city.pitch));
    if (column < 0 || row < 0 || column >= n || row >= n) return -1;
    return row * n + column;
}

// A lot in the lane driven on `side` of `street`, its forward along that lane.
CityLot LaneLot(const CityLayout& city, int street, int side, float along, const dt::Vec3& size) {
    const CityStreet& s = city.streets[static_cast<std::size_t>(street)];
    const dt::Vec3 a = city.junctions[static_cast<std::size_t>(s.from)].center;
    const dt::Vec3 b = city.junctions[static_cast<std::size_t>(s.to)].center;
    const dt::Vec3 forward = glm::normalize(b - a) * static_cast<float>(side);
    CityLot lot;
    lot.center = a + (b - a) * along + RightOf(forward) * (city.settings.streetWidth * 0.25f);
    lot.center.y = 0.0f;
    lot.size = size;
    lot.yawDegrees = glm::degrees(std::atan2(forward.x, forward.z));
    lot.street = street;
    lot.side = side;
    lot.block = BlockBeside(city, street, side);
    return lot;
}

// The car service: a block quarter facing a street, its building taken away.
void AddServiceLot(CityLayout& city, SeededSource& random) {
    std::vector<int> built;
    for (std::size_t b = 0; b < city.blocks.size(); ++b)
        if (!city.blocks[b].park) built.push_back(static_cast<int>(b));
    if (built.empty()) return;
    const int b = built[static_cast<std::size_t>(random.Below(static_cast<int>(built.size())))];
    const CityBlock& block = city.blocks[static_cast<std::size_t>(b)];
    const int lx = random.Below(2);
    const int lz = random.Below(2);
    const bool facesX = random.Below(2) == 0;  // opens to the street along Z (beside it in X), or along X
    const CityBox& in = block.inner;
    const float lotX = (in.max.x - in.min.x) * 0.5f;
    const float lotZ = (in.max.z - in.min.z) * 0.5f;
    const CityBox quarter =
        Box(in.min.x + static_cast<float>(lx) * lotX, in.min.y, in.min.z + static_cast<float>(lz) * lotZ,
            in.min.x + static_cast<float>(lx + 1) * lotX, in.min.y + kServiceHeight,
            in.min.z + static_cast<float>(lz + 1) * lotZ);
    std::erase_if(city.buildings, [&](const CityBuilding& building) {
        return building.block == b && building.box.OverlapsXZ(quarter);
    });
    CityLot lot;
    lot.name = std::string(CityLayout::kCarServiceLot);
    lot.center = quarter.center();
    lot.center.y = in.min.y;
    lot.block = b;
    const int c = block.column, r = block.row;
    dt::Vec3 forward;
    if (facesX) {
        forward = dt::Vec3(lx == 0 ? -1.0f : 1.0f, 0.0f, 0.0f);
        lot.street = StreetBetween(city, c + lx, r, c + lx, r + 1);
        lot.size = dt::Vec3(lotZ, kServiceHeight, lotX);
    } else {
        forward = dt::Vec3(0.0f, 0.0f, lz == 0 ? -1.0f : 1.0f);
        lot.street = StreetBetween(city, c, r + lz, c + 1, r + lz);
        lot.size = dt::Vec3(lotX, kServiceHeight, lotZ);
    }
    lot.yawDegrees = glm::degrees(std::atan2(forward.x, forward.z));
    for (int side : {1, -1})
        if (BlockBeside(city, lot.street, side) == b) lot.side = side;
    city.lots.push_back(lot);
}

// Whether a lane lot of `street` on `side` is an inner street's with a block there.
bool HasBlockBeside(const CityLayout& city, int street, int side) {
    return BlockBeside(city, street, side) >= 0;
}

void AddGasStationLots(CityLayout& city, SeededSource& random) {
    const CityLot* service = city.FindLot(CityLayout::kCarServiceLot);
    std::vector<int> taken;
    if (service) taken.push_back(service->street);
    for (std::string_view name : CityLayout::kGasStationLots) {
        std::vector<std::pair<int, int>> choices;  // street, side
        for (int s = 0; s < static_cast<int>(city.streets.size()); ++s) {
            if (std::find(taken.begin(), taken.end(), s) != taken.end()) continue;
            if (city.streets[static_cast<std::size_t>(s)].area.ContainsXZ(city.spawn.position)) continue;
            for (int side : {1, -1})
                if (HasBlockBeside(city, s, side)) choices.emplace_back(s, side);
        }
        if (choices.empty()) return;
        const auto [street, side] =
            choices[static_cast<std::size_t>(random.Below(static_cast<int>(choices.size())))];
        CityLot lot = LaneLot(city, street, side, 0.5f,
                              dt::Vec3(city.settings.streetWidth * 0.5f, 5.0f, kGasStationLength));
        lot.name = std::string(name);
        city.lots.push_back(lot);
        taken.push_back(street);
    }
}

void AddPickupLots(CityLayout& city, SeededSource& random) {
    std::vector<dt::Vec3> keepAway;
    keepAway.push_back(city.spawn.position);
    auto clear = [&](const dt::Vec3& p) {
        for (const dt::Vec3& q : keepAway)
            if (glm::length(dt::Vec3(p.x - q.x, 0.0f, p.z - q.z)) < kPickupSpacing) return false;
        for (std::string_view name : CityLayout::kGasStationLots)
            if (const CityLot* gas = city.FindLot(name);
                gas &&
                glm::length(dt::Vec3(p.x - gas->center.x, 0.0f, p.z - gas->center.z)) < kPickupClearance)
                return false;
        return true;
    };
    // After the pickups, the police blinker's and the delivery job's two lots,
    // drawn last so that the lots before them stay where they were.
    const std::string_view after[] = {CityLayout::kPoliceBlinkerLot, CityLayout::kDeliveryStartLot,
                                      CityLayout::kDeliveryFinishLot};
    const int wanted = CityLayout::kMoneyPickupCount + static_cast<int>(std::size(after));
    int made = 0;
    // Random road points, so pickups lie where the car drives; a bounded
    // number of draws, then the spacing is given up on a small city.
    for (int draw = 0; made < wanted && draw < 400; ++draw) {
        const int index = random.Below(static_cast<int>(city.roadPoints.size()));
        const CityRoadPoint& point = city.roadPoints[static_cast<std::size_t>(index)];
        if (draw < 300 && !clear(point.position)) continue;
        const CityStreet& street = city.streets[static_cast<std::size_t>(point.street)];
        const dt::Vec3 a = city.junctions[static_cast<std::size_t>(street.from)].center;
        const dt::Vec3 b = city.junctions[static_cast<std::size_t>(street.to)].center;
        // The lane on the right of from -> to lies right of the street's line.
        const dt::Vec3 offset = point.position - (a + b) * 0.5f;
        const int side = glm::dot(offset, RightOf(glm::normalize(b - a))) >= 0.0f ? 1 : -1;
        const float along = glm::dot(point.position - a, b - a) / glm::dot(b - a, b - a);
        CityLot lot =
            LaneLot(city, point.street, side, along, dt::Vec3(kPickupSize, kPickupHeight, kPickupSize));
        lot.name = made < CityLayout::kMoneyPickupCount
                       ? std::string(CityLayout::kMoneyPickupPrefix) + std::to_string(made + 1)
                       : std::string(after[made - CityLayout::kMoneyPickupCount]);
        keepAway.push_back(lot.center);
        city.lots.push_back(lot);
        ++made;
    }
}

// ---- the robberies' and the trailer job's lots, drawn from a stream of their own

constexpr std::uint64_t kRobberyStream = 0x726F6262ull;
// From every lot before and from the spawn; a small city is given up on in
// steps, down to none, so that every robbery has its lot however small the city.
constexpr float kRobberyClearances[] = {24.0f, 12.0f, 6.0f, 0.0f};
constexpr float kRobberyLotLength = 14.0f;

bool AlongX(const CityLayout& city, int street) {
    const CityStreet& s = city.streets[static_cast<std::size_t>(street)];
    const dt::Vec3 d = city.junctions[static_cast<std::size_t>(s.to)].center -
                       city.junctions[static_cast<std::size_t>(s.from)].center;
    return std::abs(d.x) > std::abs(d.z);
}

// A lane lot beside a block, clear of every lot so far; `accept` may narrow
// the streets. False when none was found in a bounded number of draws.
template <class Accept>
bool AddRobberyLot(CityLayout& city, SeededSource& random, std::string_view name, Accept accept) {
    const auto clear = [&](const dt::Vec3& p, float clearance) {
        if (glm::length(dt::Vec3(p.x - city.spawn.position.x, 0.0f, p.z - city.spawn.position.z)) < clearance)
            return false;
        for (const CityLot& other : city.lots)
            if (glm::length(dt::Vec3(p.x - other.center.x, 0.0f, p.z - other.center.z)) < clearance)
                return false;
        return true;
    };
    for (int draw = 0; draw < 600; ++draw) {
        const float clearance = kRobberyClearances[draw / 150];
        const int street = random.Below(static_cast<int>(city.streets.size()));
        const int side = random.Below(2) == 0 ? 1 : -1;
        const float along = random.Range(0.4f, 0.6f);
        if (!HasBlockBeside(city, street, side) || !accept(street)) continue;
        CityLot lot = LaneLot(city, street, side, along,
                              dt::Vec3(city.settings.streetWidth * 0.5f, 4.0f, kRobberyLotLength));
        if (!clear(lot.center, clearance)) continue;
        lot.name = std::string(name);
        city.lots.push_back(lot);
        return true;
    }
    return false;
}

void AddRobberyLots(CityLayout& city) {
    SeededSource random(city.settings.seed ^ kRobberyStream);
    const auto any = [](int) { return true; };
    for (std::string_view name : CityLayout::kRobberyAtmLots) AddRobberyLot(city, random, name, any);
    for (std::string_view name :
         {CityLayout::kAtmTheftLot, CityLayout::kAtmTheftDropLot, CityLayout::kJewelryStoreLot,
          CityLayout::kWheelTheftLot, CityLayout::kBanditsLot, CityLayout::kTrailerDepotLot})
        AddRobberyLot(city, random, name, any);
    const CityLot* depot = city.FindLot(CityLayout::kTrailerDepotLot);
    if (!depot) return;
    const int depotStreet = depot->street;
    const dt::Vec3 depotAt = depot->center;
    const bool depotAlongX = AlongX(city, depotStreet);
    AddRobberyLot(city, random, CityLayout::kTrailerDropLot, [&](int street) {
        if (AlongX(city, street) != depotAlongX) return false;
        const CityStreet& s = city.streets[static_cast<std::size_t>(street)];
        const dt::Vec3 mid = (city.junctions[static_cast<std::size_t>(s.from)].center +
                              city.junctions[static_cast<std::size_t>(s.to)].center) *
                             0.5f;
        // Another line of the grid: a way there turns off and back on.
        const float across = depotAlongX ? std::abs(mid.z - depotAt.z) : std::abs(mid.x - depotAt.x);
        return across > city.pitch * 0.5f;
    });
}

constexpr std::uint64_t kPoliceStream = 0x706F6C696365ull;  // the police posts' own draws
constexpr float kPolicePostLength = 34.0f;                  // the approach zone along the lane
constexpr float kPolicePostClearance = 30.0f;               // from every lot before them
constexpr float kPolicePostCloseClearance = 12.0f;          // the last resort of a small city
constexpr float kPolicePostSpacing = 60.0f;                 // between two posts

// Police posts in the middle of a lane, preferably on inner streets that go
// on straight beyond both junctions (a car meets them at cruising speed) and
// well clear of the lots already placed; a city too small for that takes any
// street, then a closer clearance.
void AddPolicePostLots(CityLayout& city) {
    SeededSource random(city.settings.seed ^ kPoliceStream);
    const int n = city.settings.blocksPerSide;
    using Choice = std::pair<int, int>;  // street, side
    std::vector<Choice> straight, any;
    // Inner rows and columns, segments with a junction of that line on each side.
    for (int j = 1; j < n; ++j)
        for (int i = 1; i + 1 < n; ++i)
            for (const int street :
                 {StreetBetween(city, i, j, i + 1, j), StreetBetween(city, j, i, j, i + 1)})
                for (int side : {1, -1}) straight.emplace_back(street, side);
    for (int street = 0; street < static_cast<int>(city.streets.size()); ++street)
        for (int side : {1, -1}) any.emplace_back(street, side);
    const auto flat = [](const dt::Vec3& a, const dt::Vec3& b) {
        return glm::length(dt::Vec3(a.x - b.x, 0.0f, a.z - b.z));
    };
    const auto clear = [&](const CityLot& candidate, float clearance, float spacing) {
        for (const CityLot& lot : city.lots) {
            const bool post = lot.name.starts_with(CityLayout::kPolicePostPrefix);
            if (post && lot.street == candidate.street) return false;
            if (flat(candidate.center, lot.center) < (post ? spacing : clearance)) return false;
        }
        return flat(candidate.center, city.spawn.position) >= clearance;
    };
    int made = 0;
    const auto place = [&](std::vector<Choice> choices, float clearance, float spacing) {
        while (made < CityLayout::kPolicePostCount && !choices.empty()) {
            const std::size_t pick = static_cast<std::size_t>(random.Below(static_cast<int>(choices.size())));
            const auto [street, side] = choices[pick];
            choices.erase(choices.begin() + static_cast<std::ptrdiff_t>(pick));
            CityLot lot = LaneLot(city, street, side, 0.5f,
                                  dt::Vec3(city.settings.streetWidth * 0.5f, 4.0f, kPolicePostLength));
            if (!clear(lot, clearance, spacing)) continue;
            lot.name = std::string(CityLayout::kPolicePostPrefix) + std::to_string(++made);
            city.lots.push_back(lot);
        }
    };
    place(straight, kPolicePostClearance, kPolicePostSpacing);
    place(any, kPolicePostClearance, kPolicePostSpacing);
    place(any, kPolicePostCloseClearance, kPolicePostCloseClearance);
}

constexpr std::uint64_t kPassengerStream = 0x70617373ull;  // the passenger lots' own draws
constexpr float kPassengerClearance = 30.0f;               // from every lot before them
constexpr float kPassengerLotLength = 24.0f;

// The passenger and street-people lots, in lanes at random road points clear
// of every lot before them (the clearance narrowed after many draws on a
// small city).
void AddPassengerLots(CityLayout& city) {
    SeededSource random(city.settings.seed ^ kPassengerStream);
    std::size_t made = 0;
    for (int draw = 0; made < std::size(CityLayout::kPassengerLots) && draw < 600; ++draw) {
        const int index = random.Below(static_cast<int>(city.roadPoints.size()));
        const CityRoadPoint& point = city.roadPoints[static_cast<std::size_t>(index)];
        const CityStreet& street = city.streets[static_cast<std::size_t>(point.street)];
        const dt::Vec3 a = city.junctions[static_cast<std::size_t>(street.from)].center;
        const dt::Vec3 b = city.junctions[static_cast<std::size_t>(street.to)].center;
        const int side =
            glm::dot(point.position - (a + b) * 0.5f, RightOf(glm::normalize(b - a))) >= 0.0f ? 1 : -1;
        // Away from the junctions, so the people stand beside a straight kerb.
        const float along =
            std::clamp(glm::dot(point.position - a, b - a) / glm::dot(b - a, b - a), 0.3f, 0.7f);
        CityLot lot = LaneLot(city, point.street, side, along,
                              dt::Vec3(city.settings.streetWidth * 0.5f, 4.0f, kPassengerLotLength));
        if (lot.block < 0) continue;  // a sidewalk to stand on
        const float clearance = draw < 400 ? kPassengerClearance : draw < 500 ? 12.0f : 3.0f;
        bool clear = glm::length(dt::Vec3(lot.center.x - city.spawn.position.x, 0.0f,
                                          lot.center.z - city.spawn.position.z)) >= clearance;
        for (const CityLot& other : city.lots)
            if (glm::length(dt::Vec3(lot.center.x - other.center.x, 0.0f, lot.center.z - other.center.z)) <
                clearance)
                clear = false;
        if (!clear) continue;
        lot.name = std::string(CityLayout::kPassengerLots[made++]);
        city.lots.push_back(lot);
    }
}

void AddLots(CityLayout& city) {
    SeededSource random(city.settings.seed ^ kLotStream);
    AddServiceLot(city, random);
    AddGasStationLots(city, random);
    AddPickupLots(city, random);
    AddPolicePostLots(city);
    AddPassengerLots(city);
    CityCircuits::Add(city);
    AddRobberyLots(city);
}

}  // namespace

CityLayout CityGenerator::Generate(const CitySettings& requested) {
    CityLayout city;
    city.settings = Checked(requested);
    const CitySettings& s = city.settings;
    city.pitch = s.blockSize + s.streetWidth;
    const float hw = s.streetWidth * 0.5f;
    const float far = static_cast<float>(s.blocksPerSide) * city.pitch + hw;
    city.ground = Box(-hw, 0.0f, -hw, far, 0.0f, far);
    SeededSource random(s.seed);
    AddStreets(city);
    AddRoadGraph(city);
    AddBlocks(city, random);
    AddBuildings(city, random);
    AddTrees(city, random);
    AddSidewalkPoints(city);
    AddStreetLights(city);
    AddHarbour(city);
    PlaceSpawn(city, random);
    AddLots(city);
    return city;
}

}  // namespace drivetown
