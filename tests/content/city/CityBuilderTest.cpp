// The city built into a scene: objects, colliders, kerbs and the water volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "content/city/CityBuilder.h"
#include "content/city/CityGenerator.h"
#include "platform/engine/TestResets.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "tests/platform/physics/PhysicsFixture.h"

using namespace drivetown;

namespace {

// Builds a small generated city into a physics scene and checks what the scene then holds: object
// counts, mesh triangles, ground heights found by ray casts, and the water trigger. The fixture
// tests share the layout `city` and the built `root`, so the numbers they expect come from the
// layout and not from constants. The district tests further down skip the fixture: they generate
// their own layouts, and the one that builds a scene resets the engine state itself. Most checks
// walk the renderers or colliders under the root, or drop a ray with GroundHeight.
class CityBuilderTest : public dt::test::PhysicsTest {
protected:
    void SetUp() override {
        // The base fixture has to be set up before the city is built into its scene.
        PhysicsTest::SetUp();
        CitySettings s;
        s.seed = 11;
        s.blocksPerSide = 2;
        city = CityGenerator::Generate(s);
        root = CityBuilder::Build(city);
        // One frame runs between building the city and the first ray cast of any test.
        Frames(1);
    }
    // The height a ray cast straight down at (x, z) hits solid ground, or NaN.
    float GroundHeight(const dt::Vec3& at) {
        // Only x and z of `at` are used. The ray starts at y 50 and is 100 long, so it finds
        // surfaces down to y -50. A miss gives NaN, which fails every EXPECT_NEAR it reaches, so a
        // hole in the ground cannot pass as height zero.
        dt::RaycastHit hit;
        if (!dt::Physics::Raycast(dt::Vec3(at.x, 50.0f, at.z), dt::Vec3(0.0f, -1.0f, 0.0f), 100.0f,
                                  dt::kAllLayers, hit))
            return std::numeric_limits<float>::quiet_NaN();
        return hit.point.y;
    }
    CityLayout city;
    dt::GameObject* root = nullptr;
};

TEST_F(CityBuilderTest, EveryPartIsStaticAndSolidPartsCollide) {
    const std::vector<dt::MeshRenderer*> renderers = root->GetComponentsInChildren<dt::MeshRenderer>();
    ASSERT_FALSE(renderers.empty());
    for (const dt::MeshRenderer* r : renderers) EXPECT_TRUE(r->isStatic()) << r->gameObject()->name();
    // The exact count catches a part that lost its collider as well as one that gained a second.
    // The first 1 is the ground, the last two are the sea floor and the water.
    const std::vector<dt::BoxCollider*> colliders = root->GetComponentsInChildren<dt::BoxCollider>();
    // Ground, blocks, buildings, tree trunks, poles, sea floor and the water volume.
    EXPECT_EQ(colliders.size(), 1 + city.blocks.size() + city.buildings.size() + city.trees.size() +
                                    city.streetLights.size() + 1 + 1);
    for (const dt::BoxCollider* c : colliders) EXPECT_EQ(c->attachedRigidbody(), nullptr);
    EXPECT_EQ(root->GetComponentsInChildren<dt::Light>().size(), city.streetLights.size());
}

// Whether `p` lies on `lot` grown by `margin` on every side.
bool OnLot(const CityLot& lot, const dt::Vec3& p, float margin) {
    // The offset is measured along the lot's own axes, so a turned lot works as well as a straight
    // one, and height plays no part. With size.x 6 and margin 2, a point counts while it is less
    // than 5 to either side of the centre.
    const dt::Vec3 d = p - lot.center;
    const float x = glm::dot(d, lot.Right()), z = glm::dot(d, lot.Forward());
    return std::abs(x) < lot.size.x * 0.5f + margin && std::abs(z) < lot.size.z * 0.5f + margin;
}

TEST_F(CityBuilderTest, FacadeDetailsAndStreetFurnitureKeepClearOfTheNamedLots) {
    ASSERT_FALSE(city.lots.empty());
    // Both counters must end above zero. Without them a renamed object would match neither word
    // and the test would pass having checked nothing.
    int furniture = 0, details = 0;
    for (const dt::MeshRenderer* r : root->GetComponentsInChildren<dt::MeshRenderer>()) {
        const std::string& name = r->gameObject()->name();
        const bool isFurniture = name.find("furniture") != std::string::npos;
        const bool isDetail = name.find("details") != std::string::npos;
        if (!isFurniture && !isDetail) continue;
        (isFurniture ? furniture : details)++;
        // Room for what the lot's system puts at its edges (the pumps on the sidewalk).
        const float margin = isFurniture ? 2.0f : 0.0f;
        const dt::Mesh& mesh = *r->mesh();
        const auto& p = mesh.positions();
        const auto& i = mesh.indices();
        // Writing the bound as `t + 2 < size` keeps an empty index list out of the loop, where
        // `size - 2` would wrap round in unsigned arithmetic.
        for (std::size_t t = 0; t + 2 < i.size(); t += 3) {
            // Mesh positions are local to their object, so the centre is moved into the world
            // before it is compared with the lots.
            const dt::Vec3 centre =
                r->transform()->TransformPoint((p[i[t]] + p[i[t + 1]] + p[i[t + 2]]) / 3.0f);
            for (const CityLot& lot : city.lots)
                ASSERT_FALSE(OnLot(lot, centre, margin)) << name << " on " << lot.name;
        }
    }
    EXPECT_GT(furniture, 0);
    EXPECT_GT(details, 0);
}

TEST_F(CityBuilderTest, StreetsAreAtZeroAndKerbsAreSteps) {
    EXPECT_NEAR(GroundHeight(city.spawn.position), 0.0f, 1e-3f);
    // A stride of 7 here, and of 5 for the sidewalks, samples points across the whole city without
    // a ray for each one.
    for (std::size_t i = 0; i < city.roadPoints.size(); i += 7)
        EXPECT_NEAR(GroundHeight(city.roadPoints[i].position), 0.0f, 1e-3f);
    for (std::size_t i = 0; i < city.sidewalkPoints.size(); i += 5)
        EXPECT_NEAR(GroundHeight(city.sidewalkPoints[i].position), city.settings.kerbHeight, 1e-3f);
    // Either side of a kerb edge.
    const CityBox& block = city.blocks[0].area;
    // Five centimetres outside the block's low x edge the ray meets the street, and five
    // centimetres inside it meets the raised sidewalk, so the step lies within those 10 cm.
    EXPECT_NEAR(GroundHeight(dt::Vec3(block.min.x - 0.05f, 0.0f, block.center().z)), 0.0f, 1e-3f);
    EXPECT_NEAR(GroundHeight(dt::Vec3(block.min.x + 0.05f, 0.0f, block.center().z)), city.settings.kerbHeight,
                1e-3f);
}

// Every street is painted: its lane lines between the crossings at its ends,
// all on the road, facing up, with the lines' texture running along it.
TEST_F(CityBuilderTest, LaneLinesAndCrossingsLieOnEveryStreetFacingUp) {
    const dt::GameObject* lines = nullptr;
    const dt::GameObject* crossings = nullptr;
    for (const dt::MeshRenderer* r : root->GetComponentsInChildren<dt::MeshRenderer>()) {
        if (r->gameObject()->name() == "Road lines") lines = r->gameObject();
        if (r->gameObject()->name() == "Crossings") crossings = r->gameObject();
    }
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(crossings, nullptr);
    // A street has one quad of lane lines and two of crossings, and a quad takes 6 indices. Twelve
    // streets would need 72 indices for the lines and 144 for the crossings.
    for (const auto& [object, perStreet] : {std::pair{lines, 1u}, std::pair{crossings, 2u}}) {
        const dt::Mesh& mesh = *object->GetComponent<dt::MeshRenderer>()->mesh();
        const auto& p = mesh.positions();
        const auto& i = mesh.indices();
        EXPECT_EQ(i.size(), city.streets.size() * perStreet * 6) << object->name();
        for (std::size_t t = 0; t + 2 < i.size(); t += 3) {
            const dt::Vec3 a = p[i[t]], b = p[i[t + 1]], c = p[i[t + 2]];
            // The winding decides which way a triangle faces. With a at the origin, b at (0,0,1)
            // and c at (1,0,0), the cross product is (0,1,0), which points up.
            EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f) << object->name() << " triangle " << t / 3;
            const dt::Vec3 centre = (a + b + c) / 3.0f;
            // The paint lies 1 cm above the road surface at zero. The positions are used without
            // the object's transform, so this and the street check take mesh coordinates as world
            // coordinates.
            EXPECT_NEAR(centre.y, 0.01f, 1e-4f);
            const bool onAStreet =
                std::any_of(city.streets.begin(), city.streets.end(),
                            [&](const CityStreet& s) { return s.area.ContainsXZ(centre); });
            EXPECT_TRUE(onAStreet) << object->name() << " triangle " << t / 3;
        }
    }
    // The lines' texture: u across the street (0..1), v along it.
    const dt::Mesh& mesh = *lines->GetComponent<dt::MeshRenderer>()->mesh();
    // The first quad in the mesh is taken to belong to the first street, so the order in which
    // streets are painted matters here.
    const CityStreet& street = city.streets.front();
    const dt::Vec3 along = city.junctions[static_cast<std::size_t>(street.to)].center -
                           city.junctions[static_cast<std::size_t>(street.from)].center;
    // Vertex 1 is the neighbour of vertex 0 along the street and vertex 2 the one across it.
    // Reordering a quad's corners breaks the checks below even if the picture stays the same.
    const dt::Vec3 first = mesh.positions()[0], acrossCorner = mesh.positions()[2],
                   alongCorner = mesh.positions()[1];
    // The absolute value accepts a quad laid from either end of the street.
    EXPECT_NEAR(std::abs(glm::dot(glm::normalize(alongCorner - first), glm::normalize(along))), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(mesh.uvs()[2].x - mesh.uvs()[0].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh.uvs()[1].x, mesh.uvs()[0].x);
    EXPECT_GT(mesh.uvs()[1].y, mesh.uvs()[0].y);
    EXPECT_NEAR(glm::length(acrossCorner - first), city.settings.streetWidth, 1e-3f);
}

TEST_F(CityBuilderTest, TheDeepWaterIsATriggerOnItsOwnLayerAboveTheSeaFloor) {
    const dt::Vec3 middle = city.harbour.water.center();
    // The default ray cast ignores triggers, so it goes through the water and stops at the sea
    // floor, which is level with the bottom of the water box.
    EXPECT_NEAR(GroundHeight(middle), city.harbour.water.min.y, 1e-3f);
    std::vector<dt::RaycastHit> hits;
    // This cast asks for triggers and looks at the water layer alone. The count is asserted
    // because the lines below read hits[0].
    ASSERT_EQ(
        dt::Physics::RaycastAll(dt::Vec3(middle.x, 50.0f, middle.z), dt::Vec3(0.0f, -1.0f, 0.0f), 100.0f,
                                dt::LayerBit(CityBuilder::kWaterLayer), hits, dt::TriggerQuery::Collide),
        1);
    EXPECT_TRUE(hits[0].collider->isTrigger());
    EXPECT_NEAR(hits[0].point.y, city.harbour.surfaceHeight, 1e-3f);
    EXPECT_NEAR(hits[0].collider->bounds().size().y, city.harbour.water.size().y, 1e-3f);
    // Solid-ground casts pass through the water.
    EXPECT_FALSE(dt::Physics::Raycast(dt::Vec3(middle.x, 50.0f, middle.z), dt::Vec3(0.0f, -1.0f, 0.0f),
                                      100.0f, dt::LayerBit(CityBuilder::kWaterLayer)));
}

// The districts of the shipped city's grid, from where each block lies.
TEST(CityDistrictTest, EveryDistrictComesFromWhereItsBlockLies) {
    using District = CityBuilder::District;
    // Districts are gathered over both seeds, so a single city need not contain all five for the
    // final count to hold.
    std::set<District> seen;
    for (std::uint64_t seed : {1u, 7u}) {
        CitySettings s;
        s.seed = seed;
        const CityLayout city = CityGenerator::Generate(s);
        const int last = city.settings.blocksPerSide - 1;
        for (const CityBlock& block : city.blocks) {
            const District d = CityBuilder::DistrictOf(city, block);
            seen.insert(d);
            SCOPED_TRACE(std::to_string(block.column) + "," + std::to_string(block.row));
            EXPECT_EQ(d == District::Park, block.park);
            // A park block is settled by the check above, and the downtown comparison below holds
            // for the other blocks only.
            if (block.park) continue;
            EXPECT_EQ(d == District::Downtown, CityBuilder::IsDowntown(city, block));
            // The rule runs one way: a harbour block must be in the last row, but a block in the
            // last row may belong to another district.
            if (d == District::Harbour) {
                EXPECT_EQ(block.row, last);
                // The row beside the quay: one street from it.
                EXPECT_LT(city.harbour.quay.min.z - block.area.max.z, city.settings.streetWidth + 0.01f);
            }
            if (d == District::Industrial) {
                EXPECT_EQ(block.column, last);
            }
        }
    }
    EXPECT_EQ(seen.size(), 5u);
}

// Each district dressed its own way: tiled roofs and hedges on the homes,
// roller doors on the works and warehouses, containers by the quay, cranes on it.
TEST(CityDistrictTest, TheDistrictsAreDressedApart) {
    // This test has no fixture, so it clears the engine's state before building and again at the
    // end, leaving nothing for the next test.
    dt::TestResets::RunAll();
    const CityLayout city = CityGenerator::Generate(CitySettings{});
    dt::GameObject* root = CityBuilder::Build(city);
    // A set keeps one entry per material name, so the count is 1 however many renderers wear it.
    std::set<std::string> looks;
    for (const dt::MeshRenderer* r : root->GetComponentsInChildren<dt::MeshRenderer>())
        looks.insert(r->sharedMaterial() ? r->sharedMaterial()->name() : std::string());
    for (const char* look :
         {"Roof tiles", "Leaves", "Roller doors", "Container red", "Crane", "Shop interiors"})
        EXPECT_EQ(looks.count(look), 1u) << look;
    dt::TestResets::RunAll();
}

// Parked cars stand at the kerbs of homes and works, beside the lanes (a car
// 1.8 m wide in its lane passes them), clear of the lots and the spawn point.
TEST(CityDistrictTest, ParkingSpotsLieBesideTheLanesAwayFromLotsAndTheSpawn) {
    const CityLayout city = CityGenerator::Generate(CitySettings{});
    const std::vector<CityBuilder::ParkingSpot> spots = CityBuilder::ParkingSpots(city);
    ASSERT_FALSE(spots.empty());
    auto flat = [](const dt::Vec3& a, const dt::Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); };
    for (const CityBuilder::ParkingSpot& spot : spots) {
        EXPECT_NEAR(spot.position.y, 0.0f, 1e-4f);
        EXPECT_GE(flat(spot.position, city.spawn.position), 20.0f);
        // Two cars 1.8 m wide stand side by side once their centres are 1.8 m apart, so 1.95 m
        // leaves 15 cm between them.
        for (const CityRoadPoint& p : city.roadPoints) ASSERT_GE(flat(spot.position, p.position), 1.95f);
        for (const CityLot& lot : city.lots) EXPECT_FALSE(OnLot(lot, spot.position, 2.0f)) << lot.name;
        // On a street, not on a block.
        for (const CityBlock& block : city.blocks) EXPECT_FALSE(block.area.ContainsXZ(spot.position));
        bool homeOrWorks = false;
        for (const CityBlock& block : city.blocks) {
            const CityBox& a = block.area;
            // Distance from the spot to the block on one axis, zero while the spot is within its
            // span. For a block from x 10 to 40 and a spot at 9.4 this is max(0.6, 0, -30.6) =
            // 0.6, and with dz 0 the spot is within the 1 m limit.
            const float dx = std::max({a.min.x - spot.position.x, 0.0f, spot.position.x - a.max.x});
            const float dz = std::max({a.min.z - spot.position.z, 0.0f, spot.position.z - a.max.z});
            const auto d = CityBuilder::DistrictOf(city, block);
            // Near a corner more than one block can be this close, and one home or works among
            // them is enough.
            if (std::hypot(dx, dz) < 1.0f)
                homeOrWorks = homeOrWorks || d == CityBuilder::District::Residential ||
                              d == CityBuilder::District::Industrial;
        }
        EXPECT_TRUE(homeOrWorks);
    }
}

}  // namespace
