/*
 * Maps a shader name to the colour properties it takes and writes a colour there, through one
 * template that serves both materials and property blocks. State shared by the calls sits in two
 * static maps: the modes already resolved and the registry of named materials. Materials travel as
 * shared pointers, so a write reaches every holder of the same object unless a copy was made
 * first.
 */
#include "tuning/MaterialPainter.h"

#include <map>
#include <string>

#include "platform/engine/TestResets.h"

namespace drivetown {

namespace {

struct Ids {
    int mask = dt::Material::PropertyToId("_MaskColor");
    int red = dt::Material::PropertyToId("_RedColor");
    int blue = dt::Material::PropertyToId("_BlueColor");
    int green = dt::Material::PropertyToId("_GreenColor");
    int alpha = dt::Material::PropertyToId("_AlphaColor");
    int color = dt::Material::PropertyToId("_Color");
};

// The ids are resolved on the first call, so later colour writes cost no name lookups.
const Ids& PropertyIds() {
    static const Ids ids;
    return ids;
}

// std::less<> lets a string_view be looked up without building a string; only a new shader name is
// copied into the map.
std::map<std::string, MaterialPainter::ColorMode, std::less<>>& ColorModes() {
    static std::map<std::string, MaterialPainter::ColorMode, std::less<>> modes;
    return modes;
}

// Being local to the function, the map is constructed before its first use, even if that comes
// from another file's static initialiser.
std::map<std::string, std::shared_ptr<dt::Material>, std::less<>>& Named() {
    static std::map<std::string, std::shared_ptr<dt::Material>, std::less<>> materials;
    return materials;
}

// Names are compared whole and with case: "Custom/CustomStandard" without its suffix gives
// Default, and the QX name matches only without a space before the bracket.
MaterialPainter::ColorMode ModeOf(std::string_view shader) {
    using Mode = MaterialPainter::ColorMode;
    if (shader == "QX/MaskedStandart(Specular setup)" || shader == "Custom/CustomStandard (Specular setup)" ||
        shader == "Custom/StandardColor3 (Specular setup)")
        return Mode::Mask;
    if (shader == "ColorMask/Standard" || shader == "ColorMask/Standard (Specular setup)")
        return Mode::ColorMask;
    return Mode::Default;
}

// Writes the colour as the mode says into anything with SetColor(id, colour).
template <class Target>
void Write(Target& target, MaterialPainter::ColorMode mode, const dt::Vec4& color) {
    const Ids& ids = PropertyIds();
    switch (mode) {
        case MaterialPainter::ColorMode::Mask:
            target.SetColor(ids.mask, color);
            return;
        case MaterialPainter::ColorMode::ColorMask:
            for (int id : {ids.red, ids.blue, ids.green, ids.alpha}) target.SetColor(id, color);
            return;
        case MaterialPainter::ColorMode::Default:
            target.SetColor(ids.color, color);
            return;
    }
}

}  // namespace

MaterialPainter::ColorMode MaterialPainter::GetColorMode(std::string_view shader) {
    auto& modes = ColorModes();
    if (auto found = modes.find(shader); found != modes.end()) return found->second;
    const ColorMode mode = ModeOf(shader);
    modes.emplace(std::string(shader), mode);
    return mode;
}

std::shared_ptr<dt::Material> MaterialPainter::ApplyColor(const std::shared_ptr<dt::Material>& material,
                                                          const dt::Vec4& color, bool instantiateNew) {
    if (!material) return nullptr;
    // Without a copy, the colour shows on everything that shares this material.
    std::shared_ptr<dt::Material> target =
        instantiateNew ? std::make_shared<dt::Material>(*material) : material;
    Write(*target, GetColorMode(target->shader()), color);
    return target;
}

void MaterialPainter::ApplyColor(dt::MaterialPropertyBlock& block, std::string_view shader,
                                 const dt::Vec4& color) {
    Write(block, GetColorMode(shader), color);
}

void MaterialPainter::ApplyMaterial(const std::shared_ptr<dt::Material>& material, int slot,
                                    dt::MeshRenderer* renderer, bool shared) {
    if (!material || !renderer || slot < 0) return;
    if (shared) {
        renderer->SetSharedMaterial(material, slot);
        return;
    }
    if (std::shared_ptr<dt::Material> own = renderer->material(slot)) own->CopyPropertiesFrom(*material);
}

// Example: with an empty cache and shared material A in the slot, the first call stores the
// renderer's copy B; the next finds B in the slot and returns it. If another material C is put
// there later, the cache no longer matches and is fetched anew.
std::shared_ptr<dt::Material> MaterialPainter::GetInstance(dt::MeshRenderer* renderer, int slot,
                                                           std::shared_ptr<dt::Material>& cache) {
    if (renderer == nullptr || slot < 0) return nullptr;
    const std::shared_ptr<dt::Material> inSlot = renderer->sharedMaterial(slot);
    // The cache is left as it was here, so it still keeps its old material alive.
    if (!inSlot) return nullptr;
    // Once the renderer has its own copy, that copy is what the slot holds.
    if (cache != inSlot) cache = renderer->material(slot);
    return cache;
}

// An empty cache never equals a filled slot, so this form asks the renderer on every call.
std::shared_ptr<dt::Material> MaterialPainter::GetInstance(dt::MeshRenderer* renderer, int slot) {
    std::shared_ptr<dt::Material> cache;
    return GetInstance(renderer, slot, cache);
}

void MaterialPainter::RegisterMaterial(const std::string& name, std::shared_ptr<dt::Material> material) {
    if (!material) {
        Named().erase(name);
        return;
    }
    Named().insert_or_assign(name, std::move(material));
}

std::shared_ptr<dt::Material> MaterialPainter::FindMaterial(std::string_view name) {
    if (name.empty()) return nullptr;
    auto found = Named().find(name);
    return found == Named().end() ? nullptr : found->second;
}

// The resolved modes may stay, since they depend on the shader name alone.
void MaterialPainter::ResetForTests() {
    Named().clear();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool materialPainterResetRegistered =
    dt::TestResets::Add(&MaterialPainter::ResetForTests);

}  // namespace drivetown
