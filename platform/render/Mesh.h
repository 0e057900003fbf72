#pragma once
// Mesh: triangles with positions, normals and texture coordinates, split into
// submeshes (one per material slot of a renderer). Built in code (Box, Plane,
// Sphere, Cylinder) or read from a mesh file (MeshFile.h).
//
// Meshes are shared through std::shared_ptr; the renderer uploads a mesh once
// and again whenever version() changes, and frees the GPU copy once the last
// shared_ptr is gone.
//
// Limits: 32-bit indices; a mesh is a plain value with no GPU state of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace dt {

// An axis-aligned box; empty() until something is added.
struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    bool valid = false;

    bool empty() const { return !valid; }
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 extents() const { return (max - min) * 0.5f; }
    void Add(const Vec3& point);
    void Add(const Bounds& other);
    // The box around this box carried through `matrix`.
    Bounds Transformed(const Mat4& matrix) const;
    // Distance from `point` to the nearest point of the box (0 inside).
    float DistanceTo(const Vec3& point) const;
};

struct SubMesh {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : name_(std::move(name)) {}

    // --- meshes made in code, centred on the origin, outward normals,
    //     one submesh each. Sizes below 0 count as 0; segment counts are
    //     raised to their minimum (3 around, 2 up and down).
    static std::shared_ptr<Mesh> Box(const Vec3& size = Vec3(1.0f));
    // Flat in X and Z, facing +Y.
    static std::shared_ptr<Mesh> Plane(float width = 10.0f, float depth = 10.0f);
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    // Upright along Y, with caps.
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    const std::vector<Vec3>& positions() const { return positions_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec2>& uvs() const { return uvs_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const std::vector<SubMesh>& subMeshes() const { return subMeshes_; }
    int vertexCount() const { return static_cast<int>(positions_.size()); }
    std::size_t triangleCount() const { return indices_.size() / 3; }
    // The submesh drawn for material slot `slot`: slots past the last
    // submesh draw nothing (-1), as a renderer with more materials than
    // submeshes does.
    int SubMeshForSlot(int slot) const;
    const Bounds& bounds() const { return bounds_; }
    std::uint64_t version() const { return version_; }

    // Replaces the whole content. Missing normals (fewer than positions) are
    // computed from the triangles; missing texture coordinates become zero.
    // Triangles with an index past the vertices are dropped with a warning,
    // and submeshes are clipped to the index list. Without submeshes the
    // whole index list is one submesh.
    void SetData(std::vector<Vec3> positions, std::vector<Vec3> normals, std::vector<Vec2> uvs,
                 std::vector<std::uint32_t> indices, std::vector<SubMesh> subMeshes = {});
    // Smooth normals: each vertex gets the area-weighted mean of its triangles.
    void RecalculateNormals();

private:
    void RecalculateBounds();

    std::string name_;
    std::vector<Vec3> positions_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uvs_;
    std::vector<std::uint32_t> indices_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
    std::uint64_t version_ = 0;
};

}  // namespace dt
