// The race circuits as data: their waypoints on lane centres in a closed
// loop, checkpoints crossed in order, a grid of eight that fits behind the
// line, brake zones before the corners and barriers across every side street.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "content/city/CityCircuits.h"
#include "content/city/CityGenerator.h"
#include "platform/engine/LogCapture.h"

using namespace drivetown;

namespace {

// Whether the segment a -> b passes through `box` in X and Z (sampled every 10 cm).
bool Crosses(const dt::Vec3& a, const dt::Vec3& b, const CityBox& box) {
    const int steps = std::max(1, static_cast<int>(glm::length(b - a) / 0.1f));
    for (int i = 0; i <= steps; ++i)
        if (box.ContainsXZ(a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)))) return true;
    return false;
}

dt::Vec3 Heading(float yawDegrees) {
    const float yaw = glm::radians(yawDegrees);
    return dt::Vec3(std::sin(yaw), 0.0f, std::cos(yaw));
}

// The four corners of a car's footprint (2 m by 4.8 m) at a grid slot.
std::array<dt::Vec3, 4> CarCorners(const CitySpawnPoint& slot) {
    const dt::Vec3 f = Heading(slot.yawDegrees) * 2.4f;
    const dt::Vec3 r = dt::Vec3(f.z, 0.0f, -f.x) * (1.0f / 2.4f);
    return {slot.position + f + r, slot.position + f - r, slot.position - f - r, slot.position - f + r};
}

// Two convex footprints overlap unless an edge normal of one separates them.
bool Overlap(const std::array<dt::Vec3, 4>& a, const std::array<dt::Vec3, 4>& b) {
    for (const auto* shape : {&a, &b})
        for (int e = 0; e < 4; ++e) {
            const dt::Vec3 edge = (*shape)[(e + 1) % 4] - (*shape)[e];
            const dt::Vec3 axis(-edge.z, 0.0f, edge.x);
            float aMin = 1e9f, aMax = -1e9f, bMin = 1e9f, bMax = -1e9f;
            for (const dt::Vec3& p : a) {
                aMin = std::min(aMin, glm::dot(p, axis));
                aMax = std::max(aMax, glm::dot(p, axis));
            }
            for (const dt::Vec3& p : b) {
                bMin = std::min(bMin, glm::dot(p, axis));
                bMax = std::max(bMax, glm::dot(p, axis));
            }
            if (aMax <= bMin || bMax <= aMin) return false;
        }
    return true;
}

struct Case {
    std::uint64_t seed;
    int blocks;
};

class CityCircuitsTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        CitySettings settings;
        settings.seed = GetParam().seed;
        settings.blocksPerSide = GetParam().blocks;
        city = CityGenerator::Generate(settings);
        ASSERT_NE(city.FindCircuit(CityLayout::kWaterfrontCircuit), nullptr);
        ASSERT_NE(city.FindCircuit(CityLayout::kDowntownCircuit), nullptr);
    }
    // The street's centre line and its direction.
    void StreetLine(int street, dt::Vec3& a, dt::Vec3& direction) const {
        const CityStreet& s = city.streets[static_cast<std::size_t>(street)];
        a = city.junctions[static_cast<std::size_t>(s.from)].center;
        direction = glm::normalize(city.junctions[static_cast<std::size_t>(s.to)].center - a);
    }
    CityLayout city;
};

TEST_P(CityCircuitsTest, WaypointsLieOnLaneCentresOfTheCircuitsStreetsInAClosedLoop) {
    for (const CityCircuit& circuit : city.circuits) {
        SCOPED_TRACE(circuit.name);
        ASSERT_GE(circuit.waypoints.size(), 8u);
        EXPECT_GT(circuit.passDistance, 0.0f);
        for (std::size_t i = 0; i < circuit.waypoints.size(); ++i) {
            const dt::Vec3& p = circuit.waypoints[i];
            const dt::Vec3& q = circuit.waypoints[(i + 1) % circuit.waypoints.size()];
            // On one of the circuit's streets, a quarter of the street's width off its centre line.
            int on = -1;
            for (int s : circuit.streets)
                if (city.streets[static_cast<std::size_t>(s)].area.ContainsXZ(p)) on = s;
            ASSERT_GE(on, 0) << "waypoint " << i << " at " << p.x << " " << p.z;
            dt::Vec3 a, d;
            StreetLine(on, a, d);
            const dt::Vec3 off = (p - a) - d * glm::dot(p - a, d);
            EXPECT_NEAR(glm::length(off), city.settings.streetWidth * 0.25f, 0.01f) << i;
            // The lane is the one driven towards the next waypoint: on its right.
            const dt::Vec3 step = q - p;
            if (std::fabs(glm::dot(glm::normalize(step), d)) > 0.99f) {
                const dt::Vec3 forward = glm::normalize(step);
                EXPECT_GT(glm::dot(off, dt::Vec3(forward.z, 0.0f, -forward.x)), 0.0f) << i;
            }
            // Neighbours close enough to drive between, with the ground between them on the circuit.
            EXPECT_LE(glm::length(step), city.settings.streetWidth * 1.5f) << i;
            EXPECT_GT(glm::length(step), 1.0f) << i;
            for (float t : {0.25f, 0.5f, 0.75f}) EXPECT_TRUE(circuit.Covers(p + step * t)) << i;
        }
        // The line is crossed between the last waypoint and the first, nowhere else.
        const CityBox& line = circuit.checkpoints.back();
        EXPECT_TRUE(Crosses(circuit.waypoints.back(), circuit.waypoints.front(), line));
        for (std::size_t i = 0; i + 1 < circuit.waypoints.size(); ++i)
            EXPECT_FALSE(Crosses(circuit.waypoints[i], circuit.waypoints[i + 1], line)) << i;
    }
    EXPECT_GT(city.FindCircuit(CityLayout::kDowntownCircuit)->Length(),
              city.FindCircuit(CityLayout::kWaterfrontCircuit)->Length() * 1.2f);
}

TEST_P(CityCircuitsTest, TheWaterfrontRunsAlongTheQuayAndTheDowntownCircuitRoundDowntown) {
    const CityCircuit& water = *city.FindCircuit(CityLayout::kWaterfrontCircuit);
    const float quayStreet = static_cast<float>(city.settings.blocksPerSide) * city.pitch;
    const auto onQuayStreet =
        std::count_if(water.waypoints.begin(), water.waypoints.end(),
                      [&](const dt::Vec3& p) { return std::fabs(p.z - quayStreet) < 4.0f; });
    // The whole length of the quay street, a third of the loop or more.
    EXPECT_GE(static_cast<float>(onQuayStreet), static_cast<float>(water.waypoints.size()) / 3.0f);

    // Every street round the middle blocks of the city (of an even number of blocks a side) is driven.
    const CityCircuit& down = *city.FindCircuit(CityLayout::kDowntownCircuit);
    const float mid = static_cast<float>(city.settings.blocksPerSide) * 0.5f * city.pitch;
    bool left = false, right = false, near = false, far = false;
    for (const dt::Vec3& p : down.waypoints) {
        if (std::fabs(p.z - mid) < city.pitch) {
            left = left || std::fabs(p.x - (mid - city.pitch)) < 4.0f;
            right = right || std::fabs(p.x - (mid + city.pitch)) < 4.0f;
        }
        if (std::fabs(p.x - mid) < city.pitch) far = far || std::fabs(p.z - (mid + city.pitch)) < 4.0f;
        near = near || std::fabs(p.z) < 4.0f;  // the industrial side
    }
    EXPECT_TRUE(left && right && far && near);
}

TEST_P(CityCircuitsTest, CheckpointsAreCrossedInOrderAcrossTheirStreets) {
    for (const CityCircuit& circuit : city.circuits) {
        SCOPED_TRACE(circuit.name);
        ASSERT_GE(circuit.checkpoints.size(), 4u);
        const std::size_t n = circuit.waypoints.size();
        std::size_t segment = 0;
        for (std::size_t c = 0; c < circuit.checkpoints.size(); ++c) {
            const CityBox& box = circuit.checkpoints[c];
            while (segment < n &&
                   !Crosses(circuit.waypoints[segment], circuit.waypoints[(segment + 1) % n], box))
                ++segment;
            EXPECT_LT(segment, n) << "checkpoint " << c << " is not on the way after the one before";
            // As wide as the street, so no line across the street misses it.
            const dt::Vec3 size = box.size();
            EXPECT_GE(std::max(size.x, size.z), city.settings.streetWidth - 0.01f) << c;
            EXPECT_GT(box.max.y, 2.0f) << c;
        }
    }
}

TEST_P(CityCircuitsTest, EightGridSlotsFitBehindTheLineWithoutOverlapFacingTheFirstWaypoint) {
    for (const CityCircuit& circuit : city.circuits) {
        SCOPED_TRACE(circuit.name);
        ASSERT_EQ(circuit.grid.size(), static_cast<std::size_t>(CityCircuits::kGridSlots));
        const CityBox& line = circuit.checkpoints.back();
        const dt::Vec3 lineCentre = line.center();
        for (std::size_t i = 0; i < circuit.grid.size(); ++i) {
            const CitySpawnPoint& slot = circuit.grid[i];
            const dt::Vec3 forward = Heading(slot.yawDegrees);
            const dt::Vec3 toFirst = circuit.waypoints.front() - slot.position;
            EXPECT_GT(glm::dot(forward, glm::normalize(toFirst)), std::cos(glm::radians(45.0f))) << i;
            EXPECT_GT(glm::dot(lineCentre - slot.position, forward), 2.4f) << i << " is not behind the line";
            for (const dt::Vec3& corner : CarCorners(slot)) {
                EXPECT_TRUE(
                    city.streets[static_cast<std::size_t>(circuit.streets.front())].area.ContainsXZ(corner))
                    << i;
                for (const CityBox& barrier : circuit.barriers) EXPECT_FALSE(barrier.ContainsXZ(corner)) << i;
            }
            for (std::size_t j = i + 1; j < circuit.grid.size(); ++j)
                EXPECT_FALSE(Overlap(CarCorners(slot), CarCorners(circuit.grid[j]))) << i << " and " << j;
        }
        // The pole is nearest the line.
        EXPECT_LT(glm::length(circuit.grid.front().position - lineCentre),
                  glm::length(circuit.grid.back().position - lineCentre));
    }
}

TEST_P(CityCircuitsTest, BarriersCloseEverySideStreetAndLeaveTheCourseOpen) {
    for (const CityCircuit& circuit : city.circuits) {
        SCOPED_TRACE(circuit.name);
        std::vector<int> junctions;
        for (int s : circuit.streets) {
            junctions.push_back(city.streets[static_cast<std::size_t>(s)].from);
            junctions.push_back(city.streets[static_cast<std::size_t>(s)].to);
        }
        int exits = 0;
        for (std::size_t s = 0; s < city.streets.size(); ++s) {
            if (std::find(circuit.streets.begin(), circuit.streets.end(), static_cast<int>(s)) !=
                circuit.streets.end())
                continue;
            const CityStreet& street = city.streets[s];
            for (int end : {street.from, street.to}) {
                if (std::find(junctions.begin(), junctions.end(), end) == junctions.end()) continue;
                ++exits;
                // Every line from the junction down the side street, over the road
                // and its sidewalks, runs into a barrier before the street's middle.
                const dt::Vec3 j = city.junctions[static_cast<std::size_t>(end)].center;
                const dt::Vec3 out = glm::normalize(street.area.center() - dt::Vec3(j.x, 0.0f, j.z));
                const dt::Vec3 across(out.z, 0.0f, -out.x);
                const float reach = city.settings.streetWidth * 0.5f + city.settings.sidewalkWidth - 0.2f;
                for (float o = -reach; o <= reach; o += 0.5f) {
                    const dt::Vec3 a = j + across * o;
                    const dt::Vec3 b = a + out * (city.pitch * 0.5f);
                    bool blocked = false;
                    for (const CityBox& barrier : circuit.barriers)
                        blocked = blocked || (Crosses(a, b, barrier) && barrier.max.y >= 1.0f);
                    EXPECT_TRUE(blocked) << "street " << s << " open at " << o;
                }
            }
        }
        EXPECT_GT(exits, 0);
        // Stepping 40 cm off the course's paving anywhere lands on a kerb or in a barrier: no open edge.
        for (const CityBox& box : circuit.area) {
            const dt::Vec3 c = box.center();
            const dt::Vec3 corners[4] = {{box.min.x, 0, box.min.z},
                                         {box.max.x, 0, box.min.z},
                                         {box.max.x, 0, box.max.z},
                                         {box.min.x, 0, box.max.z}};
            for (int e = 0; e < 4; ++e) {
                const dt::Vec3 a = corners[e], b = corners[(e + 1) % 4];
                const int steps = static_cast<int>(glm::length(b - a));
                for (int i = 1; i < steps; ++i) {
                    const dt::Vec3 on = a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps));
                    dt::Vec3 outward = on - dt::Vec3(c.x, 0.0f, c.z);
                    outward = std::fabs(b.x - a.x) > std::fabs(b.z - a.z)
                                  ? dt::Vec3(0, 0, outward.z > 0 ? 1.0f : -1.0f)
                                  : dt::Vec3(outward.x > 0 ? 1.0f : -1.0f, 0, 0);
                    const dt::Vec3 out = on + outward * 0.4f;
                    if (circuit.Covers(out)) continue;
                    bool kerb = false;
                    for (const CityBlock& block : city.blocks) kerb = kerb || block.area.ContainsXZ(out);
                    if (kerb) continue;
                    bool barred = false;
                    for (const CityBox& barrier : circuit.barriers)
                        barred = barred || barrier.ContainsXZ(out);
                    EXPECT_TRUE(barred) << "open at " << out.x << " " << out.z;
                }
            }
        }
        // No barrier stands on the racing line.
        for (std::size_t i = 0; i < circuit.waypoints.size(); ++i)
            for (const CityBox& barrier : circuit.barriers)
                EXPECT_FALSE(Crosses(circuit.waypoints[i],
                                     circuit.waypoints[(i + 1) % circuit.waypoints.size()],
                                     CityBox{barrier.min - dt::Vec3(1.0f), barrier.max + dt::Vec3(1.0f)}))
                    << i;
    }
}

TEST_P(CityCircuitsTest, BrakeZonesCoverTheWayIntoEveryCorner) {
    for (const CityCircuit& circuit : city.circuits) {
        SCOPED_TRACE(circuit.name);
        const std::size_t n = circuit.waypoints.size();
        int corners = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const dt::Vec3& p = circuit.waypoints[i];
            const dt::Vec3 in = glm::normalize(p - circuit.waypoints[(i + n - 1) % n]);
            const dt::Vec3 out = glm::normalize(circuit.waypoints[(i + 1) % n] - p);
            // The last waypoint along a street before the way turns off it.
            const bool alongStreet = std::max(std::fabs(in.x), std::fabs(in.z)) > 0.99f;
            if (!alongStreet || glm::dot(in, out) > 0.9f) continue;
            ++corners;
            // The waypoint where the turn begins and 20 m before it lie in a zone that slows the car.
            for (float back : {0.0f, 20.0f}) {
                const dt::Vec3 at = p - in * back;
                bool slowed = false;
                for (const CityBrakeZone& zone : circuit.brakeZones)
                    slowed = slowed || (zone.area.ContainsXZ(at) && zone.targetSpeed > 5.0f &&
                                        zone.targetSpeed < 60.0f);
                EXPECT_TRUE(slowed) << "corner at waypoint " << i << ", " << back << " m before";
            }
        }
        EXPECT_GE(corners, 4);
        // Every corner is the wide kind, turned away from the lane's side.
        for (const CityBrakeZone& zone : circuit.brakeZones)
            EXPECT_EQ(zone.targetSpeed, CityCircuits::kWideCornerSpeed);
    }
}

TEST_P(CityCircuitsTest, StartLotsHoldTheGridAndKeepClearOfTheOtherLots) {
    for (const CityCircuit& circuit : city.circuits) {
        SCOPED_TRACE(circuit.name);
        EXPECT_EQ(circuit.lot, "race_" + circuit.name);
        const CityLot* lot = city.FindLot(circuit.lot);
        ASSERT_NE(lot, nullptr);
        for (const CitySpawnPoint& slot : circuit.grid) {
            const dt::Vec3 local = slot.position - lot->center;
            EXPECT_LE(std::fabs(glm::dot(local, lot->Right())), lot->size.x * 0.5f);
            EXPECT_LE(std::fabs(glm::dot(local, lot->Forward())), lot->size.z * 0.5f);
        }
        for (const CityLot& other : city.lots) {
            if (other.name == lot->name) continue;
            // Neither lot's centre-to-edge reach covers the other's centre.
            const dt::Vec3 d = other.center - lot->center;
            const float reach = glm::length(dt::Vec3(lot->size.x, 0.0f, lot->size.z)) * 0.5f +
                                glm::length(dt::Vec3(other.size.x, 0.0f, other.size.z)) * 0.5f;
            const bool apartAlong = std::fabs(glm::dot(d, lot->Forward())) >
                                    lot->size.z * 0.5f + std::max(other.size.x, other.size.z) * 0.5f;
            const bool apartAcross = std::fabs(glm::dot(d, lot->Right())) >
                                     lot->size.x * 0.5f + std::max(other.size.x, other.size.z) * 0.5f;
            EXPECT_TRUE(glm::length(dt::Vec3(d.x, 0.0f, d.z)) > reach || apartAlong || apartAcross)
                << other.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cities, CityCircuitsTest,
                         ::testing::Values(Case{1, 4}, Case{2, 4}, Case{3, 4}, Case{4, 4}, Case{5, 4},
                                           Case{6, 6}, Case{7, 8}));

TEST(CityCircuits, ASmallCityHasOnlyTheCircuitsThatFitWithoutAnError) {
    dt::LogCapture log;
    struct Small {
        int blocks;
        bool waterfront;
    };
    for (const Small small : {Small{1, false}, Small{2, true}, Small{3, true}}) {
        CitySettings settings;
        settings.blocksPerSide = small.blocks;
        const CityLayout city = CityGenerator::Generate(settings);
        EXPECT_EQ(city.FindCircuit(CityLayout::kWaterfrontCircuit) != nullptr, small.waterfront)
            << small.blocks;
        EXPECT_EQ(city.FindLot("race_waterfront") != nullptr, small.waterfront) << small.blocks;
        EXPECT_EQ(city.FindCircuit(CityLayout::kDowntownCircuit), nullptr) << small.blocks;
        EXPECT_EQ(city.FindLot("race_downtown"), nullptr) << small.blocks;
    }
    // The other families' lots crowd a small city, so a start may overlap one
    // (a warning); a circuit that does not fit is left out without an error.
    for (const auto& line : log.Lines()) EXPECT_NE(line.level, dt::LogLevel::Error) << line.text;
}

}  // namespace
