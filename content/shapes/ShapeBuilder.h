#pragma once
// ShapeBuilder: the low-poly pieces the cars and the city are made of, flat-shaded (one
// normal per face) so the facets read as panels under the sun. Texture
// coordinates are in metres on the face's nearest axis plane (a box mapping),
// so materials scale their textures by metres a repeat.
//
// ShapeBuilder gathers faces into one mesh, each face turned to face away
// from the solid it bounds (front faces wind counter-clockwise seen from
// outside, as the renderer culls the back ones).
//
// Limits: loft outlines are simple polygons listed counter-clockwise seen
// from +Z; every section of one loft has the same number of points.
#include <memory>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Mesh.h"

namespace drivetown {

struct LoftSection {
    float z = 0.0f;
    std::vector<dt::Vec2> outline;  // x, y; counter-clockwise seen from +Z
};

class ShapeBuilder {
public:
    // A flat face; `outward` is any vector pointing out of the solid.
    void Quad(const dt::Vec3& a, const dt::Vec3& b, const dt::Vec3& c, const dt::Vec3& d,
              const dt::Vec3& outward);
    void Triangle(const dt::Vec3& a, const dt::Vec3& b, const dt::Vec3& c, const dt::Vec3& outward);
    // A solid along Z through `sections` (z ascending), closed at both ends.
    void Loft(const std::vector<LoftSection>& sections);
    // A six-faced solid: corners 0..3 the bottom ring, 4..7 the top ring above them.
    void Hexahedron(const dt::Vec3 (&corners)[8]);
    // An axis-aligned box by its centre and size; `withBottom` false leaves
    // out the face underneath (a piece standing on the ground never shows it).
    void Block(const dt::Vec3& center, const dt::Vec3& size, bool withBottom = true);
    // A square beam from `a` to `b`, `thickness` across.
    void Beam(const dt::Vec3& a, const dt::Vec3& b, float thickness);
    // A half ring over a wheel at `center`, in the plane x = center.x: from the
    // front to the back over the top, `width` along X.
    void Arch(const dt::Vec3& center, float inner, float outer, float width, int segments);
    // A disc across X (a wheel's face): `radius`, `width` along X, `sides` around.
    void Disc(const dt::Vec3& center, float radius, float width, int sides);

    bool empty() const { return indices_.empty(); }
    // The mesh, its points taken relative to `origin` (the object that draws it).
    std::shared_ptr<dt::Mesh> Build(const char* name, const dt::Vec3& origin = dt::Vec3(0.0f)) const;

private:
    std::vector<dt::Vec3> positions_;
    std::vector<dt::Vec3> normals_;
    std::vector<dt::Vec2> uvs_;
    std::vector<std::uint32_t> indices_;
};

}  // namespace drivetown
