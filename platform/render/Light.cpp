/*
 * Registers lights and flares with RenderWorld while they are enabled, and picks the nearest
 * lights that reach a given sphere, up to a budget.
 */
#include "platform/render/Light.h"

#include <algorithm>
#include <cmath>

#include "platform/render/RenderWorld.h"

namespace dt {

void Light::OnEnable() {
    RenderWorld::Add(RenderWorld::Get().lights, this);
}

void Light::OnDisable() {
    RenderWorld::Remove(RenderWorld::Get().lights, this);
}

void LensFlare::OnEnable() {
    RenderWorld::Add(RenderWorld::Get().flares, this);
}

void LensFlare::OnDisable() {
    RenderWorld::Remove(RenderWorld::Get().flares, this);
}

std::vector<int> SelectLights(const std::vector<LightReach>& lights, const Vec3& centre, float radius,
                              int budget) {
    struct Candidate {
        float distance;
        int index;
    };
    std::vector<Candidate> reaching;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const LightReach& l = lights[i];
        // Negated so that a NaN range is skipped along with zero and negative ones.
        if (!(l.range > 0.0f)) continue;
        const float d = glm::length(l.position - centre);
        // Touching counts: at distance 12 and radius 3, a light of range 9 is kept, since 12 - 3
        // is not above 9.
        if (!std::isfinite(d) || d - std::max(radius, 0.0f) > l.range) continue;
        reaching.push_back({d, static_cast<int>(i)});
    }
    // Stable, so equally distant lights keep their input order when the budget cuts between them.
    std::stable_sort(reaching.begin(), reaching.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    std::vector<int> chosen;
    // A zero or negative budget chooses nothing.
    for (std::size_t i = 0; i < reaching.size() && static_cast<int>(i) < budget; ++i)
        chosen.push_back(reaching[i].index);
    return chosen;
}

}  // namespace dt
