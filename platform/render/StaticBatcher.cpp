/*
 * Merges the geometry of static renderers into a few world-space meshes and remembers which slots
 * went in. Update asks Stale whether the recorded world version, poses, mesh versions or materials
 * still hold, and calls Rebuild when they do not. Rebuild sorts the slots that pass CanBatch into
 * groups, then copies each group's transformed vertices into one mesh. IsBatched answers from the
 * bit masks filled on the way, so the masks and the batches must be rebuilt together.
 */
#include "platform/render/StaticBatcher.h"

#include <cmath>
#include <map>
#include <tuple>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderWorld.h"

namespace dt {

bool StaticBatcher::CanBatch(const MeshRenderer& renderer, int slot) {
    // The slot must fit the 64-bit mask kept per renderer; shifting by 64 or more would be
    // undefined.
    if (!renderer.isStatic() || !renderer.isActiveAndEnabled() || slot < 0 || slot >= 64) return false;
    const Mesh* mesh = renderer.mesh().get();
    if (!mesh) return false;
    const int sub = mesh->SubMeshForSlot(slot);
    if (sub < 0 || mesh->subMeshes()[static_cast<std::size_t>(sub)].indexCount == 0) return false;
    const auto material = renderer.sharedMaterial(slot);
    if (!material || material->isTransparent()) return false;
    // A merged draw carries one material and no property block, so a block on this slot or under
    // index -1 keeps the slot out.
    return !renderer.HasPropertyBlock(slot) && !renderer.HasPropertyBlock(-1);
}

bool StaticBatcher::IsBatched(const MeshRenderer* renderer, int slot) const {
    if (slot < 0 || slot >= 64) return false;
    const auto found = batchedSlots_.find(renderer);
    // The shift binds tighter than the &, so this reads bit `slot`: a mask of binary 1010 gives
    // true for slots 1 and 3.
    return found != batchedSlots_.end() && (found->second >> slot & 1u) != 0;
}

void StaticBatcher::Clear() {
    batches_.clear();
    members_.clear();
    batchedSlots_.clear();
    builtVersion_ = 0;
}

bool StaticBatcher::Stale() const {
    // Compared first, so the stored renderer pointers below are followed only while the world's
    // static version is the one recorded at the build.
    if (builtVersion_ != RenderWorld::Get().staticVersion) return true;
    for (const Member& m : members_)
        if (m.renderer->transform()->poseVersion() != m.poseVersion ||
            m.renderer->mesh()->version() != m.meshVersion)
            return true;
    // Asks the material itself, so one that turned transparent after the merge also forces a
    // rebuild, in which CanBatch leaves its slots out.
    for (const StaticBatch& b : batches_)
        if (b.material->isTransparent()) return true;
    return false;
}

bool StaticBatcher::Update(const std::vector<MeshRenderer*>& renderers) {
    if (!Stale()) return false;
    Rebuild(renderers);
    return true;
}

void StaticBatcher::Rebuild(const std::vector<MeshRenderer*>& renderers) {
    Clear();
    // Must follow Clear, which sets the recorded version back to 0.
    builtVersion_ = RenderWorld::Get().staticVersion;

    struct Part {
        MeshRenderer* renderer;
        int slot;
    };
    struct Group {
        std::shared_ptr<Material> material;
        int layer;
        std::vector<Part> parts;
    };
    std::vector<Group> groups;
    // Holds positions in `groups`, not pointers, because that vector moves its elements as it
    // grows. The material's address is a sound key since the group keeps the material alive.
    std::map<std::tuple<const Material*, int, long long, long long>, std::size_t> index;

    for (MeshRenderer* r : renderers) {
        bool member = false;
        for (int slot = 0; slot < r->materialCount(); ++slot) {
            if (!CanBatch(*r, slot)) continue;
            const Vec3 c = r->worldBounds().center();
            // floor, not a plain cast, keeps the squares equal on both sides of zero: x = -10
            // gives -1 and x = 10 gives 0, where truncation would put both in square 0.
            const auto cx = static_cast<long long>(std::floor(c.x / kCellSize));
            const auto cz = static_cast<long long>(std::floor(c.z / kCellSize));
            auto material = r->sharedMaterial(slot);
            const int layer = r->gameObject()->layer();
            const auto key = std::make_tuple(material.get(), layer, cx, cz);
            // The value is stored only for a new key, and is then the index that the push_back
            // below fills.
            auto [at, added] = index.try_emplace(key, groups.size());
            if (added) groups.push_back({std::move(material), layer, {}});
            groups[at->second].parts.push_back({r, slot});
            batchedSlots_[r] |= std::uint64_t{1} << slot;
            member = true;
        }
        // Added once per renderer however many of its slots were merged, as pose and mesh are
        // shared by them all.
        if (member) members_.push_back({r, r->transform()->poseVersion(), r->mesh()->version()});
    }

    for (Group& g : groups) {
        std::vector<Vec3> positions, normals;
        std::vector<Vec2> uvs;
        std::vector<std::uint32_t> indices;
        for (const Part& p : g.parts) {
            const Mesh& mesh = *p.renderer->mesh();
            const Mat4& world = p.renderer->transform()->localToWorld();
            // The inverse transpose keeps normals perpendicular to their surface under uneven
            // scale. With a scale of (2, 1, 1) positions double in x while normals are halved in
            // x.
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
            // The lookup needs no check here, because CanBatch found this submesh present and not
            // empty in the pass above.
            const SubMesh& sub = mesh.subMeshes()[static_cast<std::size_t>(mesh.SubMeshForSlot(p.slot))];
            // Copy only the vertices this submesh uses, renumbered in order of use.
            std::unordered_map<std::uint32_t, std::uint32_t> remap;
            for (std::uint32_t i = sub.firstIndex; i < sub.firstIndex + sub.indexCount; ++i) {
                const std::uint32_t v = mesh.indices()[i];
                // New numbers continue after the parts already copied: with 100 vertices in place,
                // the indices 7, 9, 7 become 100, 101, 100.
                auto [at, added] = remap.try_emplace(v, static_cast<std::uint32_t>(positions.size()));
                if (added) {
                    positions.push_back(Vec3(world * Vec4(mesh.positions()[v], 1.0f)));
                    const Vec3 n = normalMatrix * mesh.normals()[v];
                    const float length = glm::length(n);
                    // A normal of zero length points up instead of causing a division by zero.
                    normals.push_back(length > 0.0f ? n / length : Vec3(0.0f, 1.0f, 0.0f));
                    uvs.push_back(mesh.uvs()[v]);
                }
                indices.push_back(at->second);
            }
            // A mirrored part (negative scale) turns its triangles inside out; undo that.
            if (glm::determinant(glm::mat3(world)) < 0.0f)
                for (std::size_t i = indices.size() - sub.indexCount; i + 2 < indices.size(); i += 3)
                    std::swap(indices[i + 1], indices[i + 2]);
        }
        StaticBatch batch;
        batch.mesh = std::make_shared<Mesh>("Static batch (" + g.material->name() + ")");
        batch.mesh->SetData(std::move(positions), std::move(normals), std::move(uvs), std::move(indices));
        batch.material = std::move(g.material);
        batch.layer = g.layer;
        // Read after SetData, once the mesh has its vertices; they are in world space already, so
        // the bounds need no transform.
        batch.bounds = batch.mesh->bounds();
        batch.memberCount = static_cast<int>(g.parts.size());
        batches_.push_back(std::move(batch));
    }
}

}  // namespace dt
