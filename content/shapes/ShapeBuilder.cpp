/*
 * Collects triangles into four parallel lists and copies them out as a mesh. Each solid breaks
 * down into Quad and Triangle calls, and Triangle is the one place that writes to the lists, so
 * winding, normals and texture coordinates are settled there. Callers may list a face's corners in
 * either direction, because the outward vector passed along decides which side is the front.
 * Shapes add to what is already gathered, and Build leaves the lists as they were.
 */
#include "content/shapes/ShapeBuilder.h"

#include <cmath>

namespace drivetown {

using dt::Vec2;
using dt::Vec3;

namespace {

constexpr float kPi = 3.14159265f;

// The cross product's length is twice the triangle's area; near zero there is no usable direction,
// and the exact zero vector returned tells Triangle to skip the face.
Vec3 FaceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 n = glm::cross(b - a, c - a);
    const float length = glm::length(n);
    return length > 1e-9f ? n / length : Vec3(0.0f);
}

}  // namespace

void ShapeBuilder::Triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& outward) {
    Vec3 n = FaceNormal(a, b, c);
    if (n == Vec3(0.0f)) return;  // degenerate: nothing to draw
    // Just the sign of the dot product counts, so outward need not be unit length or exact. At
    // zero the caller's winding stands.
    const bool flip = glm::dot(n, outward) < 0.0f;
    if (flip) n = -n;
    const auto base = static_cast<std::uint32_t>(positions_.size());
    // Texture coordinates in metres on the plane the face is most nearly in,
    // so a surface's grain keeps one size on every piece and across pieces.
    const Vec3 an = glm::abs(n);
    // Every triangle gets three vertices of its own, since shared ones could not hold a different
    // normal for each face.
    for (const Vec3& p : {a, b, c}) {
        positions_.push_back(p);
        normals_.push_back(n);
        // Ties go to the ground plane first. Both wall cases put p.y in the second coordinate, so
        // textures stand upright on walls.
        uvs_.push_back(an.y >= an.x && an.y >= an.z ? Vec2(p.x, p.z)
                       : an.x >= an.z               ? Vec2(p.z, p.y)
                                                    : Vec2(p.x, p.y));
    }
    // Swapping the last two indices reverses the winding to agree with the negated normal.
    if (flip) {
        indices_.insert(indices_.end(), {base, base + 2, base + 1});
    } else {
        indices_.insert(indices_.end(), {base, base + 1, base + 2});
    }
}

// Corners go round the edge in order, as the split runs from a to c. Each half finds its own
// normal, so a bent quad becomes two facets and a collapsed half is dropped.
void ShapeBuilder::Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outward) {
    Triangle(a, b, c, outward);
    Triangle(a, c, d, outward);
}

void ShapeBuilder::Loft(const std::vector<LoftSection>& sections) {
    if (sections.size() < 2) return;
    const std::size_t points = sections.front().outline.size();
    // All sections are checked before any face is added, so a mismatch adds nothing rather than
    // half a solid.
    for (const LoftSection& s : sections)
        if (s.outline.size() != points || points < 3) return;
    // The modulo wraps the index, so the last edge joins back to point 0.
    const auto at = [&](std::size_t s, std::size_t i) {
        const Vec2& p = sections[s].outline[i % points];
        return Vec3(p.x, p.y, sections[s].z);
    };
    for (std::size_t s = 0; s + 1 < sections.size(); ++s) {
        for (std::size_t i = 0; i < points; ++i) {
            // Counter-clockwise outlines: the outside of edge a->b is to its right.
            const Vec2 edge = sections[s].outline[(i + 1) % points] - sections[s].outline[i];
            // A bottom edge running (1, 0) gives (0, -1), which points down and out. Z can stay 0
            // on tapering sides, as only the sign is used.
            const Vec3 outward(edge.y, -edge.x, 0.0f);
            Quad(at(s, i), at(s, i + 1), at(s + 1, i + 1), at(s + 1, i), outward);
        }
    }
    // End caps as fans: fine for the mostly convex outlines of a body.
    const std::size_t last = sections.size() - 1;
    // Four points give triangles 0-1-2 and 0-2-3. The fixed Z directions rely on sections running
    // from low z to high.
    for (std::size_t i = 1; i + 1 < points; ++i) {
        Triangle(at(0, 0), at(0, i), at(0, i + 1), Vec3(0.0f, 0.0f, -1.0f));
        Triangle(at(last, 0), at(last, i), at(last, i + 1), Vec3(0.0f, 0.0f, 1.0f));
    }
}

// Outward is taken from the corners' average to each face's middle, which suits convex solids
// however the two rings are turned in space.
void ShapeBuilder::Hexahedron(const Vec3 (&c)[8]) {
    Vec3 center(0.0f);
    for (const Vec3& p : c) center += p;
    center /= 8.0f;
    const auto face = [&](int a, int b, int d, int e) {
        const Vec3 mid = (c[a] + c[b] + c[d] + c[e]) * 0.25f;
        Quad(c[a], c[b], c[d], c[e], mid - center);
    };
    face(0, 1, 2, 3);
    face(4, 5, 6, 7);
    face(0, 1, 5, 4);
    face(1, 2, 6, 5);
    face(2, 3, 7, 6);
    face(3, 0, 4, 7);
}

void ShapeBuilder::Block(const Vec3& center, const Vec3& size, bool withBottom) {
    const Vec3 h = size * 0.5f;
    const Vec3 lo = center - h, hi = center + h;
    // Same corner order as Hexahedron: 0 to 3 round the bottom, with corner i + 4 directly above
    // corner i.
    const Vec3 c[8] = {Vec3(lo.x, lo.y, lo.z), Vec3(hi.x, lo.y, lo.z), Vec3(hi.x, lo.y, hi.z),
                       Vec3(lo.x, lo.y, hi.z), Vec3(lo.x, hi.y, lo.z), Vec3(hi.x, hi.y, lo.z),
                       Vec3(hi.x, hi.y, hi.z), Vec3(lo.x, hi.y, hi.z)};
    if (withBottom) Quad(c[0], c[1], c[2], c[3], Vec3(0.0f, -1.0f, 0.0f));
    Quad(c[4], c[5], c[6], c[7], Vec3(0.0f, 1.0f, 0.0f));
    Quad(c[0], c[1], c[5], c[4], Vec3(0.0f, 0.0f, -1.0f));
    Quad(c[1], c[2], c[6], c[5], Vec3(1.0f, 0.0f, 0.0f));
    Quad(c[2], c[3], c[7], c[6], Vec3(0.0f, 0.0f, 1.0f));
    Quad(c[3], c[0], c[4], c[7], Vec3(-1.0f, 0.0f, 0.0f));
}

void ShapeBuilder::Beam(const Vec3& a, const Vec3& b, float thickness) {
    const Vec3 along = b - a;
    if (glm::length(along) < 1e-6f) return;
    const Vec3 dir = glm::normalize(along);
    // A vertical beam is parallel to Y and their cross product would vanish, so steep beams, from
    // 0.9 up, use X instead.
    const Vec3 helper = std::fabs(dir.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
    const Vec3 u = glm::normalize(glm::cross(dir, helper)) * (thickness * 0.5f);
    const Vec3 v = glm::normalize(glm::cross(dir, u)) * (thickness * 0.5f);
    // The ring at a, then the ring at b; u and v are half the thickness, so the beam is centred on
    // its line.
    Hexahedron({a - u - v, a + u - v, a + u + v, a - u + v, b - u - v, b + u - v, b + u + v, b - u + v});
}

// Angles run from +Z over +Y to -Z: with 6 segments each step is 30 degrees and the third ends at
// the top. The two feet of the arch get no end faces.
void ShapeBuilder::Arch(const Vec3& center, float inner, float outer, float width, int segments) {
    const float half = width * 0.5f;
    for (int i = 0; i < segments; ++i) {
        const float a0 = kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vec3 d0(0.0f, std::sin(a0), std::cos(a0)), d1(0.0f, std::sin(a1), std::cos(a1));
        const Vec3 x(half, 0.0f, 0.0f);
        const Vec3 i0 = center + d0 * inner, i1 = center + d1 * inner;
        const Vec3 o0 = center + d0 * outer, o1 = center + d1 * outer;
        // Points from the centre through the segment's middle: outward for the outer face, and
        // negated for the inner one, which looks at the wheel.
        const Vec3 mid = (d0 + d1) * 0.5f;
        Quad(i0 + x, o0 + x, o1 + x, i1 + x, Vec3(1.0f, 0.0f, 0.0f));
        Quad(i0 - x, o0 - x, o1 - x, i1 - x, Vec3(-1.0f, 0.0f, 0.0f));
        Quad(o0 - x, o0 + x, o1 + x, o1 - x, mid);
        Quad(i0 - x, i0 + x, i1 + x, i1 - x, -mid);
    }
}

void ShapeBuilder::Disc(const Vec3& center, float radius, float width, int sides) {
    const Vec3 x(width * 0.5f, 0.0f, 0.0f);
    for (int i = 0; i < sides; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
        const Vec3 p0 = center + Vec3(0.0f, std::sin(a0), std::cos(a0)) * radius;
        const Vec3 p1 = center + Vec3(0.0f, std::sin(a1), std::cos(a1)) * radius;
        Triangle(center + x, p0 + x, p1 + x, Vec3(1.0f, 0.0f, 0.0f));
        Triangle(center - x, p0 - x, p1 - x, Vec3(-1.0f, 0.0f, 0.0f));
        // The points include center, so it is subtracted to leave a purely radial direction for
        // the rim.
        Quad(p0 - x, p0 + x, p1 + x, p1 - x, (p0 + p1) * 0.5f - center);
    }
}

// Works on a copy of the positions, so one builder can be built again with another origin. Texture
// coordinates were fixed from the unshifted points, so moving the origin does not slide the
// texture.
std::shared_ptr<dt::Mesh> ShapeBuilder::Build(const char* name, const Vec3& origin) const {
    auto mesh = std::make_shared<dt::Mesh>(name);
    std::vector<Vec3> positions = positions_;
    for (Vec3& p : positions) p -= origin;
    mesh->SetData(std::move(positions), normals_, uvs_, indices_);
    return mesh;
}

}  // namespace drivetown
