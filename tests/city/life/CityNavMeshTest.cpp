// The navigation mesh of a small generated city: its areas where the builder
// and the crossings put them, a pedestrian's path from block to block over a
// crossing, the cache read on a second load, and the switch that skips it.
#include "city/life/CityNavMesh.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "content/city/CityBuilder.h"
#include "content/city/CityGenerator.h"
#include "tests/city/life/CityLifeFixture.h"

using namespace drivetown;

namespace city_life_test {
namespace {

constexpr std::uint16_t kWalking = dt::NavAreaBit(dt::NavArea::Sidewalk) |
                                   dt::NavAreaBit(dt::NavArea::Crossing) | dt::NavAreaBit(dt::NavArea::Park);

class CityNavMeshTest : public CityLifeTest {
protected:
    void SetUp() override {
        CityLifeTest::SetUp();
        CitySettings settings;
        settings.blocksPerSide = 2;
        layout = CityGenerator::Generate(settings);
        CityBuilder::Build(layout);
        folder = std::filesystem::temp_directory_path() /
                 ("city_nav_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        CityNavMesh::enabled = true;
        dt::Navigation::Instance().ResetForTests();
        std::filesystem::remove_all(folder);
        CityLifeTest::TearDown();
    }

    // Whether the mesh has a polygon of `areas` within a few centimetres under `point`.
    static bool AreaAt(const dt::Vec3& point, std::uint16_t areas) {
        dt::Vec3 onMesh;
        return dt::Navigation::Instance().SamplePosition(point, 0.3f, onMesh, areas);
    }

    CityLayout layout;
    std::filesystem::path folder;
};

TEST_F(CityNavMeshTest, AreasLieWhereTheCityHasThem) {
    ASSERT_EQ(CityNavMesh::Load(layout, folder), dt::Navigation::Source::Built);
    ASSERT_FALSE(layout.streets.empty());
    const CityStreet& street = layout.streets.front();
    const dt::Vec3 middle(street.area.center().x, 0.0f, street.area.center().z);
    EXPECT_TRUE(AreaAt(middle, dt::NavAreaBit(dt::NavArea::Road)));
    EXPECT_FALSE(AreaAt(middle, kWalking)) << "the middle of a street is no place to walk";

    // A crossing at the street's end, a stride in from the junction.
    const dt::Vec3 along = layout.junctions[street.to].center - layout.junctions[street.from].center;
    dt::Vec3 crossing = middle;
    if (std::fabs(along.x) >= std::fabs(along.z))
        crossing.x = street.area.min.x + 1.0f;
    else
        crossing.z = street.area.min.z + 1.0f;
    EXPECT_TRUE(AreaAt(crossing, dt::NavAreaBit(dt::NavArea::Crossing)));
    EXPECT_FALSE(AreaAt(crossing, dt::NavAreaBit(dt::NavArea::Road)));

    bool sawPark = false;
    for (const CityBlock& block : layout.blocks) {
        // The sidewalk ring: half a sidewalk in from the kerb.
        const dt::Vec3 ring(block.area.min.x + layout.settings.sidewalkWidth * 0.5f, block.area.max.y,
                            block.area.center().z);
        EXPECT_TRUE(AreaAt(ring, dt::NavAreaBit(block.park ? dt::NavArea::Park : dt::NavArea::Sidewalk)));
        sawPark = sawPark || block.park;
    }
    EXPECT_TRUE(sawPark);
}

TEST_F(CityNavMeshTest, APedestrianCrossesTheStreetOnACrossing) {
    ASSERT_EQ(CityNavMesh::Load(layout, folder), dt::Navigation::Source::Built);
    ASSERT_GE(layout.blocks.size(), 2u);
    const CityBlock& a = layout.blocks[0];
    const CityBlock& b = layout.blocks[1];
    const float w = layout.settings.sidewalkWidth * 0.5f;
    const dt::Vec3 from(a.area.center().x, a.area.max.y, a.area.min.z + w);
    const dt::Vec3 to(b.area.center().x, b.area.max.y, b.area.min.z + w);
    std::vector<dt::Vec3> corners;
    ASSERT_TRUE(dt::Navigation::Instance().FindPath(from, to, corners, kWalking));
    // Every corner of the path is on a walking area, none on the bare road.
    for (const dt::Vec3& corner : corners)
        EXPECT_TRUE(AreaAt(corner, kWalking)) << corner.x << " " << corner.z;
    // A car's mask has no way onto the sidewalk.
    EXPECT_FALSE(dt::Navigation::Instance().FindPath(from, to, corners, dt::NavAreaBit(dt::NavArea::Road)));
}

TEST_F(CityNavMeshTest, ASecondLoadReadsTheCacheAndAnotherLayoutBuilds) {
    ASSERT_EQ(CityNavMesh::Load(layout, folder), dt::Navigation::Source::Built);
    dt::Navigation::Instance().Clear();
    EXPECT_EQ(CityNavMesh::Load(layout, folder), dt::Navigation::Source::Cache);
    EXPECT_TRUE(dt::Navigation::Instance().ready());

    CityLayout other = layout;
    other.settings.seed += 1;
    other.junctions.front().center.x += 1.0f;
    ASSERT_NE(CityNavMesh::Key(other), CityNavMesh::Key(layout));
    EXPECT_EQ(CityNavMesh::Load(other, folder), dt::Navigation::Source::Built);
}

TEST_F(CityNavMeshTest, SwitchedOffItBuildsNothing) {
    CityNavMesh::enabled = false;
    EXPECT_EQ(CityNavMesh::Load(layout, folder), dt::Navigation::Source::None);
    EXPECT_FALSE(dt::Navigation::Instance().ready());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace city_life_test
