/*
 * Keeps triangle data consistent and generates simple shapes. The shape functions collect vertices
 * and indices in a Builder, whose Make hands them to SetData, the one place where a mesh's content
 * is replaced. SetData drops bad triangles, evens out the array lengths, then computes normals if
 * needed and the bounds. Afterwards each vertex has one normal and one texture coordinate and each
 * index is below the vertex count, which RecalculateNormals relies on because it indexes without
 * checks.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/Log.h"

namespace dt {

void Bounds::Add(const Vec3& point) {
    // The first point replaces the zero corners; merging with them would wrongly stretch the box
    // to the origin.
    if (!valid) {
        min = max = point;
        valid = true;
        return;
    }
    min = glm::min(min, point);
    max = glm::max(max, point);
}

void Bounds::Add(const Bounds& other) {
    // An empty box still holds zero corners, which must not be added as points.
    if (!other.valid) return;
    Add(other.min);
    Add(other.max);
}

// Meant for affine matrices: the w of the transformed centre is dropped without a divide. An empty
// box stays empty.
Bounds Bounds::Transformed(const Mat4& matrix) const {
    Bounds out;
    if (!valid) return out;
    // Centre and half-size through the absolute matrix: exact for boxes.
    const Vec3 c = Vec3(matrix * Vec4(center(), 1.0f));
    const Vec3 e = extents();
    Vec3 half(0.0f);
    // GLM indexes the column first, so matrix[col][row] walks along a row. A box of half-size 1
    // turned 45 degrees about Y gets half.x = 0.707 + 0.707 = 1.414.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) half[row] += std::abs(matrix[col][row]) * e[col];
    out.min = c - half;
    out.max = c + half;
    out.valid = true;
    return out;
}

// An empty box also gives 0, the same as a point inside, so callers that care must test empty().
// For a box from (0,0,0) to (1,1,1) and the point (4,5,0), the nearest point is (1,1,0) and the
// distance 5.
float Bounds::DistanceTo(const Vec3& point) const {
    if (!valid) return 0.0f;
    const Vec3 nearest = glm::clamp(point, min, max);
    return glm::length(point - nearest);
}

int Mesh::SubMeshForSlot(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(subMeshes_.size())) return -1;
    return slot;
}

void Mesh::SetData(std::vector<Vec3> positions, std::vector<Vec3> normals, std::vector<Vec2> uvs,
                   std::vector<std::uint32_t> indices, std::vector<SubMesh> subMeshes) {
    const auto vertexCount = static_cast<std::uint32_t>(positions.size());
    // Cuts a trailing incomplete triangle: 8 indices become 6.
    indices.resize(indices.size() / 3 * 3);
    std::size_t dropped = 0;
    std::vector<std::uint32_t> kept;
    kept.reserve(indices.size());
    // Submesh ranges are re-based as bad triangles are dropped.
    std::vector<SubMesh> ranges = subMeshes.empty()
                                      ? std::vector<SubMesh>{{0, static_cast<std::uint32_t>(indices.size())}}
                                      : std::move(subMeshes);
    std::vector<SubMesh> rebased;
    for (const SubMesh& range : ranges) {
        // Both ends round down to triangle borders of the whole list. With 12 indices, a range
        // starting at 4 with 6 indices runs from 3 up to 9, two whole triangles.
        const std::size_t first = std::min<std::size_t>(range.firstIndex, indices.size()) / 3 * 3;
        // The sum is widened to size_t first, so a large start plus count does not wrap at 32 bits
        // where size_t is wider.
        const std::size_t last =
            std::min<std::size_t>(static_cast<std::size_t>(range.firstIndex) + range.indexCount,
                                  indices.size()) /
            3 * 3;
        // Ranges are copied one after another, so indices outside all ranges are lost and
        // overlapping ones are duplicated. If the second triangle is bad, the ranges {0,6} and
        // {6,3} become {0,3} and {3,3}.
        SubMesh out{static_cast<std::uint32_t>(kept.size()), 0};
        for (std::size_t i = first; i < last; i += 3) {
            if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount || indices[i + 2] >= vertexCount) {
                ++dropped;
                continue;
            }
            kept.insert(kept.end(), {indices[i], indices[i + 1], indices[i + 2]});
        }
        out.indexCount = static_cast<std::uint32_t>(kept.size()) - out.firstIndex;
        // Kept even when empty, because a submesh's position is its material slot; skipping one
        // would shift the materials after it.
        rebased.push_back(out);
    }
    if (dropped > 0)
        Log::Warning("Mesh '" + name_ + "': dropped " + std::to_string(dropped) +
                     " triangle(s) with an index past the " + std::to_string(vertexCount) + " vertices");

    positions_ = std::move(positions);
    indices_ = std::move(kept);
    subMeshes_ = std::move(rebased);
    uvs_ = std::move(uvs);
    uvs_.resize(positions_.size(), Vec2(0.0f));
    // Decided before the resize below, which would hide that normals were missing. Surplus normals
    // are cut off.
    const bool haveNormals = normals.size() >= positions_.size();
    normals_ = std::move(normals);
    normals_.resize(positions_.size(), Vec3(0.0f));
    // Needs positions_ and indices_ already in place, and replaces all normals, even if some were
    // given.
    if (!haveNormals) RecalculateNormals();
    RecalculateBounds();
    // RecalculateNormals raises the version too, so one call may add 2. Compare versions for a
    // difference, not for a step of 1.
    ++version_;
}

// Smoothing follows indices, not places: two vertices at the same position each sum only their own
// triangles, so an edge with split vertices stays hard.
void Mesh::RecalculateNormals() {
    normals_.assign(positions_.size(), Vec3(0.0f));
    for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const Vec3& a = positions_[indices_[i]];
        const Vec3& b = positions_[indices_[i + 1]];
        const Vec3& c = positions_[indices_[i + 2]];
        // Clockwise front faces (left-handed): the cross product of the edges
        // is twice the area along the outward normal.
        const Vec3 n = glm::cross(b - a, c - a);
        // The unnormalised product is added, which gives larger triangles more weight.
        for (int k = 0; k < 3; ++k) normals_[indices_[i + k]] += n;
    }
    for (Vec3& n : normals_) {
        const float length = glm::length(n);
        // A vertex used by no triangle, or only by flat ones, has a zero sum; it gets +Y instead
        // of a division by zero.
        n = length > 0.0f ? n / length : Vec3(0.0f, 1.0f, 0.0f);
    }
    ++version_;
}

// Covers all positions, including those no triangle uses; without positions the bounds stay empty.
void Mesh::RecalculateBounds() {
    bounds_ = Bounds();
    for (const Vec3& p : positions_) bounds_.Add(p);
}

namespace {

// Collects vertices and triangles for the builders below.
struct Builder {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> indices;

    std::uint32_t Vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }
    // A quad given in clockwise order as seen from its front.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        // Splits the quad along a-c; both triangles keep the clockwise order.
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
    // Moves the arrays out, so a Builder makes one mesh.
    std::shared_ptr<Mesh> Make(std::string name) {
        auto mesh = std::make_shared<Mesh>(std::move(name));
        mesh->SetData(std::move(positions), std::move(normals), std::move(uvs), std::move(indices));
        return mesh;
    }
};

}  // namespace

// Each face has four vertices of its own, 24 in all, so that normals are not shared across edges.
std::shared_ptr<Mesh> Mesh::Box(const Vec3& size) {
    const Vec3 h = glm::max(size, Vec3(0.0f)) * 0.5f;
    Builder b;
    // Each face: its normal and two axes spanning it, chosen so that
    // (u, v, n) is left-handed and the quad winds clockwise from outside.
    struct Face {
        Vec3 n, u, v;
    };
    const Face faces[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        // Products are per component. For size (2,4,6), h is (1,2,3) and the +X face has c =
        // (1,0,0), u = (0,0,3), v = (0,2,0), so p0 is (1,-2,-3).
        const Vec3 c = f.n * h;
        const Vec3 u = f.u * h;
        const Vec3 v = f.v * h;
        const auto p0 = b.Vertex(c - u - v, f.n, {0, 0});
        const auto p1 = b.Vertex(c - u + v, f.n, {0, 1});
        const auto p2 = b.Vertex(c + u + v, f.n, {1, 1});
        const auto p3 = b.Vertex(c + u - v, f.n, {1, 0});
        b.Quad(p0, p1, p2, p3);
    }
    return b.Make("Box");
}

std::shared_ptr<Mesh> Mesh::Plane(float width, float depth) {
    const float hx = std::max(width, 0.0f) * 0.5f;
    const float hz = std::max(depth, 0.0f) * 0.5f;
    Builder b;
    const Vec3 up(0, 1, 0);
    const auto p0 = b.Vertex({-hx, 0, -hz}, up, {0, 0});
    const auto p1 = b.Vertex({-hx, 0, hz}, up, {0, 1});
    const auto p2 = b.Vertex({hx, 0, hz}, up, {1, 1});
    const auto p3 = b.Vertex({hx, 0, -hz}, up, {1, 0});
    b.Quad(p0, p1, p2, p3);
    return b.Make("Plane");
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    radius = std::max(radius, 0.0f);
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    const float pi = std::numbers::pi_v<float>;
    // Both loops include their end. The last column repeats the first one's positions with u = 1
    // instead of 0, so a texture closes without running backwards. The default 24 by 16 gives 25 *
    // 17 = 425 vertices.
    for (int r = 0; r <= rings; ++r) {
        const float theta = pi * static_cast<float>(r) / static_cast<float>(rings);  // from the top
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 n(std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi));
            b.Vertex(n * radius, n,
                     {static_cast<float>(s) / static_cast<float>(segments),
                      1.0f - static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    // In the top and bottom rows one triangle of each quad collapses at the pole; the normals were
    // given above, so this does not disturb them.
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t top = static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
            const std::uint32_t bottom = top + row;
            // Seen from outside, phi grows to the left, so this is top-right,
            // bottom-right, bottom-left, top-left: clockwise.
            b.Quad(top, bottom, bottom + 1, top + 1);
        }
    return b.Make("Sphere");
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    radius = std::max(radius, 0.0f);
    const float h = std::max(height, 0.0f) * 0.5f;
    segments = std::max(segments, 3);
    Builder b;
    const float pi = std::numbers::pi_v<float>;
    // Vertices come in pairs, top at 2s and bottom at 2s + 1, with the seam column repeated as in
    // Sphere.
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
        const Vec3 n(std::sin(phi), 0.0f, std::cos(phi));
        const float u = static_cast<float>(s) / static_cast<float>(segments);
        b.Vertex(n * radius + Vec3(0, h, 0), n, {u, 1});
        b.Vertex(n * radius - Vec3(0, h, 0), n, {u, 0});
    }
    for (int s = 0; s < segments; ++s) {
        const auto top = static_cast<std::uint32_t>(2 * s);
        // Top and bottom of this column, then of the next one (to the left
        // when seen from outside): clockwise.
        b.Quad(top, top + 1, top + 3, top + 2);
    }
    // The caps need vertices of their own, because the side vertices at the same places carry
    // outward normals.
    for (const float side : {1.0f, -1.0f}) {
        const Vec3 n(0, side, 0);
        const auto centre = b.Vertex(n * h, n, {0.5f, 0.5f});
        for (int s = 0; s < segments; ++s) {
            const float a0 = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
            const float a1 = 2.0f * pi * static_cast<float>(s + 1) / static_cast<float>(segments);
            const Vec3 d0(std::sin(a0), 0, std::cos(a0));
            const Vec3 d1(std::sin(a1), 0, std::cos(a1));
            // Maps the cap's disc into the texture square: direction (0,0,1) lands on (0.5, 1).
            const auto p0 = b.Vertex(d0 * radius + n * h, n, Vec2(0.5f) + Vec2(d0.x, d0.z) * 0.5f);
            const auto p1 = b.Vertex(d1 * radius + n * h, n, Vec2(0.5f) + Vec2(d1.x, d1.z) * 0.5f);
            // The top cap is seen from above, where growing angles turn clockwise.
            if (side > 0)
                b.indices.insert(b.indices.end(), {centre, p0, p1});
            else
                b.indices.insert(b.indices.end(), {centre, p1, p0});
        }
    }
    return b.Make("Cylinder");
}

}  // namespace dt
