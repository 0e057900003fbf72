// The shape builder's solids face outwards (the renderer culls back faces, so
// a face wound the wrong way is a hole), and the table of looks is in order.
#include <gtest/gtest.h>

#include <string>

#include "content/shapes/ModelMaterials.h"
#include "content/shapes/ShapeBuilder.h"

using namespace drivetown;

namespace shapes_test {
namespace {

using dt::Vec2;
using dt::Vec3;

// Every triangle's winding gives its stored normal, and that normal points
// away from `inside`.
void ExpectOutward(const dt::Mesh& mesh, const Vec3& inside, const std::string& what) {
    // ASSERT leaves just this helper, not the calling test, so the remaining shapes are still
    // checked. Without it an empty mesh would pass, because the loop below would make no checks.
    ASSERT_GT(mesh.triangleCount(), 0u) << what;
    const auto& p = mesh.positions();
    const auto& n = mesh.normals();
    const auto& i = mesh.indices();
    // Writing the bound as t + 2 < size avoids subtracting from an unsigned size, which would wrap
    // round for an empty list.
    for (std::size_t t = 0; t + 2 < i.size(); t += 3) {
        const Vec3 a = p[i[t]], b = p[i[t + 1]], c = p[i[t + 2]];
        // The cross product of two edges follows the index order, so swapping two corners flips
        // it. A triangle without area normalizes to NaN, and both comparisons below then fail.
        const Vec3 wound = glm::normalize(glm::cross(b - a, c - a));
        // A dot product of 0.99 allows about 8 degrees between the two directions.
        EXPECT_GT(glm::dot(wound, n[i[t]]), 0.99f) << what << " triangle " << t / 3;
        // The vector runs from the inside point to the triangle's centre. This suits shapes where
        // one point lies behind all the faces, which is why the hollow loft has its own test.
        EXPECT_GT(glm::dot(wound, (a + b + c) / 3.0f - inside), 0.0f) << what << " triangle " << t / 3;
    }
}

TEST(ShapeBuilderTest, SolidsFaceOutwards) {
    struct Case {
        const char* what;
        void (*build)(ShapeBuilder&);
        Vec3 inside;
    };
    // Each inside point is worked out by hand: the beam's is the midpoint of its ends, (0, 0, 0)
    // and (1, 2, 0.5), giving (0.5, 1, 0.25).
    const Case cases[] = {
        {"block", [](ShapeBuilder& s) { s.Block(Vec3(1.0f, 2.0f, 3.0f), Vec3(2.0f, 1.0f, 4.0f)); },
         Vec3(1.0f, 2.0f, 3.0f)},
        {"beam", [](ShapeBuilder& s) { s.Beam(Vec3(0.0f), Vec3(1.0f, 2.0f, 0.5f), 0.2f); },
         Vec3(0.5f, 1.0f, 0.25f)},
        {"disc", [](ShapeBuilder& s) { s.Disc(Vec3(0.0f), 0.3f, 0.2f, 9); }, Vec3(0.0f)},
        {"tapered loft",
         [](ShapeBuilder& s) {
             // Each section is a z position with its outline, listed counter-clockwise. The square
             // shrinks from half-width 1 at z = -1 to 0.5 at z = 2, so z = 0.5 is halfway along.
             s.Loft({{-1.0f, {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}},
                     {2.0f, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}}});
         },
         Vec3(0.0f, 0.0f, 0.5f)},
    };
    for (const Case& c : cases) {
        ShapeBuilder shape;
        c.build(shape);
        ExpectOutward(*shape.Build(c.what), c.inside, c.what);
    }
}

TEST(ShapeBuilderTest, AHollowLoftFacesIntoItsHollowAndBuildMovesToTheOrigin) {
    // A U: the floor and inner walls of the hollow face up and inwards, into the hollow.
    ShapeBuilder shape;
    const std::vector<Vec2> u = {{-1.0f, 0.0f}, {1.0f, 0.0f},  {1.0f, 1.0f},  {0.8f, 1.0f},
                                 {0.8f, 0.3f},  {-0.8f, 0.3f}, {-0.8f, 1.0f}, {-1.0f, 1.0f}};
    shape.Loft({{0.0f, u}, {2.0f, u}});
    // The second argument becomes the new origin: sections at z 0 and 2 end up at -1 and 1.
    const auto mesh = shape.Build("u", Vec3(0.0f, 0.0f, 1.0f));
    int floorUp = 0, wallsIn = 0;
    for (std::size_t v = 0; v < mesh->positions().size(); ++v) {
        const Vec3 p = mesh->positions()[v], n = mesh->normals()[v];
        // Corners at y = 0.3 also belong to the inner walls and may belong to the ends, so the
        // normal decides which ones count as floor.
        if (std::abs(p.y - 0.3f) < 1e-4f && n.y > 0.99f) ++floorUp;
        if (std::abs(std::abs(p.x) - 0.8f) < 1e-4f && (p.x > 0.0f ? n.x : -n.x) < -0.99f) ++wallsIn;
    }
    // The counts rely on each triangle having its own three vertices: 2 x 3 for the floor, 2 x 2 x
    // 3 for the walls. Sharing vertices within a face would lower them.
    EXPECT_EQ(floorUp, 6) << "the floor's two triangles face up";
    EXPECT_EQ(wallsIn, 12) << "both inner walls face into the hollow";
    EXPECT_NEAR(mesh->bounds().min.z, -1.0f, 1e-5f);
    EXPECT_NEAR(mesh->bounds().max.z, 1.0f, 1e-5f);
}

TEST(ModelMaterialsTest, EveryLookFindsItsOwnEntryAndMakesItsMaterial) {
    // LampGlow serves as the last look, so one added after it needs this bound moved.
    for (int i = 0; i <= static_cast<int>(ModelLook::LampGlow); ++i) {
        const auto look = static_cast<ModelLook>(i);
        EXPECT_EQ(ModelMaterials::Entry(look).look, look) << i;
    }
    const auto glass = ModelMaterials::Make(ModelLook::Glass, "Glass");
    EXPECT_TRUE(glass->isTransparent());
    const auto paint =
        ModelMaterials::Make(ModelLook::PaintedMetal, "Body", dt::Vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(paint->color(), dt::Vec4(0.1f, 0.2f, 0.3f, 1.0f)) << "the car's own colour";
    EXPECT_FALSE(paint->isTransparent());
    EXPECT_GT(ModelMaterials::Make(ModelLook::LampGlow, "Lamp")->GetColor("_EmissionColor").r, 0.0f);
}

}  // namespace
}  // namespace shapes_test
