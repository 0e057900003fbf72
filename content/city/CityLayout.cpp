/*
 * Computes the layout's fingerprint and answers the questions other code asks of lots and
 * circuits: directions, points, lookups by name, course length and coverage. The fingerprint runs
 * through one hasher whose state depends on all that was fed before, so the order of the fields
 * and of the elements in each list is part of the result. Lot geometry builds on the forward
 * direction, from which the right direction and local-to-world points follow. Nothing here changes
 * the layout.
 */
#include "content/city/CityLayout.h"

#include <cmath>

namespace drivetown {

namespace {

// FNV-1a over values rounded to millimetres.
class Hasher {
public:
    void Add(std::int64_t v) {
        // Bytes are taken by shifting, lowest first, so the machine's own byte order does not
        // affect the hash.
        for (int i = 0; i < 8; ++i) {
            hash_ ^= static_cast<std::uint64_t>(v >> (i * 8)) & 0xFFu;
            hash_ *= 0x100000001B3ull;
        }
    }
    // 1.2344 and 1.2341 both become 1234 and hash alike, while 1.2346 becomes 1235. The cast
    // selects the integer overload.
    void Add(float v) { Add(static_cast<std::int64_t>(std::llround(static_cast<double>(v) * 1000.0))); }
    void Add(const dt::Vec3& v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const CityBox& b) {
        Add(b.min);
        Add(b.max);
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace

std::uint64_t CityLayout::Hash() const {
    Hasher h;
    h.Add(static_cast<std::int64_t>(settings.seed));
    h.Add(ground);
    for (const CityJunction& j : junctions) h.Add(j.center);
    for (const CityStreet& s : streets) {
        h.Add(static_cast<std::int64_t>(s.from));
        h.Add(static_cast<std::int64_t>(s.to));
        h.Add(s.area);
    }
    for (const CityBlock& b : blocks) {
        h.Add(b.area);
        h.Add(b.inner);
        h.Add(static_cast<std::int64_t>(b.park));
    }
    for (const CityBuilding& b : buildings) {
        h.Add(static_cast<std::int64_t>(b.block));
        h.Add(b.box);
        h.Add(static_cast<std::int64_t>(b.style));
    }
    for (const CityTree& t : trees) {
        h.Add(t.base);
        h.Add(t.height);
    }
    h.Add(harbour.quay);
    h.Add(harbour.water);
    for (const CityRoadPoint& p : roadPoints) {
        h.Add(p.position);
        h.Add(static_cast<std::int64_t>(p.street));
        for (int n : p.next) h.Add(static_cast<std::int64_t>(n));
    }
    for (const CitySidewalkPoint& p : sidewalkPoints) h.Add(p.position);
    for (const CityStreetLight& l : streetLights) {
        h.Add(l.base);
        h.Add(l.height);
    }
    h.Add(spawn.position);
    h.Add(spawn.yawDegrees);
    for (const CityLot& lot : lots) {
        for (char c : lot.name) h.Add(static_cast<std::int64_t>(c));
        h.Add(lot.center);
        h.Add(lot.size);
        h.Add(lot.yawDegrees);
        h.Add(static_cast<std::int64_t>(lot.block));
        h.Add(static_cast<std::int64_t>(lot.street));
        h.Add(static_cast<std::int64_t>(lot.side));
    }
    return h.value();
}

dt::Vec3 CityLot::Forward() const {
    const float yaw = glm::radians(yawDegrees);
    return dt::Vec3(std::sin(yaw), 0.0f, std::cos(yaw));
}

// Forward turned a quarter about +Y: yaw 0 gives +X, yaw 90 gives -Z.
dt::Vec3 CityLot::Right() const {
    const dt::Vec3 f = Forward();
    return dt::Vec3(f.z, 0.0f, -f.x);
}

// At yaw 90, local (2, 0, 3) lands at centre + (3, 0, -2).
dt::Vec3 CityLot::At(const dt::Vec3& local) const {
    return center + Right() * local.x + dt::Vec3(0.0f, local.y, 0.0f) + Forward() * local.z;
}

// The pointer refers into `lots`, so adding or removing lots can leave it dangling.
const CityLot* CityLayout::FindLot(std::string_view name) const {
    for (const CityLot& lot : lots)
        if (lot.name == name) return &lot;
    return nullptr;
}

const CityCircuit* CityLayout::FindCircuit(std::string_view name) const {
    for (const CityCircuit& circuit : circuits)
        if (circuit.name == name) return &circuit;
    return nullptr;
}

float CityCircuit::Length() const {
    float length = 0.0f;
    // The modulo joins the last waypoint back to the first; with no waypoints the loop never runs
    // and the length is 0.
    for (std::size_t i = 0; i < waypoints.size(); ++i)
        length += glm::length(waypoints[(i + 1) % waypoints.size()] - waypoints[i]);
    return length;
}

bool CityCircuit::Covers(const dt::Vec3& p) const {
    for (const CityBox& box : area)
        if (box.ContainsXZ(p)) return true;
    return false;
}

// An empty prefix matches every lot. The pointers last only as long as `lots` stays unchanged.
std::vector<const CityLot*> CityLayout::LotsStartingWith(std::string_view prefix) const {
    std::vector<const CityLot*> found;
    for (const CityLot& lot : lots)
        if (lot.name.starts_with(prefix)) found.push_back(&lot);
    return found;
}

}  // namespace drivetown
