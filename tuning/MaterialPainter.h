#pragma once
// MaterialPainter: paint helpers shared by the lamps, the tuning controller and
// other coloured objects.
//
// GetInstance hands out a renderer's own material of one slot, so that
// per-frame colour writes (lamp emission) touch only that renderer and never
// the material its siblings share. The copy is made once: the renderer keeps
// it in the slot, and the caller's cache answers later calls without a lookup.
//
// Limits: main thread only; the cache belongs to one (renderer, slot) pair.
#include <memory>

#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace drivetown {

class MaterialPainter {
public:
    // The renderer's own material of `slot`; nullptr for no renderer, a
    // negative slot, or an empty or missing slot. `cache` keeps the answer:
    // while it still is the material in the slot it is returned as it is.
    static std::shared_ptr<dt::Material> GetInstance(dt::MeshRenderer* renderer, int slot,
                                                     std::shared_ptr<dt::Material>& cache);
    // The same without a cache of the caller's.
    static std::shared_ptr<dt::Material> GetInstance(dt::MeshRenderer* renderer, int slot);
};

}  // namespace drivetown
