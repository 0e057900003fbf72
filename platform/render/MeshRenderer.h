#pragma once
// MeshRenderer: draws a mesh with one material per slot (slot i draws
// submesh i).
//
// Materials: the slots hold shared materials. material(slot) gives this
// renderer's own copy of a slot, made on first use from the shared one and put
// in the slot in its place, so later calls (and sharedMaterial(slot)) give the
// same copy; changing it changes only this renderer. Setting a shared material
// on a slot drops the copy. Property blocks override material properties for
// this renderer at draw time without any copy: a block for one slot wins over
// the renderer-wide block (slot -1), which wins over the material.
//
// Static renderers (SetStatic(true)) that share a material, a layer and an
// area of the map are merged into one draw by the renderer. A static renderer
// with a property block or a transparent material is drawn on its own.
// Moving a static renderer rebuilds its merged draws on the next frame.
//
// Visibility: after each rendered frame isVisible() says whether any camera
// drew it; when that changes, every component on the object gets
// OnBecameVisible or OnBecameInvisible. With no renderer running (headless)
// it stays invisible.
//
// Limits: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace dt {

class MeshRenderer final : public Component {
public:
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> mesh);

    // --- materials
    int materialCount() const { return static_cast<int>(slots_.size()); }
    // The material in a slot; nullptr for an empty slot or one out of range.
    std::shared_ptr<Material> sharedMaterial(int slot = 0) const;
    std::vector<std::shared_ptr<Material>> sharedMaterials() const;
    // Grows the slot list as needed; a negative slot is refused with a warning.
    void SetSharedMaterial(std::shared_ptr<Material> material, int slot = 0);
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // This renderer's own copy of the slot (see above); nullptr for an empty
    // slot or one out of range.
    std::shared_ptr<Material> material(int slot = 0);
    // Own copies of every slot.
    std::vector<std::shared_ptr<Material>> materials();
    bool HasOwnMaterial(int slot) const;

    // --- property blocks; slot -1 is the whole renderer. An empty block clears.
    void SetPropertyBlock(const MaterialPropertyBlock& block, int slot = -1);
    // A copy of the block (empty when none is set).
    MaterialPropertyBlock GetPropertyBlock(int slot = -1) const;
    bool HasPropertyBlock(int slot = -1) const;
    void ClearPropertyBlocks();
    // The block drawn for a slot, else nullptr.
    const PropertySet* BlockFor(int slot) const;

    // --- batching and visibility
    bool isStatic() const { return static_; }
    void SetStatic(bool isStatic);
    bool isVisible() const { return visible_; }
    // The mesh's box carried into world space (empty without a mesh).
    Bounds worldBounds() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class FramePlanner;
    struct Slot {
        std::shared_ptr<Material> material;
        bool own = false;  // material is this renderer's copy
        MaterialPropertyBlock block;
    };
    void StaticChanged() const;

    std::shared_ptr<Mesh> mesh_;
    std::vector<Slot> slots_;
    MaterialPropertyBlock rendererBlock_;
    bool static_ = false;
    bool visible_ = false;
    std::uint64_t seenStamp_ = 0;  // the planner's count of the last plan that saw it
};

}  // namespace dt
