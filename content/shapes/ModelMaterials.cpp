/*
 * Turns a look into a material by reading its row in a constant table and writing that row's
 * values over a newly made material. Make goes through Entry for the row, picks a surface kind or
 * the plain shader, then sets colour, gloss, glow and texture scale in that order. Window rows
 * take a last step that overrides the scale and adds a generated map of lit cells. That map is the
 * one object the materials made here share; it is built on first use and kept.
 */
#include "content/shapes/ModelMaterials.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/render/SurfaceMaterials.h"
#include "platform/render/Texture.h"

namespace drivetown {

namespace {

using dt::Vec4;
using L = ModelLook;

// Doubles as the marker for "no emission": Make compares the whole vector with it, so a row
// without glow must match it exactly, alpha included.
const Vec4 kNoGlow(0.0f, 0.0f, 0.0f, 1.0f);

// In the order of ModelLook. Surfaces with a texture set its repeat in metres
// (the pieces' texture coordinates are metres); textured kinds' colours are
// the tone the texture's grain is tinted with.
const std::array<ModelLookEntry, 25> kLooks = {{
    {L::PaintedMetal, "PaintedMetal", Vec4(0.7f, 0.1f, 0.1f, 1.0f), 0.8f, kNoGlow, 0.0f},
    {L::Glass, "Glass", Vec4(0.35f, 0.45f, 0.55f, 0.75f), 0.9f, kNoGlow, 0.0f},
    {L::Rubber, "Rubber", Vec4(0.06f, 0.06f, 0.06f, 1.0f), 0.1f, kNoGlow, 0.0f},
    {L::Chrome, "Chrome", Vec4(0.6f, 0.61f, 0.63f, 1.0f), 0.9f, kNoGlow, 0.0f},
    {L::Plastic, "Rubber", Vec4(0.1f, 0.1f, 0.12f, 1.0f), 0.3f, kNoGlow, 0.0f},
    {L::Asphalt, "Asphalt", Vec4(0.9f, 0.9f, 0.95f, 1.0f), 0.1f, kNoGlow, 4.0f},
    {L::Concrete, "Concrete", Vec4(0.62f, 0.60f, 0.56f, 1.0f), 0.15f, kNoGlow, 3.0f},
    {L::Brick, "Brick", Vec4(0.62f, 0.36f, 0.28f, 1.0f), 0.1f, kNoGlow, 2.0f},
    {L::Stone, "Concrete", Vec4(0.75f, 0.72f, 0.64f, 1.0f), 0.15f, kNoGlow, 4.0f},
    {L::FacadeGlass, nullptr, Vec4(0.40f, 0.50f, 0.58f, 1.0f), 0.8f, kNoGlow, 0.0f},
    {L::Window, nullptr, Vec4(0.16f, 0.2f, 0.26f, 1.0f), 0.9f, kNoGlow, 0.0f},
    {L::ShopWindow, nullptr, Vec4(0.3f, 0.38f, 0.42f, 1.0f), 0.9f, Vec4(0.08f, 0.07f, 0.05f, 1.0f), 0.0f},
    {L::Door, nullptr, Vec4(0.2f, 0.14f, 0.1f, 1.0f), 0.3f, kNoGlow, 0.0f},
    {L::Awning, nullptr, Vec4(0.6f, 0.15f, 0.12f, 1.0f), 0.2f, kNoGlow, 0.0f},
    {L::Grass, "Grass", Vec4(0.30f, 0.55f, 0.25f, 1.0f), 0.05f, kNoGlow, 2.0f},
    {L::Water, "Water", Vec4(0.10f, 0.30f, 0.50f, 1.0f), 0.95f, kNoGlow, 8.0f},
    {L::SeaFloor, "Concrete", Vec4(0.35f, 0.32f, 0.25f, 1.0f), 0.05f, kNoGlow, 6.0f},
    {L::Bark, nullptr, Vec4(0.35f, 0.24f, 0.15f, 1.0f), 0.05f, kNoGlow, 0.0f},
    {L::Leaves, "Grass", Vec4(0.18f, 0.42f, 0.16f, 1.0f), 0.1f, kNoGlow, 1.5f},
    {L::StreetMetal, "PaintedMetal", Vec4(0.25f, 0.27f, 0.30f, 1.0f), 0.5f, kNoGlow, 0.0f},
    {L::Wood, nullptr, Vec4(0.5f, 0.34f, 0.2f, 1.0f), 0.1f, kNoGlow, 0.0f},
    {L::Sign, "PaintedMetal", Vec4(0.1f, 0.35f, 0.2f, 1.0f), 0.4f, kNoGlow, 0.0f},
    {L::LampGlow, "Lamp", Vec4(1.0f, 0.92f, 0.70f, 1.0f), 0.5f, Vec4(0.5f, 0.45f, 0.3f, 1.0f), 0.0f},
    {L::RoadLines, "Road", Vec4(0.9f, 0.9f, 0.95f, 1.0f), 0.1f, kNoGlow, 1.0f},
    {L::ZebraCrossing, "Crossing", Vec4(0.9f, 0.9f, 0.95f, 1.0f), 0.1f, kNoGlow, 1.0f},
}};

// Window bays (3 m) and storeys (3.2 m) of a window row: about two in three
// lit at night, each its own warmth; black by day, when the emission is off.
constexpr int kLitWindowCells = 16;
// With 16 cells a side, one repeat of the map spans 48 m of wall by 51.2 m of height.
constexpr float kBayMetres = 3.0f, kStoreyMetres = 3.2f;

// The static is filled by the first call, so later Window materials reuse the same texture instead
// of drawing another.
std::shared_ptr<dt::Texture> LitWindows() {
    static const std::shared_ptr<dt::Texture> texture = [] {
        dt::Picture picture{kLitWindowCells, kLitWindowCells,
                            std::vector<std::uint8_t>(kLitWindowCells * kLitWindowCells * 4, 255)};
        // A fixed, non-zero seed: the pattern is the same on every run, and a xorshift state of
        // zero would stay zero.
        std::uint32_t state = 2463534242u;
        for (int i = 0; i < kLitWindowCells * kLitWindowCells; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const bool lit = state % 3 != 0;
            // state % 106 is 0 to 105, so a lit cell gets 150 to 255 and still fits a byte.
            const auto light = static_cast<std::uint8_t>(lit ? 150 + state % 106 : 0);
            std::uint8_t* p = picture.rgba.data() + static_cast<std::size_t>(i) * 4;
            p[0] = light;
            // Less green and blue give a warm tone: light 200 becomes 200, 180, 140. Alpha keeps
            // the 255 from the fill.
            p[1] = static_cast<std::uint8_t>(light * 9 / 10);
            p[2] = static_cast<std::uint8_t>(light * 7 / 10);
        }
        auto t = std::make_shared<dt::Texture>("Lit windows");
        t->SetImage(std::move(picture));
        return t;
    }();
    return texture;
}

}  // namespace

// Indexes by the enum's value with no search or range check, so a new look needs its row at the
// same position and a larger array.
const ModelLookEntry& ModelMaterials::Entry(ModelLook look) {
    return kLooks[static_cast<std::size_t>(look)];
}

std::shared_ptr<dt::Material> ModelMaterials::Make(ModelLook look, const std::string& name,
                                                   const Vec4& color) {
    const ModelLookEntry& entry = Entry(look);
    auto material =
        entry.kind ? dt::MakeSurface(entry.kind, name) : std::make_shared<dt::Material>("Standard", name);
    // Alpha decides, not the colour itself: the default argument has alpha 0 and falls back to the
    // table. A given colour replaces the row's alpha too, so see-through glass needs its own alpha
    // below 1.
    material->SetColor(color.a > 0.0f ? color : entry.color);
    material->SetFloat("_Glossiness", entry.glossiness);
    if (entry.emission != kNoGlow) material->SetColor("_EmissionColor", entry.emission);
    const int mainTex = dt::Material::PropertyToId("_MainTex");
    // Metres become repeats per metre: asphalt at 4 m gets 0.25, so an 8 m stretch shows two
    // repeats. The test also keeps a 0 from being divided by.
    if (entry.metresPerRepeat > 0.0f)
        material->SetTextureScale(mainTex, dt::Vec2(1.0f / entry.metresPerRepeat));
    if (look == ModelLook::Window) {
        // The day-night cycle lights every material with an emission map; the
        // map is read at the main texture's coordinates (white here).
        material->SetTexture("_EmissionMap", LitWindows());
        // One texel covers one bay by one storey: 12 m of wall crosses 12 / 48 of the map, which
        // is 4 of its 16 cells.
        material->SetTextureScale(mainTex, dt::Vec2(1.0f / (kBayMetres * kLitWindowCells),
                                                    1.0f / (kStoreyMetres * kLitWindowCells)));
        // The Window row has no glow, so nothing above wrote this colour; black keeps the map dark
        // until the colour is raised.
        material->SetColor("_EmissionColor", Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    }
    return material;
}

}  // namespace drivetown
