// Meshes built in code and the mesh file reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/LogCapture.h"
#include "platform/render/MeshFile.h"

namespace dt {
namespace {

// Every triangle must wind clockwise seen from the side its normals point to.
void ExpectOutwardWinding(const Mesh& mesh) {
    // Without this check an empty mesh would pass, because the loop would never run. A failing
    // ASSERT here leaves only this helper, not the test that called it.
    ASSERT_GT(mesh.triangleCount(), 0u);
    for (std::size_t i = 0; i < mesh.indices().size(); i += 3) {
        const auto a = mesh.indices()[i], b = mesh.indices()[i + 1], c = mesh.indices()[i + 2];
        // With this winding the cross product points to the viewer's side. For corners (0,0,0),
        // (0,1,0), (1,0,0) the edges are (0,1,0) and (1,0,0), and their product is (0,0,-1),
        // towards a viewer at negative Z.
        const Vec3 face =
            glm::cross(mesh.positions()[b] - mesh.positions()[a], mesh.positions()[c] - mesh.positions()[a]);
        if (glm::length(face) < 1e-5f) continue;  // the sphere's poles have empty triangles
        // The sum is not normalised, since only the sign of the dot product matters.
        const Vec3 normal = mesh.normals()[a] + mesh.normals()[b] + mesh.normals()[c];
        ASSERT_GT(glm::dot(face, normal), 0.0f) << mesh.name() << " triangle " << i / 3;
    }
}

TEST(MeshTest, BuiltMeshesFaceOutwardAndFillTheirSize) {
    struct Case {
        std::shared_ptr<Mesh> mesh;
        Vec3 min, max;
    };
    // Sizes are full lengths centred on the origin: a box 4 high spans -2 to 2. The sphere takes a
    // radius, and the cylinder a radius and then a height, so a height of 3 gives -1.5 to 1.5.
    const Case cases[] = {
        {Mesh::Box(Vec3(2, 4, 6)), {-1, -2, -3}, {1, 2, 3}},
        {Mesh::Plane(4, 2), {-2, 0, -1}, {2, 0, 1}},
        {Mesh::Sphere(1.5f), {-1.5f, -1.5f, -1.5f}, {1.5f, 1.5f, 1.5f}},
        {Mesh::Cylinder(0.5f, 3.0f), {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh->name());
        ExpectOutwardWinding(*c.mesh);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(c.mesh->bounds().min[k], c.min[k], 1e-4f);
            EXPECT_NEAR(c.mesh->bounds().max[k], c.max[k], 1e-4f);
        }
        // A single submesh covers all indices, so one material slot draws the whole shape.
        ASSERT_EQ(c.mesh->subMeshes().size(), 1u);
        EXPECT_EQ(c.mesh->subMeshes()[0].indexCount, c.mesh->indices().size());
    }
    EXPECT_EQ(Mesh::Box()->triangleCount(), 12u);
}

TEST(MeshTest, BadSizesAndSegmentCountsAreRaisedToTheirMinimum) {
    // A negative size becomes zero, not its absolute value, and the box shrinks to a point.
    EXPECT_EQ(Mesh::Box(Vec3(-1))->bounds().extents(), Vec3(0.0f));
    // Zero counts are raised to 3 segments and 2 rings: 6 quads of two triangles each make 12,
    // with the empty ones at the poles included.
    EXPECT_EQ(Mesh::Sphere(1.0f, 0, 0)->triangleCount(), 3u * 2u * 2u);
    // One segment becomes 3: the side has 3 quads, or 6 triangles, and the two caps have 3
    // triangles each.
    EXPECT_EQ(Mesh::Cylinder(1.0f, 1.0f, 1)->triangleCount(), 3u * 2u + 3u * 2u);
}

TEST(MeshTest, SetDataDropsTrianglesPastTheVerticesAndKeepsSubmeshesInStep) {
    LogCapture log;
    Mesh mesh("Broken");
    // Index 9 is past the three vertices, so the second triangle goes. The first submesh shrinks
    // from 6 indices to 3, and the second moves from index 6 to 3. The third starts where the nine
    // indices end, so its claimed 30 become 0, but it stays in the list to keep the slot numbers
    // matching.
    mesh.SetData({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {}, {}, {0, 1, 2, 0, 1, 9, 2, 1, 0},
                 {{0, 6}, {6, 3}, {9, 30}});
    EXPECT_EQ(mesh.triangleCount(), 2u);
    ASSERT_EQ(mesh.subMeshes().size(), 3u);
    EXPECT_EQ(mesh.subMeshes()[0].indexCount, 3u);
    EXPECT_EQ(mesh.subMeshes()[1].firstIndex, 3u);
    EXPECT_EQ(mesh.subMeshes()[1].indexCount, 3u);
    EXPECT_EQ(mesh.subMeshes()[2].indexCount, 0u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Mesh 'Broken': dropped 1 triangle(s) with an index past the 3 vertices"));
    // Missing normals were computed; the two triangles face opposite ways, so
    // they cancel and the vertices fall back to straight up.
    EXPECT_EQ(mesh.normals()[2], Vec3(0, 1, 0));
    // No coordinates were given, yet there is one per vertex afterwards, so the arrays can be
    // indexed alike.
    EXPECT_EQ(mesh.uvs().size(), 3u);
    EXPECT_EQ(mesh.SubMeshForSlot(1), 1);
    // There are three submeshes, so slot 3 has nothing to draw and gives -1.
    EXPECT_EQ(mesh.SubMeshForSlot(3), -1);
}

TEST(MeshTest, BoundsCarriedThroughARotationStayAroundTheBox) {
    Bounds box;
    box.Add(Vec3(-1, -1, -1));
    box.Add(Vec3(1, 1, 1));
    const Mat4 turn = glm::mat4_cast(QuatFromEuler(Vec3(0, 45, 0)));
    const Bounds turned = box.Transformed(turn);
    // After a 45 degree turn about Y, the corner at x = 1, z = 1 lies sqrt(2) from the axis along
    // X or Z. The new box has to grow to hold it, while the height stays the same.
    EXPECT_NEAR(turned.max.x, std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(turned.max.y, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(box.DistanceTo(Vec3(4, 0, 0)), 3.0f);
    // A point inside the box has distance 0, not a negative depth.
    EXPECT_FLOAT_EQ(box.DistanceTo(Vec3(0.5f, 0, 0)), 0.0f);
}

// --- mesh files

TEST(MeshFileTest, ReadsCornersGroupsAndNegativeIndices) {
    // Both "g" and "usemtl" start a submesh here, while "o" and "s" do not. The quad is split into
    // two triangles, which gives the first submesh 6 indices. With four positions read, -4, -2 and
    // -1 mean positions 1, 3 and 4, and the empty part between the slashes leaves out the texture
    // coordinate.
    const char* text = R"(# a quad and a triangle
o sample
v 0 0 0
v 0 1 0
v 1 1 0
v 1 0 0
vt 0 0
vt 1 1
vn 0 0 -1
g front
f 1/1/1 2/2/1 3/2/1 4/1/1
usemtl second
f -4//1 -2//1 -1//1   # relative to the last position
f 1/1/1 3/2/1 4/1/1
s off
)";
    LogCapture log;
    const auto mesh = MeshFile::Parse(text, "sample.mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(mesh->triangleCount(), 4u);
    ASSERT_EQ(mesh->subMeshes().size(), 2u);
    EXPECT_EQ(mesh->subMeshes()[0].indexCount, 6u);
    EXPECT_EQ(mesh->subMeshes()[1].indexCount, 6u);
    // Corners with the same position, coordinate and normal share one vertex:
    // 4 for the quad, 3 new ones without coordinates, none for the last face.
    EXPECT_EQ(mesh->vertexCount(), 7);
    EXPECT_EQ(mesh->normals()[0], Vec3(0, 0, -1));
    // Vertex 1 comes from corner 2/2/1 and keeps the coordinate (1, 1) as written, with V not
    // flipped.
    EXPECT_EQ(mesh->uvs()[1], Vec2(1, 1));
}

TEST(MeshFileTest, CornersWithoutNormalsGetComputedOnes) {
    const auto mesh = MeshFile::Parse("v 0 0 0\nv 0 1 0\nv 1 0 0\nf 1 2 3\n", "plain");
    ASSERT_NE(mesh, nullptr);
    // Clockwise seen from -Z: the normal faces the viewer there.
    EXPECT_NEAR(mesh->normals()[0].z, -1.0f, 1e-5f);
}

TEST(MeshFileTest, BadFilesAreRefusedWithTheLineNamed) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Indices count from 1, so 0 names nothing, and neither does 3 when only two positions exist.
    // "nan" is refused although common number parsers accept it. A file without faces has no line
    // to blame, so its message names none.
    const Case cases[] = {
        {"v 0 0 0\nbogus 1\n", "Mesh file 'bad', line 2: unknown statement 'bogus'; the mesh is not loaded"},
        {"v 0 zero 0\n", "Mesh file 'bad', line 1: 'zero' is not a number; the mesh is not loaded"},
        {"v 0 0\n", "Mesh file 'bad', line 1: 'v' needs 3 numbers; the mesh is not loaded"},
        {"v 0 0 nan\n", "Mesh file 'bad', line 1: 'nan' is not a number; the mesh is not loaded"},
        {"v 0 0 0\nv 0 1 0\nf 1 2\n",
         "Mesh file 'bad', line 3: a face needs at least 3 corners; the mesh is not loaded"},
        {"v 0 0 0\nv 0 1 0\nf 1 2 3\n",
         "Mesh file 'bad', line 3: corner '3': no such position; the mesh is not loaded"},
        {"v 0 0 0\nv 0 1 0\nv 1 0 0\nf 0 1 2\n",
         "Mesh file 'bad', line 4: corner '0': no such position; the mesh is not loaded"},
        {"v 0 0 0\nv 0 1 0\nv 1 0 0\nf 1/1 2 3\n",
         "Mesh file 'bad', line 4: corner '1/1': no such texture coordinate; the mesh is not loaded"},
        {"v 0 0 0\nv 0 1 0\nv 1 0 0\nf 1//-2 2 3\n",
         "Mesh file 'bad', line 4: corner '1//-2': no such normal; the mesh is not loaded"},
        {"v 0 0 0\nv 0 1 0\nv 1 0 0\nf 1/1/1/1 2 3\n",
         "Mesh file 'bad', line 4: corner '1/1/1/1' has too many parts; the mesh is not loaded"},
        {"# nothing but a comment\nv 1 2 3\n", "Mesh file 'bad': no triangles; the mesh is not loaded"},
        {"", "Mesh file 'bad': no triangles; the mesh is not loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new capture for each case keeps the messages of earlier cases out of the count.
        LogCapture log;
        EXPECT_EQ(MeshFile::Parse(c.text, "bad"), nullptr);
        // Exactly one line is expected because reading stops at the first error. ASSERT is needed
        // here, as the next checks index into the list.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log.Lines()[0].text, c.message);
    }
}

TEST(MeshFileTest, LoadsFromDiskAndRefusesMissingFiles) {
    const auto path =
        std::filesystem::temp_directory_path() /
        ("dt_mesh_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".mesh");
    {
        // The inner scope closes the stream, so the text is on disk before the file is loaded.
        std::ofstream out(path);
        // Windows line ends are used on purpose: a carriage return left on the last token would
        // turn "0" into something that is not a number.
        out << "v 0 0 0\r\nv 0 1 0\r\nv 1 0 0\r\nf 1 2 3\r\n";
    }
    const auto mesh = MeshFile::Load(path);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->triangleCount(), 1u);
    // Removing the file also sets up the next check, where the same path no longer exists.
    std::filesystem::remove(path);

    LogCapture log;
    EXPECT_EQ(MeshFile::Load(path), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace dt
