/*
 * Keeps a mesh and a list of material slots, and answers what is drawn in each slot and with which
 * property block. Enabling puts the renderer into RenderWorld's list and disabling takes it out.
 * Setters that change what is drawn end in StaticChanged, which moves a program-wide version
 * number so that merged draws of static renderers can be known to be out of date.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"
#include "platform/render/RenderWorld.h"

namespace dt {

// Renderers that are not static leave the version alone, so their changes never make merged draws
// look stale.
void MeshRenderer::StaticChanged() const {
    if (static_) ++RenderWorld::Get().staticVersion;
}

void MeshRenderer::SetMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    StaticChanged();
}

std::shared_ptr<Material> MeshRenderer::sharedMaterial(int slot) const {
    if (slot < 0 || slot >= materialCount()) return nullptr;
    return slots_[static_cast<std::size_t>(slot)].material;
}

std::vector<std::shared_ptr<Material>> MeshRenderer::sharedMaterials() const {
    std::vector<std::shared_ptr<Material>> out;
    out.reserve(slots_.size());
    for (const Slot& s : slots_) out.push_back(s.material);
    return out;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material, int slot) {
    if (slot < 0) {
        Log::Warning("MeshRenderer: material slot " + std::to_string(slot) + " refused");
        return;
    }
    // Growing leaves the slots in between without a material: setting slot 3 on an empty list
    // gives four slots, with 0 to 2 null. The slot's property block is kept when its material
    // changes.
    if (slot >= materialCount()) slots_.resize(static_cast<std::size_t>(slot) + 1);
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    s.material = std::move(material);
    s.own = false;
    StaticChanged();
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    // Building a fresh list clears every `own` flag. Blocks stay with their index, so going from
    // three slots to two keeps blocks 0 and 1 and drops block 2.
    std::vector<Slot> slots(materials.size());
    for (std::size_t i = 0; i < materials.size(); ++i) {
        slots[i].material = std::move(materials[i]);
        if (i < slots_.size()) slots[i].block = std::move(slots_[i].block);
    }
    slots_ = std::move(slots);
    StaticChanged();
}

std::shared_ptr<Material> MeshRenderer::material(int slot) {
    if (slot < 0 || slot >= materialCount()) return nullptr;
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    if (!s.material) return nullptr;
    // Only the first call copies; `own` then makes later calls return the same object. The slot
    // now points at a different material, so a static renderer must report the change.
    if (!s.own) {
        auto copy = std::make_shared<Material>(*s.material);
        copy->SetName(s.material->name() + " (Instance)");
        s.material = std::move(copy);
        s.own = true;
        StaticChanged();
    }
    return s.material;
}

std::vector<std::shared_ptr<Material>> MeshRenderer::materials() {
    std::vector<std::shared_ptr<Material>> out;
    out.reserve(slots_.size());
    for (int i = 0; i < materialCount(); ++i) out.push_back(material(i));
    return out;
}

bool MeshRenderer::HasOwnMaterial(int slot) const {
    return slot >= 0 && slot < materialCount() && slots_[static_cast<std::size_t>(slot)].own;
}

void MeshRenderer::SetPropertyBlock(const MaterialPropertyBlock& block, int slot) {
    if (slot < -1) {
        Log::Warning("MeshRenderer: property block slot " + std::to_string(slot) + " refused");
        return;
    }
    if (slot == -1) {
        rendererBlock_ = block;
    } else {
        // A block may be set before its material, but this raises materialCount() too.
        if (slot >= materialCount()) slots_.resize(static_cast<std::size_t>(slot) + 1);
        slots_[static_cast<std::size_t>(slot)].block = block;
    }
    StaticChanged();
}

MaterialPropertyBlock MeshRenderer::GetPropertyBlock(int slot) const {
    if (slot == -1) return rendererBlock_;
    if (slot < 0 || slot >= materialCount()) return {};
    return slots_[static_cast<std::size_t>(slot)].block;
}

bool MeshRenderer::HasPropertyBlock(int slot) const {
    if (slot == -1) return !rendererBlock_.isEmpty();
    return slot >= 0 && slot < materialCount() && !slots_[static_cast<std::size_t>(slot)].block.isEmpty();
}

void MeshRenderer::ClearPropertyBlocks() {
    rendererBlock_.Clear();
    for (Slot& s : slots_) s.block.Clear();
    StaticChanged();
}

// A slot's block replaces the renderer-wide one whole; the two are not merged here. The pointer
// leads into this renderer's own storage, so don't keep it across calls that grow or replace the
// slots.
const PropertySet* MeshRenderer::BlockFor(int slot) const {
    if (slot >= 0 && slot < materialCount() && !slots_[static_cast<std::size_t>(slot)].block.isEmpty())
        return &slots_[static_cast<std::size_t>(slot)].block.properties();
    return rendererBlock_.isEmpty() ? nullptr : &rendererBlock_.properties();
}

void MeshRenderer::SetStatic(bool isStatic) {
    if (static_ == isStatic) return;
    static_ = isStatic;
    // Raised directly because StaticChanged would skip the switch to non-static, where `static_`
    // is already false.
    ++RenderWorld::Get().staticVersion;
}

Bounds MeshRenderer::worldBounds() const {
    if (!mesh_) return {};
    return mesh_->bounds().Transformed(transform()->localToWorld());
}

void MeshRenderer::OnEnable() {
    RenderWorld::Add(RenderWorld::Get().renderers, this);
    StaticChanged();
}

void MeshRenderer::OnDisable() {
    RenderWorld::Remove(RenderWorld::Get().renderers, this);
    StaticChanged();
}

}  // namespace dt
