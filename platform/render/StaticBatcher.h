#pragma once
// StaticBatcher: merges the slots of static renderers that share a material,
// a layer and a square of the map (kCellSize metres a side, by the centre of
// their bounds) into one mesh in world space, drawn with one call. Squares
// keep the merged draws small enough to cull: a street view draws the nearby
// squares only.
//
// A slot joins a merged draw only when the renderer is static and enabled on
// an active object, has a mesh with that submesh, an opaque material and no
// property block for the slot (CanBatch). Everything else is drawn on its own.
// The merge is rebuilt on the frame after the set of static renderers, their
// meshes, materials, blocks or poses change.
//
// Limits: lights are chosen per merged draw (nearest to its centre), so a
// square with more lamps than the light budget lights with the nearest ones.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace dt {

class MeshRenderer;

struct StaticBatch {
    std::shared_ptr<Mesh> mesh;  // world space, one submesh
    std::shared_ptr<Material> material;
    int layer = 0;
    Bounds bounds;
    int memberCount = 0;  // renderer slots merged
};

class StaticBatcher {
public:
    static constexpr float kCellSize = 160.0f;

    static bool CanBatch(const MeshRenderer& renderer, int slot);

    // Rebuilds the merged draws from `renderers` (the enabled ones) when
    // anything they depend on changed; returns whether it rebuilt.
    bool Update(const std::vector<MeshRenderer*>& renderers);
    const std::vector<StaticBatch>& batches() const { return batches_; }
    // Whether slot `slot` of `renderer` is drawn by a merged draw.
    bool IsBatched(const MeshRenderer* renderer, int slot) const;
    // Forgets everything (the next Update rebuilds).
    void Clear();

private:
    struct Member {
        MeshRenderer* renderer;
        std::uint32_t poseVersion;
        std::uint64_t meshVersion;
    };
    bool Stale() const;
    void Rebuild(const std::vector<MeshRenderer*>& renderers);

    std::vector<StaticBatch> batches_;
    std::vector<Member> members_;
    // Bit i set: slot i of the renderer is merged (slots past 63 are never merged).
    std::unordered_map<const MeshRenderer*, std::uint64_t> batchedSlots_;
    std::uint64_t builtVersion_ = 0;
};

}  // namespace dt
