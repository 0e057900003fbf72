/*
 * Builds the list of what each camera draws in a frame and reports which renderers came into or
 * went out of view. Plan collects the lights, updates the static batches, then runs PlanCamera
 * once per camera; each run culls, picks lights, sorts and adds a pass to plan_. Bounds and seen
 * flags are arrays indexed like world.renderers, so that list must not change while the cameras
 * are planned. DeliverVisibility belongs after Plan: it compares the last planned set with the one
 * it delivered before, then makes the callbacks.
 */
#include "platform/render/FramePlanner.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/Frustum.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderWorld.h"

namespace dt {

namespace {

bool OnLayer(std::uint32_t mask, int layer) {
    // The range test must come before the shift, since shifting a 32-bit value by a negative count
    // or by 32 and more is undefined.
    return layer >= 0 && layer < 32 && (mask >> layer & 1u) != 0;
}

// The sun: the settings' one when usable, else the brightest enabled directional light.
const Light* FindSun() {
    const Light* set = RenderSettings::Current().sun.get();
    if (set && set->isActiveAndEnabled() && set->type == LightType::Directional) return set;
    const Light* best = nullptr;
    for (const Light* l : RenderWorld::Get().lights)
        if (l->type == LightType::Directional && (!best || l->intensity > best->intensity)) best = l;
    return best;
}

LightData ToData(const Light& l) {
    LightData d;
    d.type = l.type;
    d.position = l.transform()->position();
    d.direction = l.transform()->forward();
    d.color = Vec3(l.color) * std::max(l.intensity, 0.0f);
    d.range = std::max(l.range, 0.0f);
    // spotAngle is the full cone, so half of it is used: 60 degrees gives cos 30 = 0.866. The
    // clamp keeps the half angle between 0.5 and 89.5 degrees and the cosine above zero.
    d.cosOuter = std::cos(glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f));
    return d;
}

}  // namespace

// Resets the visible flags without calling OnBecameInvisible, so a renderer seen in a later plan
// is reported as newly visible.
void FramePlanner::Clear() {
    for (const Ref<MeshRenderer>& ref : seenBefore_)
        if (MeshRenderer* r = ref.get()) r->visible_ = false;
    batcher_.Clear();
    plan_ = FramePlan();
    seenNow_.clear();
    seenBefore_.clear();
}

const FramePlan& FramePlanner::Plan(int width, int height) {
    RenderWorld& world = RenderWorld::Get();
    plan_.width = width;
    plan_.height = height;
    plan_.passes.clear();
    plan_.lights.clear();
    plan_.stats = RenderStats();
    reach_.clear();

    const Light* sun = FindSun();
    plan_.hasSun = sun != nullptr;
    if (sun) plan_.sun = ToData(*sun);
    for (const Light* l : world.lights) {
        // Written as !(x > 0) so that NaN is rejected along with zero and negative values.
        if (l->type == LightType::Directional || !(l->intensity > 0.0f) || !(l->range > 0.0f)) continue;
        plan_.lights.push_back(ToData(*l));
        // Pushed in step with plan_.lights: the indexes SelectLights returns for reach_ are stored
        // in the draw items and must mean the same light in both.
        reach_.push_back({plan_.lights.back().position, plan_.lights.back().range});
    }

    batcher_.Update(world.renderers);

    std::vector<Bounds> bounds;
    bounds.reserve(world.renderers.size());
    for (const MeshRenderer* r : world.renderers) bounds.push_back(r->worldBounds());
    std::vector<char> seen(world.renderers.size(), 0);

    for (const Camera* camera : Camera::AllInDrawOrder()) PlanCamera(*camera, bounds, seen);

    // The counter is shared by all planners, so two of them do not stamp a renderer with the same
    // number.
    static std::uint64_t plansMade = 0;
    planStamp_ = ++plansMade;
    seenNow_.clear();
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i]) {
            world.renderers[i]->seenStamp_ = planStamp_;
            seenNow_.emplace_back(world.renderers[i]);
        }
    plan_.stats.visibleRenderers = static_cast<int>(seenNow_.size());
    plan_.stats.cameras = static_cast<int>(plan_.passes.size());
    return plan_;
}

void FramePlanner::ChooseLights(DrawItem& item, const Bounds& bounds, int budget) const {
    // The object is treated as a sphere around its bounds: extents of (1, 2, 2) give radius 3. The
    // budget must fit item.lights, and PlanCamera clamps it to kMaxLightsPerObject.
    const std::vector<int> chosen =
        SelectLights(reach_, bounds.center(), glm::length(bounds.extents()), budget);
    item.lightCount = static_cast<int>(chosen.size());
    for (std::size_t i = 0; i < chosen.size(); ++i) item.lights[i] = static_cast<std::int16_t>(chosen[i]);
}

void FramePlanner::PlanCamera(const Camera& camera, const std::vector<Bounds>& bounds,
                              std::vector<char>& seen) {
    const RenderWorld& world = RenderWorld::Get();
    CameraPass pass;
    pass.camera = &camera;
    pass.view = camera.ViewMatrix();
    pass.projection =
        camera.ProjectionMatrix(static_cast<float>(plan_.width) / static_cast<float>(plan_.height));
    pass.position = camera.position();
    pass.clear = camera.clearMode;
    pass.background = camera.backgroundColor;
    const Frustum frustum(pass.projection * pass.view);
    const int budget = std::clamp(QualitySettings::pixelLightCount(), 0, Light::kMaxLightsPerObject);

    const auto wanted = [&](const Bounds& b, int layer) {
        return OnLayer(camera.cullingMask, layer) &&
               b.DistanceTo(pass.position) <= camera.CullDistance(layer) && frustum.Intersects(b);
    };

    for (std::size_t i = 0; i < world.renderers.size(); ++i) {
        const MeshRenderer* r = world.renderers[i];
        if (!r->mesh() || !wanted(bounds[i], r->gameObject()->layer())) continue;
        // Set before the slots are looked at, so a renderer whose slots are all merged into
        // batches still counts as visible.
        seen[i] = 1;
        const Mat4& model = r->transform()->localToWorld();
        for (int slot = 0; slot < r->materialCount(); ++slot) {
            // The batch loop below covers this slot; adding it here would draw it twice.
            if (batcher_.IsBatched(r, slot)) continue;
            const auto material = r->sharedMaterial(slot);
            const int sub = r->mesh()->SubMeshForSlot(slot);
            if (!material || sub < 0 || r->mesh()->subMeshes()[static_cast<std::size_t>(sub)].indexCount == 0)
                continue;
            DrawItem item;
            item.mesh = r->mesh();
            item.subMesh = sub;
            item.material = material;
            item.block = r->BlockFor(slot);
            item.model = model;
            item.distance = glm::length(bounds[i].center() - pass.position);
            item.bounds = bounds[i];
            ChooseLights(item, bounds[i], budget);
            (material->isTransparent() ? pass.transparent : pass.opaque).push_back(std::move(item));
        }
    }
    // A batch is tested by its joint bounds, so it is drawn whole even when some of its parts are
    // out of view.
    for (const StaticBatch& b : batcher_.batches()) {
        if (!wanted(b.bounds, b.layer)) continue;
        DrawItem item;
        item.mesh = b.mesh;
        item.material = b.material;
        item.distance = glm::length(b.bounds.center() - pass.position);
        item.bounds = b.bounds;
        item.merged = true;
        ChooseLights(item, b.bounds, budget);
        pass.opaque.push_back(std::move(item));
    }

    // Grouping by shader and material saves state changes, and near before far lets the depth test
    // reject hidden pixels. Materials compare by address, so their order carries no meaning.
    std::stable_sort(pass.opaque.begin(), pass.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.material->shader() != b.material->shader()) return a.material->shader() < b.material->shader();
        if (a.material != b.material) return a.material.get() < b.material.get();
        return a.distance < b.distance;
    });
    // Blending needs the far surfaces drawn first: distances 3, 9 and 5 in one queue come out as
    // 9, 5, 3.
    std::stable_sort(pass.transparent.begin(), pass.transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) {
                         if (a.material->renderQueue() != b.material->renderQueue())
                             return a.material->renderQueue() < b.material->renderQueue();
                         return a.distance > b.distance;
                     });

    for (const LensFlare* f : world.flares) {
        if (!(f->brightness > 0.0f) || !OnLayer(camera.cullingMask, f->gameObject()->layer())) continue;
        FlareItem flare;
        const Light* light = f->gameObject()->GetComponent<Light>();
        // When this is true, flare.position holds a direction towards the light, not a point.
        flare.directional = light && light->type == LightType::Directional;
        // A sun's flare sits in the sky, where its light comes from.
        flare.position = flare.directional ? -f->transform()->forward() : f->transform()->position();
        flare.color = f->color;
        flare.brightness = f->brightness;
        pass.flares.push_back(flare);
    }

    RenderStats& s = plan_.stats;
    for (const auto* list : {&pass.opaque, &pass.transparent})
        for (const DrawItem& item : *list) {
            ++s.drawCalls;
            s.triangles += item.mesh->subMeshes()[static_cast<std::size_t>(item.subMesh)].indexCount / 3;
            if (item.merged) ++s.mergedDraws;
        }
    if (pass.clear == CameraClear::Sky) {
        ++s.drawCalls;
        s.triangles += 1;
    }
    // All flares of a pass count as one draw with two triangles each, so 3 flares add 1 draw and 6
    // triangles.
    if (!pass.flares.empty()) {
        ++s.drawCalls;
        s.triangles += static_cast<long long>(pass.flares.size()) * 2;
    }
    plan_.passes.push_back(std::move(pass));
}

void FramePlanner::DeliverVisibility() {
    struct Change {
        Ref<MeshRenderer> renderer;
        bool visible;
    };
    // Changes are gathered first and the calls made afterwards, so the flags and seenBefore_ are
    // settled before scene code runs.
    std::vector<Change> changes;
    for (const Ref<MeshRenderer>& ref : seenNow_) {
        MeshRenderer* r = ref.get();
        if (r && !r->visible_) {
            r->visible_ = true;
            changes.push_back({ref, true});
        }
    }
    for (const Ref<MeshRenderer>& ref : seenBefore_) {
        MeshRenderer* r = ref.get();
        // A stamp equal to planStamp_ means the renderer was seen in the last plan, which avoids
        // searching seenNow_ for each entry.
        if (!r || !r->visible_ || r->seenStamp_ == planStamp_) continue;
        r->visible_ = false;
        changes.push_back({ref, false});
    }
    seenBefore_ = seenNow_;

    // The calls may change the scene, so each object is looked up again.
    for (const Change& change : changes) {
        MeshRenderer* r = change.renderer.get();
        if (!r) continue;
        GameObject* object = r->gameObject();
        for (int i = 0; i < object->componentCount(); ++i) {
            Component* c = object->GetComponentAt(i);
            if (!c || !c->isActiveAndEnabled()) continue;
            if (change.visible)
                c->OnBecameVisible();
            else
                c->OnBecameInvisible();
        }
    }
}

}  // namespace dt
