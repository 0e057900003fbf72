// The generated city as data: determinism, the road graph and what lies where.
#include <gtest/gtest.h>

#include <algorithm>
#include <queue>
#include <string>
#include <vector>

#include "content/city/CityGenerator.h"
#include "platform/engine/LogCapture.h"

using namespace drivetown;

namespace {

// Generates city layouts from seeded settings and checks them as plain data, with no scene or
// physics. The first tests cover the generator itself: equal seeds give equal hashes, and bad
// settings are replaced with a warning. The parameterised fixture then makes a city of two to four
// blocks a side for each case and checks the road graph, sidewalks, buildings, harbour and named
// lots against each other. Helpers carry the geometry: OnPavement tells street from block, Reached
// walks the road links, and Footprint turns a lot into a box. Several lot rules loosen on cities
// below four blocks a side.
CitySettings Seeded(std::uint64_t seed) {
    CitySettings s;
    s.seed = seed;
    return s;
}

// On the paved land and in no block: a street, a junction or the quay.
bool OnPavement(const CityLayout& city, const dt::Vec3& p) {
    if (!city.ground.ContainsXZ(p)) return false;
    // The comparisons are strict, so a point exactly on a kerb edge still counts as pavement.
    // Sidewalks are part of a block's area and do not.
    for (const CityBlock& b : city.blocks)
        if (p.x > b.area.min.x && p.x < b.area.max.x && p.z > b.area.min.z && p.z < b.area.max.z)
            return false;
    return true;
}

// Every point reached from point 0 following the links (or against them).
std::vector<bool> Reached(const CityLayout& city, bool backwards) {
    const std::size_t n = city.roadPoints.size();
    // The links are copied into lists of their own so that one search serves both directions.
    std::vector<std::vector<int>> links(n);
    for (std::size_t i = 0; i < n; ++i)
        for (int next : city.roadPoints[i].next) {
            // Going backwards, a link 3 -> 5 is stored as 5 -> 3. A point found that way is one
            // that can itself drive to point 0.
            if (backwards)
                links[static_cast<std::size_t>(next)].push_back(static_cast<int>(i));
            else
                links[i].push_back(next);
        }
    std::vector<bool> seen(n, false);
    std::queue<int> open;
    // The search starts at point 0, so the city must have at least one road point. The caller
    // asserts that first.
    open.push(0);
    seen[0] = true;
    while (!open.empty()) {
        const int at = open.front();
        open.pop();
        for (int next : links[static_cast<std::size_t>(at)])
            if (!seen[static_cast<std::size_t>(next)]) {
                // A point is marked when it is queued, not when it is taken out, so it enters the
                // queue once and loops in the road graph come to an end.
                seen[static_cast<std::size_t>(next)] = true;
                open.push(next);
            }
    }
    return seen;
}

TEST(CityGenerator, TheSameSeedGivesTheSameCityAndAnotherSeedAnother) {
    const std::uint64_t a = CityGenerator::Generate(Seeded(7)).Hash();
    // The second city is generated afresh, so anything in the generator that varied between runs
    // and reached the hash would show here.
    EXPECT_EQ(a, CityGenerator::Generate(Seeded(7)).Hash());
    EXPECT_NE(a, CityGenerator::Generate(Seeded(8)).Hash());
}

TEST(CityGenerator, SettingsOutOfRangeAreLoggedAndReplaced) {
    // The capture has to exist before Generate runs, or the warnings would be missed.
    dt::LogCapture log;
    CitySettings s;
    s.blocksPerSide = 0;
    // A sidewalk as wide as the block would leave no room inside it, since one runs along both
    // sides. Twice its width must stay below the block size.
    s.sidewalkWidth = s.blockSize;
    const CityLayout city = CityGenerator::Generate(s);
    EXPECT_EQ(city.settings.blocksPerSide, CitySettings{}.blocksPerSide);
    EXPECT_LT(city.settings.sidewalkWidth * 2.0f, city.settings.blockSize);
    EXPECT_TRUE(log.Contains(dt::LogLevel::Warning, "City: blocks per side out of range, using the default"));
    EXPECT_TRUE(log.Contains(dt::LogLevel::Warning, "City: sidewalk width out of range, using the default"));
    // The replaced settings must still give a usable city, not just pass the range checks.
    EXPECT_FALSE(city.buildings.empty());
}

class CityLayoutTest : public ::testing::TestWithParam<int> {
protected:
    // A new city is generated for each test from its parameter, which gives both seed and size.
    // Parameter 4 gives seed 4 * 977 + 3 = 3911 and 2 + 4 % 3 = 3 blocks a side.
    CityLayout city = [] {
        CitySettings s = Seeded(static_cast<std::uint64_t>(GetParam()) * 977u + 3u);
        s.blocksPerSide = 2 + GetParam() % 3;
        return CityGenerator::Generate(s);
    }();
};

TEST_P(CityLayoutTest, TheRoadGraphIsConnectedAndRunsOnStreets) {
    ASSERT_FALSE(city.roadPoints.empty());
    const std::vector<bool> forward = Reached(city, false);
    const std::vector<bool> backward = Reached(city, true);
    for (std::size_t i = 0; i < city.roadPoints.size(); ++i) {
        const CityRoadPoint& p = city.roadPoints[i];
        // Reaching a point from 0 and getting back to 0 from it, for every point, means any point
        // can be driven to from any other by way of 0.
        EXPECT_TRUE(forward[i] && backward[i]) << "point " << i << " is cut off";
        EXPECT_FALSE(p.next.empty()) << "point " << i << " is a dead end";
        EXPECT_TRUE(OnPavement(city, p.position)) << "point " << i;
        EXPECT_FLOAT_EQ(p.position.y, 0.0f);
        for (int next : p.next) {
            const dt::Vec3 q = city.roadPoints[static_cast<std::size_t>(next)].position;
            // Both ends of a link can be on the road while the straight line between them cuts a
            // block's corner, so three points in between are checked too.
            for (float t : {0.25f, 0.5f, 0.75f})
                EXPECT_TRUE(OnPavement(city, p.position + (q - p.position) * t)) << i << " -> " << next;
        }
    }
}

TEST_P(CityLayoutTest, SidewalkPointsAreOnSidewalksOffTheRoadsAndClearOfBuildings) {
    ASSERT_FALSE(city.sidewalkPoints.empty());
    for (const CitySidewalkPoint& p : city.sidewalkPoints) {
        const CityBlock& block = city.blocks[static_cast<std::size_t>(p.block)];
        EXPECT_TRUE(block.area.ContainsXZ(p.position));
        // Inside the block's area but outside its inner part leaves the ring between them, which
        // is the sidewalk.
        EXPECT_FALSE(block.inner.ContainsXZ(p.position));
        EXPECT_FALSE(OnPavement(city, p.position));
        EXPECT_FLOAT_EQ(p.position.y, city.settings.kerbHeight);
        for (const CityBuilding& b : city.buildings) EXPECT_FALSE(b.box.ContainsXZ(p.position));
    }
}

TEST_P(CityLayoutTest, TheSpawnPointIsOnAStreetAndBuildingsAreOffThem) {
    EXPECT_TRUE(OnPavement(city, city.spawn.position));
    // OnPavement also accepts the quay, so the quay has to be ruled out separately.
    EXPECT_FALSE(city.harbour.quay.ContainsXZ(city.spawn.position));
    ASSERT_FALSE(city.buildings.empty());
    for (const CityBuilding& b : city.buildings) {
        for (const CityStreet& s : city.streets) EXPECT_FALSE(b.box.OverlapsXZ(s.area));
        // Both boxes are aligned to the axes, so having the two opposite corners inside puts the
        // whole building inside.
        EXPECT_TRUE(city.blocks[static_cast<std::size_t>(b.block)].inner.ContainsXZ(b.box.min));
        EXPECT_TRUE(city.blocks[static_cast<std::size_t>(b.block)].inner.ContainsXZ(b.box.max));
        EXPECT_FALSE(city.blocks[static_cast<std::size_t>(b.block)].park);
    }
    // The index is checked before it is used, because a negative one would be read as a huge
    // unsigned position.
    ASSERT_GE(city.parkBlock, 0);
    const CityBlock& park = city.blocks[static_cast<std::size_t>(city.parkBlock)];
    EXPECT_TRUE(park.park);
    EXPECT_FALSE(city.trees.empty());
    for (const CityTree& t : city.trees) EXPECT_TRUE(park.inner.ContainsXZ(t.base));
}

TEST_P(CityLayoutTest, TheHarbourHoldsDeepWaterBeyondTheQuay) {
    const CityBox& water = city.harbour.water;
    // The water is at least 3 deep and its surface lies below street level. A surface at -1 would
    // need a floor at -4 or lower.
    EXPECT_GE(water.max.y - water.min.y, 3.0f);
    EXPECT_FLOAT_EQ(water.max.y, city.harbour.surfaceHeight);
    EXPECT_LT(city.harbour.surfaceHeight, 0.0f);
    EXPECT_FALSE(water.OverlapsXZ(city.ground));
    // The water starts exactly where the ground ends, leaving no gap. Together with the check
    // above, this means that boxes sharing only an edge must not count as overlapping.
    EXPECT_FLOAT_EQ(water.min.z, city.ground.max.z);
    for (const CityBlock& b : city.blocks) EXPECT_FALSE(water.OverlapsXZ(b.area));
}

// The lot's footprint in the world (its yaw is a multiple of 90 degrees).
CityBox Footprint(const CityLot& lot) {
    // At a multiple of 90 degrees each world axis takes its length from just one of the two terms,
    // and the absolute value drops the sign. A lot 4 wide and 10 long, turned by 90 degrees, gets
    // half extents of 5 in x and 2 in z. Other angles would give a wrong box.
    const dt::Vec3 half = glm::abs(lot.Right() * lot.size.x + lot.Forward() * lot.size.z) * 0.5f;
    return CityBox{dt::Vec3(lot.center.x - half.x, 0.0f, lot.center.z - half.z),
                   dt::Vec3(lot.center.x + half.x, 0.0f, lot.center.z + half.z)};
}

TEST_P(CityLayoutTest, EveryNamedLotIsThereOnceAndFoundByName) {
    std::vector<std::string> names = {"gas_station_1",         "gas_station_2",  "car_service",
                                      "police_blinker_pickup", "delivery_start", "delivery_finish",
                                      "race_waterfront"};
    // The downtown circuit, and so its start lot, is expected from four blocks a side upwards.
    if (city.settings.blocksPerSide >= 4) names.push_back("race_downtown");
    for (int i = 1; i <= CityLayout::kMoneyPickupCount; ++i)
        names.push_back("money_pickup_" + std::to_string(i));
    for (const char* name :
         {"robbery_atm_1", "robbery_atm_2", "robbery_atm_theft", "robbery_atm_drop", "robbery_jewelry",
          "robbery_wheels", "robbery_bandits", "trailer_depot", "trailer_drop"})
        names.emplace_back(name);
    for (int i = 1; i <= CityLayout::kPolicePostCount; ++i)
        names.push_back("police_post_" + std::to_string(i));
    for (std::string_view name : CityLayout::kPassengerLots) names.emplace_back(name);
    for (const std::string& name : names) {
        const CityLot* lot = city.FindLot(name);
        ASSERT_NE(lot, nullptr) << name;
        EXPECT_EQ(lot->name, name);
        EXPECT_GT(lot->size.x, 0.0f);
        EXPECT_GT(lot->size.z, 0.0f);
    }
    // Every expected name has been found by now, so an equal count leaves no room for a duplicate
    // or an unlisted lot. A new kind of lot must be added to the list above.
    EXPECT_EQ(city.lots.size(), names.size());
    EXPECT_EQ(city.FindLot("gas_station_3"), nullptr);
    EXPECT_EQ(city.LotsStartingWith("money_pickup_").size(),
              static_cast<std::size_t>(CityLayout::kMoneyPickupCount));
}

TEST_P(CityLayoutTest, StationsAndPickupsLieInALaneTheCarDrivesAlong) {
    std::vector<const CityLot*> onLanes = city.LotsStartingWith("money_pickup_");
    for (const CityLot* post : city.LotsStartingWith("police_post_")) onLanes.push_back(post);
    for (std::string_view name : CityLayout::kPassengerLots) onLanes.push_back(city.FindLot(name));
    for (std::string_view name : {"gas_station_1", "gas_station_2", "police_blinker_pickup"})
        onLanes.push_back(city.FindLot(name));
    for (const CityLot* lot : onLanes) {
        SCOPED_TRACE(lot->name);
        ASSERT_GE(lot->street, 0);
        EXPECT_TRUE(city.streets[static_cast<std::size_t>(lot->street)].area.ContainsXZ(lot->center));
        EXPECT_FLOAT_EQ(lot->center.y, 0.0f);
        for (const CityBuilding& b : city.buildings) EXPECT_FALSE(b.box.OverlapsXZ(Footprint(*lot)));
        // A lane point of the lot's street inside it, leading on along the lot's forward.
        bool driven = false;
        for (const CityRoadPoint& p : city.roadPoints) {
            // A point counts only if it is on the lot's own street and within its footprint, so
            // lanes of a crossing street do not qualify.
            if (p.street != lot->street || !Footprint(*lot).ContainsXZ(p.position)) continue;
            for (int next : p.next) {
                const dt::Vec3 step = city.roadPoints[static_cast<std::size_t>(next)].position - p.position;
                // A positive dot product means the link leads the way the lot faces. With forward
                // (0,0,1), a step of (0,0,5) gives 5, while the opposite lane's (0,0,-5) gives -5
                // and does not count.
                if (glm::dot(step, lot->Forward()) > 0.0f) driven = true;
            }
        }
        EXPECT_TRUE(driven);
    }
    // The pumps stand on the block beside the lane: its kerb is the lot's right edge.
    for (std::string_view name : CityLayout::kGasStationLots) {
        // At takes local coordinates, with x to the lot's right. For a lot 6 wide, the point at
        // 2.9 must be on the street and the one at 3.1 on the block.
        const CityLot* gas = city.FindLot(name);
        ASSERT_GE(gas->block, 0);
        const CityBox& block = city.blocks[static_cast<std::size_t>(gas->block)].area;
        EXPECT_FALSE(block.ContainsXZ(gas->At(dt::Vec3(gas->size.x * 0.5f - 0.1f, 0.0f, 0.0f))));
        EXPECT_TRUE(block.ContainsXZ(gas->At(dt::Vec3(gas->size.x * 0.5f + 0.1f, 0.0f, 0.0f))));
        EXPECT_NE(gas->street, city.FindLot("car_service")->street);
    }
    EXPECT_NE(city.FindLot("gas_station_1")->street, city.FindLot("gas_station_2")->street);
}

TEST_P(CityLayoutTest, TheRobberyLotsLieInLanesApartAndTheTrailerGoesToAParallelStreet) {
    std::vector<const CityLot*> robbery = city.LotsStartingWith("robbery_");
    for (const CityLot* lot : city.LotsStartingWith("trailer_")) robbery.push_back(lot);
    // Seven robbery lots and two trailer lots. The exact count keeps the loop from passing on a
    // shorter list.
    ASSERT_EQ(robbery.size(), 9u);
    for (const CityLot* lot : robbery) {
        SCOPED_TRACE(lot->name);
        ASSERT_GE(lot->street, 0);
        EXPECT_TRUE(city.streets[static_cast<std::size_t>(lot->street)].area.ContainsXZ(lot->center));
        EXPECT_GE(lot->block, 0) << "a block beside it for the store, the ATM or the parked trailer";
        for (const CityBuilding& b : city.buildings) EXPECT_FALSE(b.box.OverlapsXZ(Footprint(*lot)));
        // Well apart in a city of the usual size; a small one, crowded by the
        // families laid before, packs them as close as it must.
        const float apart = city.settings.blocksPerSide >= 4 ? 20.0f : 0.0f;
        for (const CityLot& other : city.lots) {
            // The lot is recognised by address, which works because the search returns pointers
            // into city.lots. Otherwise it would be measured against itself at distance 0 and fail
            // the 20 m rule.
            if (&other == lot) continue;
            const dt::Vec3 d = other.center - lot->center;
            EXPECT_GE(glm::length(dt::Vec3(d.x, 0.0f, d.z)), apart) << other.name;
        }
    }
    const CityLot* depot = city.FindLot("trailer_depot");
    const CityLot* drop = city.FindLot("trailer_drop");
    const auto alongX = [&](const CityLot* lot) { return std::abs(lot->Forward().x) > 0.5f; };
    EXPECT_EQ(alongX(depot), alongX(drop));
    // The distance is taken across the direction of travel: in z for lots facing along x, and in x
    // for the others. Parallel streets are one pitch apart, so more than half a pitch puts the two
    // lots on different lines.
    const float across = alongX(depot) ? std::abs(depot->center.z - drop->center.z)
                                       : std::abs(depot->center.x - drop->center.x);
    EXPECT_GT(across, city.pitch * 0.5f) << "not the same line of the grid";
}

TEST_P(CityLayoutTest, PolicePostsStandApartOnStreetsOfTheirOwnAndOnStraightRunsWhereTheCityHasThem) {
    const std::vector<const CityLot*> posts = city.LotsStartingWith("police_post_");
    ASSERT_EQ(posts.size(), static_cast<std::size_t>(CityLayout::kPolicePostCount));
    const auto flat = [](const dt::Vec3& a, const dt::Vec3& b) {
        return glm::length(dt::Vec3(a.x - b.x, 0.0f, a.z - b.z));
    };
    // Four blocks a side leave room for the full rule, at least for the first
    // two (drawn first from the straight runs); smaller cities take what fits.
    const bool roomy = city.settings.blocksPerSide >= 4;
    for (const CityLot* post : posts) {
        SCOPED_TRACE(post->name);
        // The posts keep clear of the lots laid before them; the families laid
        // after keep clear of the posts by their own rules.
        for (const CityLot& other : city.lots) {
            // Stopping at the post itself, not skipping it, limits the check to lots laid earlier.
            // It depends on city.lots keeping the order in which they were laid, so sorting that
            // list would change what is tested.
            if (&other == post) break;
            EXPECT_GE(flat(other.center, post->center), roomy ? 30.0f : 12.0f) << other.name;
            if (other.name.starts_with("police_post_")) {
                // Posts are compared with earlier posts only, which still covers each pair once.
                EXPECT_NE(other.street, post->street);
            }
        }
        // The straight run is required of the first two posts in a roomy city. The third may stand
        // wherever there was space.
        if (!roomy || post->name == "police_post_3") continue;
        // A lane point a whole street behind and one ahead, on the same line:
        // a car meets the post coming straight on.
        for (float along : {-city.pitch, city.pitch}) {
            // The point is set out from the post along its own forward axis, one pitch back and
            // then one pitch ahead, whichever way the street runs.
            const dt::Vec3 there = post->At(dt::Vec3(0.0f, 0.0f, along));
            float nearest = 1e9f;
            for (const CityRoadPoint& p : city.roadPoints)
                nearest = std::min(nearest, flat(p.position, there));
            EXPECT_LT(nearest, 1.0f) << "at " << along << " m";
        }
    }
}

TEST_P(CityLayoutTest, TheCarServiceHasABlockQuarterOfItsOwnOpeningToItsStreet) {
    const CityLot* service = city.FindLot("car_service");
    ASSERT_GE(service->block, 0);
    const CityBlock& block = city.blocks[static_cast<std::size_t>(service->block)];
    EXPECT_FALSE(block.park);
    EXPECT_TRUE(block.inner.ContainsXZ(service->center));
    // The lot stands on the block at kerb height, unlike the lane lots, which lie at street level.
    EXPECT_FLOAT_EQ(service->center.y, city.settings.kerbHeight);
    for (const CityBuilding& b : city.buildings) EXPECT_FALSE(b.box.OverlapsXZ(Footprint(*service)));
    // Straight out of its front, across the sidewalk, lies its street, on the block's side.
    const dt::Vec3 out = service->At(
        dt::Vec3(0.0f, 0.0f,
                 service->size.z * 0.5f + city.settings.sidewalkWidth + city.settings.streetWidth * 0.25f));
    ASSERT_GE(service->street, 0);
    EXPECT_TRUE(city.streets[static_cast<std::size_t>(service->street)].area.ContainsXZ(out));
    EXPECT_NE(service->side, 0);
}

TEST(CityGenerator, LotsAreInTheLayoutHash) {
    CityLayout city = CityGenerator::Generate(Seeded(7));
    const std::uint64_t before = city.Hash();
    // A shift of one centimetre in one lot must change the hash, and so must a changed name once
    // the shift is taken back.
    city.lots.back().center.x += 0.01f;
    EXPECT_NE(city.Hash(), before);
    city.lots.back().center.x -= 0.01f;
    city.lots.back().name += "x";
    EXPECT_NE(city.Hash(), before);
}

// Six parameters give each size twice with different seeds: 0 and 3 make two blocks a side, 1 and
// 4 three, 2 and 5 four. The stricter rules for roomy cities are therefore tested by 2 and 5
// alone.
INSTANTIATE_TEST_SUITE_P(Seeds, CityLayoutTest, ::testing::Values(0, 1, 2, 3, 4, 5));

}  // namespace
