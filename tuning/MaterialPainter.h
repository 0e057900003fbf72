#pragma once
// MaterialPainter: paint helpers shared by the lamps, the tuning controller and
// other coloured objects.
//
// Colour by shader family: the masked shaders take a colour in "_MaskColor",
// the colour-mask shaders in "_RedColor", "_BlueColor", "_GreenColor" and
// "_AlphaColor" (all four the same), any other shader in its main colour
// "_Color". The family of a shader name is resolved once and cached.
//
// GetInstance hands out a renderer's own material of one slot, so that
// per-frame colour writes (lamp emission) touch only that renderer and never
// the material its siblings share. The copy is made once: the renderer keeps
// it in the slot, and the caller's cache answers later calls without a lookup.
//
// Named materials: the catalogue names the materials its paints start from
// ("Body", "Glass"); the content registers them here. An unknown name is not
// an error: the painter then starts from the renderer's own material.
//
// Limits: main thread only; the cache belongs to one (renderer, slot) pair.
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Math.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace drivetown {

class MaterialPainter {
public:
    enum class ColorMode { Default = 0, Mask = 1, ColorMask = 2 };

    static ColorMode GetColorMode(std::string_view shader);
    // Writes `color` into the properties of the material's family and returns
    // the material written: with `instantiateNew` a new copy (the original is
    // left alone), otherwise `material` itself. nullptr for no material.
    static std::shared_ptr<dt::Material> ApplyColor(const std::shared_ptr<dt::Material>& material,
                                                    const dt::Vec4& color, bool instantiateNew);
    // The same on a property block, for a renderer drawn with `shader`.
    static void ApplyColor(dt::MaterialPropertyBlock& block, std::string_view shader, const dt::Vec4& color);
    // Not `shared`: every property of `material` is copied into the renderer's
    // own material of `slot`. `shared`: `material` itself goes into the shared
    // slot. Nothing for no renderer, no material or a negative slot.
    static void ApplyMaterial(const std::shared_ptr<dt::Material>& material, int slot,
                              dt::MeshRenderer* renderer, bool shared);

    // The renderer's own material of `slot`; nullptr for no renderer, a
    // negative slot, or an empty or missing slot. `cache` keeps the answer:
    // while it still is the material in the slot it is returned as it is.
    static std::shared_ptr<dt::Material> GetInstance(dt::MeshRenderer* renderer, int slot,
                                                     std::shared_ptr<dt::Material>& cache);
    // The same without a cache of the caller's.
    static std::shared_ptr<dt::Material> GetInstance(dt::MeshRenderer* renderer, int slot);

    // Registering a name again replaces the material; nullptr removes it.
    static void RegisterMaterial(const std::string& name, std::shared_ptr<dt::Material> material);
    // nullptr for an empty or unknown name.
    static std::shared_ptr<dt::Material> FindMaterial(std::string_view name);
    static void ResetForTests();
};

}  // namespace drivetown
