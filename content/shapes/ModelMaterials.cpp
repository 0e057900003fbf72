#include "content/shapes/ModelMaterials.h"

#include <array>

namespace drivetown {

namespace {

using dt::Vec4;
using L = ModelLook;

const Vec4 kNoGlow(0.0f, 0.0f, 0.0f, 1.0f);

// In the order of ModelLook.
const std::array<ModelLookEntry, 23> kLooks = {{
    {L::PaintedMetal, "painted_metal", "Standard", Vec4(0.7f, 0.1f, 0.1f, 1.0f), 0.8f, kNoGlow},
    {L::Glass, "glass", "Transparent", Vec4(0.35f, 0.45f, 0.55f, 0.75f), 0.9f, kNoGlow},
    {L::Rubber, "rubber", "Standard", Vec4(0.06f, 0.06f, 0.06f, 1.0f), 0.1f, kNoGlow},
    {L::Chrome, "painted_metal", "Standard", Vec4(0.6f, 0.61f, 0.63f, 1.0f), 0.9f, kNoGlow},
    {L::Plastic, "rubber", "Standard", Vec4(0.1f, 0.1f, 0.12f, 1.0f), 0.3f, kNoGlow},
    {L::Asphalt, "asphalt", "Standard", Vec4(0.22f, 0.22f, 0.24f, 1.0f), 0.1f, kNoGlow},
    {L::Concrete, "concrete", "Standard", Vec4(0.62f, 0.60f, 0.56f, 1.0f), 0.15f, kNoGlow},
    {L::Brick, "brick", "Standard", Vec4(0.62f, 0.36f, 0.28f, 1.0f), 0.1f, kNoGlow},
    {L::Stone, "concrete", "Standard", Vec4(0.75f, 0.72f, 0.64f, 1.0f), 0.15f, kNoGlow},
    {L::FacadeGlass, "glass", "Standard", Vec4(0.40f, 0.50f, 0.58f, 1.0f), 0.8f, kNoGlow},
    {L::Window, "facade_windows", "Standard", Vec4(0.16f, 0.2f, 0.26f, 1.0f), 0.9f, kNoGlow},
    {L::ShopWindow, "glass", "Standard", Vec4(0.3f, 0.38f, 0.42f, 1.0f), 0.9f,
     Vec4(0.08f, 0.07f, 0.05f, 1.0f)},
    {L::Door, "painted_metal", "Standard", Vec4(0.2f, 0.14f, 0.1f, 1.0f), 0.3f, kNoGlow},
    {L::Awning, "painted_metal", "Standard", Vec4(0.6f, 0.15f, 0.12f, 1.0f), 0.2f, kNoGlow},
    {L::Grass, "grass", "Standard", Vec4(0.30f, 0.55f, 0.25f, 1.0f), 0.05f, kNoGlow},
    {L::Water, "water", "Standard", Vec4(0.10f, 0.30f, 0.50f, 1.0f), 0.95f, kNoGlow},
    {L::SeaFloor, "concrete", "Standard", Vec4(0.35f, 0.32f, 0.25f, 1.0f), 0.05f, kNoGlow},
    {L::Bark, "concrete", "Standard", Vec4(0.35f, 0.24f, 0.15f, 1.0f), 0.05f, kNoGlow},
    {L::Leaves, "grass", "Standard", Vec4(0.18f, 0.42f, 0.16f, 1.0f), 0.1f, kNoGlow},
    {L::StreetMetal, "painted_metal", "Standard", Vec4(0.25f, 0.27f, 0.30f, 1.0f), 0.5f, kNoGlow},
    {L::Wood, "concrete", "Standard", Vec4(0.5f, 0.34f, 0.2f, 1.0f), 0.1f, kNoGlow},
    {L::Sign, "painted_metal", "Standard", Vec4(0.1f, 0.35f, 0.2f, 1.0f), 0.4f, kNoGlow},
    {L::LampGlow, "glass", "Standard", Vec4(1.0f, 0.92f, 0.70f, 1.0f), 0.5f, Vec4(0.5f, 0.45f, 0.3f, 1.0f)},
}};

}  // namespace

const ModelLookEntry& ModelMaterials::Entry(ModelLook look) {
    return kLooks[static_cast<std::size_t>(look)];
}

std::shared_ptr<dt::Material> ModelMaterials::Make(ModelLook look, const std::string& name,
                                                   const Vec4& color) {
    const ModelLookEntry& entry = Entry(look);
    auto material = std::make_shared<dt::Material>(entry.shader, name);
    material->SetColor(color.a > 0.0f ? color : entry.color);
    material->SetFloat("_Glossiness", entry.glossiness);
    if (entry.emission != kNoGlow) material->SetColor("_EmissionColor", entry.emission);
    return material;
}

}  // namespace drivetown
