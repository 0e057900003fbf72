#pragma once
// Figures of one rendered frame, summed over its cameras.
namespace dt {

struct RenderStats {
    int drawCalls = 0;
    long long triangles = 0;
    int visibleRenderers = 0;  // seen by at least one camera
    int mergedDraws = 0;       // static batches among drawCalls
    int shadowDraws = 0;       // calls among drawCalls that drew the sun's shadow map
    int cameras = 0;
};

}  // namespace dt
