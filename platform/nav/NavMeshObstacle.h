#pragma once
// NavMeshObstacle: a box (turning about the vertical only) or an upright
// cylinder that, while carving, cuts its shape out of the navigation mesh, so
// paths go round it; switched off, the mesh is whole again. Carving follows
// the object when it moves more than `carveMoveThreshold` or turns more than
// a degree. The change reaches the mesh in the next crowd update (its tiles
// are rebuilt, a few per frame), and agents whose paths it touches plan again.
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace dt {

class NavMeshObstacle final : public Component {
public:
    enum class Shape { Box, Cylinder };
    Shape shape = Shape::Box;
    Vec3 center{0.0f};  // in the object's local space
    Vec3 size{1.0f};    // box, local sizes (the object's scale applies)
    float radius = 0.5f;
    float height = 2.0f;
    float carveMoveThreshold = 0.1f;

    bool carving() const { return carving_; }
    // What a standing car does: carve while it stands, stop when it drives on.
    void SetCarving(bool carving) { carving_ = carving; }
    // The carve is in the mesh (false while its tiles are waiting).
    bool isCarved() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Navigation;
    bool carving_ = false;
    std::uint32_t ref_ = 0;  // the tile cache's obstacle, 0 when none
    Vec3 carvedAt_{0.0f};    // world centre of the carve in the mesh
    float carvedYaw_ = 0.0f;
    bool warnedFull_ = false;
};

}  // namespace dt
