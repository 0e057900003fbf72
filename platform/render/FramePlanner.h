#pragma once
// FramePlanner: the part of drawing a frame that needs no GPU. For every
// enabled camera it culls the renderers (culling mask, per-layer cull
// distance, view frustum), keeps the merged static draws up to date, chooses
// each draw's lights and sorts the draws; it records which renderers some
// camera saw and, in DeliverVisibility, tells their objects about changes.
// The renderer draws the plan; tests and benchmarks read it directly.
//
// Limits: main thread only. A plan points into live renderers and materials
// and is valid until the next change to the scene.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderStats.h"
#include "platform/render/StaticBatcher.h"

namespace dt {

struct LightData {
    LightType type = LightType::Point;
    Vec3 position{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};  // where the light shines
    Vec3 color{0.0f};                  // colour times intensity
    float range = 0.0f;
    float cosOuter = 0.0f;  // spot cone edge
};

struct DrawItem {
    std::shared_ptr<const Mesh> mesh;
    int subMesh = 0;
    std::shared_ptr<const Material> material;
    const PropertySet* block = nullptr;  // overrides of the material, or none
    Mat4 model{1.0f};
    float distance = 0.0f;  // camera to the centre of the bounds
    Bounds bounds;          // in the world
    std::array<std::int16_t, Light::kMaxLightsPerObject> lights{};
    int lightCount = 0;
    bool merged = false;  // a static batch
};

struct FlareItem {
    Vec3 position{0.0f};  // world point, or the direction towards the light
    bool directional = false;
    Vec4 color{1.0f};
    float brightness = 1.0f;
};

struct CameraPass {
    const Camera* camera = nullptr;
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Vec3 position{0.0f};
    CameraClear clear = CameraClear::Sky;
    Vec4 background{0.0f};
    std::vector<DrawItem> opaque;       // grouped by material
    std::vector<DrawItem> transparent;  // far to near
    std::vector<FlareItem> flares;
};

struct FramePlan {
    int width = 0;
    int height = 0;
    std::vector<CameraPass> passes;
    std::vector<LightData> lights;  // point and spot lights of the frame
    bool hasSun = false;
    LightData sun;
    // What the planner expects drawing the plan to cost: one call per item,
    // one per sky, one per pass with flares (they share one call). The sun's
    // shadow map adds its own calls when drawn (RenderStats::shadowDraws).
    RenderStats stats;
};

class FramePlanner {
public:
    const FramePlan& Plan(int width, int height);
    const FramePlan& plan() const { return plan_; }
    // Sets each renderer's isVisible() from the last plan and calls
    // OnBecameVisible / OnBecameInvisible on the enabled components of the
    // objects whose renderers changed.
    void DeliverVisibility();
    const StaticBatcher& batcher() const { return batcher_; }
    // Forgets the merged draws and what was visible (renderers read as
    // invisible again, without calls).
    void Clear();

private:
    void PlanCamera(const Camera& camera, const std::vector<Bounds>& bounds, std::vector<char>& seen);
    void ChooseLights(DrawItem& item, const Bounds& bounds, int budget) const;

    FramePlan plan_;
    StaticBatcher batcher_;
    std::vector<LightReach> reach_;
    std::vector<Ref<MeshRenderer>> seenNow_;
    std::vector<Ref<MeshRenderer>> seenBefore_;
    std::uint64_t planStamp_ = 0;
};

}  // namespace dt
