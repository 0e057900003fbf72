#include "tuning/MaterialPainter.h"

namespace drivetown {

std::shared_ptr<dt::Material> MaterialPainter::GetInstance(dt::MeshRenderer* renderer, int slot,
                                                           std::shared_ptr<dt::Material>& cache) {
    if (renderer == nullptr || slot < 0) return nullptr;
    const std::shared_ptr<dt::Material> inSlot = renderer->sharedMaterial(slot);
    if (!inSlot) return nullptr;
    // Once the renderer has its own copy, that copy is what the slot holds.
    if (cache != inSlot) cache = renderer->material(slot);
    return cache;
}

std::shared_ptr<dt::Material> MaterialPainter::GetInstance(dt::MeshRenderer* renderer, int slot) {
    std::shared_ptr<dt::Material> cache;
    return GetInstance(renderer, slot, cache);
}

}  // namespace drivetown
