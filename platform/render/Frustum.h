#pragma once
// Internal to platform/render: culling boxes against a view volume (cameras,
// the sun's shadow map).
#include <array>

#include "platform/engine/Math.h"
#include "platform/render/Mesh.h"

namespace dt {

// The six planes of a view frustum, from a clip-from-world matrix (points
// inside give dot(plane, (p, 1)) >= 0 for all six).
struct Frustum {
    std::array<Vec4, 6> planes;

    explicit Frustum(const Mat4& m) {
        const auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    }

    bool Intersects(const Bounds& b) const {
        if (b.empty()) return false;
        for (const Vec4& p : planes) {
            // The corner farthest along the plane's normal.
            const Vec3 corner(p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y,
                              p.z >= 0 ? b.max.z : b.min.z);
            if (glm::dot(Vec3(p), corner) + p.w < 0.0f) return false;
        }
        return true;
    }
};

}  // namespace dt
