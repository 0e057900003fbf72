/*
 * Paints small tiling textures in code and builds the materials that wear them. MakeSurface picks
 * a branch by kind, sets colour, gloss and reflectivity, and attaches textures from the procedural
 * functions. Those hand Paint a function that gives the colour of one pixel, and Paint turns the
 * results into bytes. The variation comes from Hash through Unit, Noise and Grain, which depend
 * only on position and seed, so equal arguments give equal pictures and textures made with the
 * same seed and size can line up.
 */
#include "platform/render/SurfaceMaterials.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/engine/Log.h"

namespace dt {

namespace {

// Mixes the three values with unsigned arithmetic, which wraps on overflow by definition. Each
// input has its own multiplier, so swapping x and y generally gives another result.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float Unit(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    // Keeps the low 16 bits, giving 65536 even steps from 0 to 1 with both ends included.
    return static_cast<float>(Hash(x, y, seed) & 0xffffu) / 65535.0f;
}

// Smooth value noise that tiles every `period` cells, so textures repeat without seams.
float Noise(float x, float y, int period, std::uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // The second remainder handles negative cells, since % keeps the sign in C++. With a period of
    // 16, cell -1 becomes 15 and cell 16 becomes 0, so the last cell blends into the first.
    const auto wrap = [period](int v) {
        return static_cast<std::uint32_t>(((v % period) + period) % period);
    };
    const auto at = [&](int dx, int dy) { return Unit(wrap(x0 + dx), wrap(y0 + dy), seed); };
    // Eases the blend so its slope is zero at cell borders and no creases show there: 0.25 becomes
    // 0.15625, while 0 and 1 stay put.
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

// Noise over a whole texture of `size` pixels: octaves of `cells` cells and finer.
float Grain(int x, int y, int size, int cells, std::uint32_t seed) {
    float sum = 0.0f, weight = 0.0f, amplitude = 1.0f;
    for (int octave = 0; octave < 3; ++octave) {
        // The cell count doubles per octave and the scale follows it, so x = size lands exactly on
        // `period` and wraps to 0. With 16 cells on 128 pixels, cells are 8, 4 and 2 pixels wide.
        const int period = cells << octave;
        const float scale = static_cast<float>(period) / static_cast<float>(size);
        sum += amplitude * Noise(static_cast<float>(x) * scale, static_cast<float>(y) * scale, period,
                                 seed + static_cast<std::uint32_t>(octave));
        weight += amplitude;
        amplitude *= 0.5f;
    }
    // The weights 1, 0.5 and 0.25 add up to 1.75; dividing by that brings the result back to 0..1.
    return sum / weight;
}

using Shade = std::function<Vec4(int x, int y, int size)>;

std::shared_ptr<Texture> Paint(const char* name, int size, const Shade& shade) {
    // The shade function receives the clamped size, never the one asked for, so the patterns below
    // can divide by fractions of it such as n / 4.
    size = std::clamp(size, 16, 1024);
    Picture picture{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    std::uint8_t* out = picture.rgba.data();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Vec4 c = shade(x, y, size);
            // Channels are clamped before rounding, so shades may overshoot 1 and simply saturate
            // at 255.
            for (int i = 0; i < 4; ++i)
                *out++ = static_cast<std::uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
        }
    auto texture = std::make_shared<Texture>(name);
    texture->SetImage(std::move(picture));
    return texture;
}

Vec4 Grey(float v) {
    return Vec4(v, v, v, 1.0f);
}

// Asphalt: dark fine grain with a few light stones. Its tone is in the
// texture (its material's colour is white) so road paint can be lighter.
Vec4 AsphaltAt(int x, int y, int size, std::uint32_t seed) {
    const float grain = Grain(x, y, size, 16, seed);
    // Lightens about 3 pixels in 100. Grain uses seed to seed + 2 for its octaves, so seed + 7
    // keeps the stones independent of the grain.
    const float stone =
        Unit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed + 7) > 0.97f ? 0.08f : 0.0f;
    return Grey(0.19f + 0.09f * grain + stone);
}

// Road paint: white, worn in patches down to the asphalt.
Vec4 Marking(const Vec4& under, float wear) {
    // Wear 0 gives full paint and wear 1 bare asphalt. Over a grey of 0.2, a wear of 0.3 gives 0.2
    // + 0.7 * 0.7 = 0.69.
    return under + (Grey(0.9f) - under) * (1.0f - wear);
}

}  // namespace

namespace procedural {

std::shared_ptr<Texture> Asphalt(int size, unsigned seed) {
    return Paint("Asphalt", size, [seed](int x, int y, int n) { return AsphaltAt(x, y, n, seed); });
}

std::shared_ptr<Texture> RoadMarkings(int size, unsigned seed) {
    return Paint("Road markings", size, [seed](int x, int y, int n) {
        // The same asphalt that Asphalt paints for this seed and size, so plain and marked road
        // match in grain.
        const Vec4 under = AsphaltAt(x, y, n, seed);
        // Sampled at the pixel's centre, which keeps the lines symmetric about the middle of the
        // texture.
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(n);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(n);
        const float wear = 0.3f * Grain(x, y, n, 8, seed + 11);
        // A dashed centre line (half of V painted) and solid lines at both edges.
        const bool centre = std::abs(u - 0.5f) < 0.012f && v < 0.5f;
        // The edge lines span 0.03 to 0.05 and 0.95 to 0.97 of the width, about 2.5 pixels each at
        // 128.
        const bool edge = std::abs(u - 0.04f) < 0.01f || std::abs(u - 0.96f) < 0.01f;
        return centre || edge ? Marking(under, wear) : under;
    });
}

std::shared_ptr<Texture> Crossing(int size, unsigned seed) {
    return Paint("Crossing", size, [seed](int x, int y, int n) {
        const Vec4 under = AsphaltAt(x, y, n, seed);
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(n);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(n);
        const float wear = 0.3f * Grain(x, y, n, 8, seed + 13);
        // Stripes across U, kept off the ends of V.
        const bool stripe = std::fmod(u * 8.0f, 1.0f) < 0.5f && v > 0.08f && v < 0.92f;
        // Eight stripes fit across U, each followed by an equal gap. At 128 pixels, x = 0 to 7 is
        // paint and 8 to 15 asphalt, and the pattern continues across the seam.
        return stripe ? Marking(under, wear) : under;
    });
}

std::shared_ptr<Texture> KerbStripes(int size) {
    return Paint("Kerb stripes", size, [](int x, int, int n) {
        // Multiplying before dividing gives the quarter that x falls in: at 64 pixels, 0 to 15 is
        // light, 16 to 31 red, and so on. The last quarter is red, so the bands keep alternating
        // when the texture repeats.
        return (x * 4 / n) % 2 == 0 ? Vec4(0.92f, 0.92f, 0.9f, 1.0f) : Vec4(0.75f, 0.12f, 0.1f, 1.0f);
    });
}

std::shared_ptr<Texture> Concrete(int size, unsigned seed) {
    return Paint("Concrete", size, [seed](int x, int y, int n) {
        // Slabs with dark joints every quarter.
        const bool joint = x % (n / 4) == 0 || y % (n / 4) == 0;
        // Joint pixels are 30 percent darker than the slab. At 128 pixels they lie at 0, 32, 64
        // and 96 in both directions.
        return Grey((0.82f + 0.18f * Grain(x, y, n, 8, seed)) * (joint ? 0.7f : 1.0f));
    });
}

std::shared_ptr<Texture> Brick(int size, unsigned seed) {
    return Paint("Brick", size, [seed](int x, int y, int n) {
        const int rows = 8, perRow = 4;
        const int rowHeight = std::max(n / rows, 2), brickWidth = std::max(n / perRow, 2);
        const int row = y / rowHeight;
        // Odd rows move by half a brick, 16 pixels at a size of 128.
        const int shifted = x + (row % 2) * brickWidth / 2;
        // The remainder gives a brick cut by the right edge the tone of its other half on the
        // left. At 128 pixels in an odd row, x = 120 shifts to 136, which is column 4 and wraps to
        // 0, the column x = 0 has.
        const int column = (shifted / brickWidth) % perRow;
        const bool mortar = y % rowHeight == 0 || shifted % brickWidth == 0;
        // Paint clamps all three channels to 1, so mortar is stored as pure white.
        if (mortar) return Vec4(1.2f, 1.15f, 1.1f, 1.0f);
        const float tone =
            0.8f + 0.2f * Unit(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row), seed);
        // Bricks stay between about 0.74 and 1; the red-brown comes from the colour MakeSurface
        // sets.
        return Grey(tone * (0.92f + 0.08f * Grain(x, y, n, 16, seed + 1)));
    });
}

std::shared_ptr<Texture> Grass(int size, unsigned seed) {
    return Paint("Grass", size, [seed](int x, int y, int n) {
        const float g = Grain(x, y, n, 16, seed);
        // One random value per pixel, with a seed past the three Grain uses. It goes to green
        // alone, which can reach 1.1 and is then clamped.
        const float blade = Unit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed + 3);
        return Vec4(0.75f + 0.2f * g, 0.8f + 0.2f * g + 0.1f * blade, 0.7f + 0.15f * g, 1.0f);
    });
}

std::shared_ptr<Texture> Ripples(int size, unsigned seed) {
    return Paint("Ripples", size,
                 [seed](int x, int y, int n) { return Grey(0.85f + 0.15f * Grain(x, y, n, 4, seed)); });
}

namespace {

constexpr int kBays = 4;

struct Bay {
    bool window;
    float light;  // how bright the window is at night, 0..1
    float u, v;   // place inside the bay, 0..1
};

// Finds which bay a pixel is in and where inside it. Facade and FacadeWindows both use it, so
// their windows coincide at equal size and seed. At 128 pixels a bay is 32 wide: (40, 70) lies in
// bay (1, 2) at u = 0.25, v = 0.1875, which is wall because windows start above v = 0.25.
Bay BayAt(int x, int y, int n, unsigned seed) {
    const int cell = std::max(n / kBays, 1);
    const int bx = x / cell, by = y / cell;
    Bay bay;
    bay.u = static_cast<float>(x % cell) / static_cast<float>(cell);
    bay.v = static_cast<float>(y % cell) / static_cast<float>(cell);
    bay.window = bay.u > 0.2f && bay.u < 0.8f && bay.v > 0.25f && bay.v < 0.8f;
    // About a third of the windows stay dark at night; the rest differ a little.
    const float pick = Unit(static_cast<std::uint32_t>(bx), static_cast<std::uint32_t>(by), seed);
    // The lit windows reuse the same pick, so their brightness runs from 0.74 to 1.
    bay.light = pick < 0.35f ? 0.0f : 0.6f + 0.4f * pick;
    return bay;
}

}  // namespace

std::shared_ptr<Texture> Facade(int size, unsigned seed) {
    return Paint("Facade", size, [seed](int x, int y, int n) {
        const Bay bay = BayAt(x, y, n, seed);
        if (bay.window) {
            // Glass darker at its top, where the frame's shade falls.
            const float shade = 0.25f + 0.15f * bay.v;
            return Vec4(shade * 0.8f, shade * 0.9f, shade * 1.1f, 1.0f);
        }
        // The sill follows directly where the window ends at v = 0.8 and juts out 0.03 of a bay on
        // both sides.
        const bool sill = bay.u > 0.17f && bay.u < 0.83f && bay.v >= 0.8f && bay.v < 0.86f;
        return Grey((sill ? 1.1f : 0.9f) + 0.1f * Grain(x, y, n, 8, seed + 1));
    });
}

std::shared_ptr<Texture> FacadeWindows(int size, unsigned seed) {
    return Paint("Facade windows", size, [seed](int x, int y, int n) {
        const Bay bay = BayAt(x, y, n, seed);
        // Green and blue are reduced for a warm light. Walls are black, so multiplying the
        // emission colour by this mask leaves them without glow.
        return bay.window ? Vec4(bay.light, bay.light * 0.9f, bay.light * 0.7f, 1.0f)
                          : Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    });
}

}  // namespace procedural

const std::vector<std::string_view>& SurfaceKinds() {
    // The views point at string literals, which live as long as the program. A new kind needs an
    // entry here as well as a branch in MakeSurface.
    static const std::vector<std::string_view> kinds = {
        "PaintedMetal", "Glass", "Rubber",   "Chrome", "Lamp",  "Asphalt", "Road",
        "Crossing",     "Kerb",  "Concrete", "Brick",  "Grass", "Water",   "Facade"};
    return kinds;
}

// Chooses by exact, case-sensitive spelling. Each call makes a new material and paints its
// textures anew, and StaticBatcher groups by the material's address, so objects meant to merge
// must share one material.
std::shared_ptr<Material> MakeSurface(std::string_view kind, std::string name) {
    if (name.empty()) name = std::string(kind);
    const bool glass = kind == "Glass";
    auto m = std::make_shared<Material>(glass ? "Transparent" : "Standard", std::move(name));
    // Writes all three properties, so a kind that names no reflectivity gets 0 explicitly.
    const auto set = [&](const Vec4& color, float gloss, float reflectivity = 0.0f) {
        m->SetColor(color);
        m->SetFloat("_Glossiness", gloss);
        m->SetFloat("_Reflectivity", reflectivity);
    };
    if (kind == "PaintedMetal") {
        set(Vec4(0.7f, 0.1f, 0.1f, 1.0f), 0.85f, 0.12f);
    } else if (glass) {
        set(Vec4(0.3f, 0.38f, 0.42f, 0.55f), 0.95f, 0.85f);
    } else if (kind == "Rubber") {
        set(Vec4(0.06f, 0.06f, 0.06f, 1.0f), 0.08f);
    } else if (kind == "Chrome") {
        set(Vec4(0.8f, 0.8f, 0.82f, 1.0f), 1.0f, 0.6f);
    } else if (kind == "Lamp") {
        set(Vec4(1.0f, 0.95f, 0.85f, 1.0f), 0.6f);
        m->SetColor("_EmissionColor", Vec4(1.0f, 0.9f, 0.7f, 1.0f));
    } else if (kind == "Asphalt" || kind == "Road" || kind == "Crossing") {
        set(Vec4(1.0f), 0.1f);
        m->SetTexture("_MainTex", kind == "Road"       ? procedural::RoadMarkings()
                                  : kind == "Crossing" ? procedural::Crossing()
                                                       : procedural::Asphalt());
    } else if (kind == "Kerb") {
        set(Vec4(1.0f), 0.1f);
        m->SetTexture("_MainTex", procedural::KerbStripes());
    } else if (kind == "Concrete") {
        set(Vec4(0.66f, 0.65f, 0.62f, 1.0f), 0.12f);
        m->SetTexture("_MainTex", procedural::Concrete());
    } else if (kind == "Brick") {
        set(Vec4(0.62f, 0.32f, 0.24f, 1.0f), 0.05f);
        m->SetTexture("_MainTex", procedural::Brick());
    } else if (kind == "Grass") {
        set(Vec4(0.3f, 0.52f, 0.22f, 1.0f), 0.02f);
        m->SetTexture("_MainTex", procedural::Grass());
    } else if (kind == "Water") {
        set(Vec4(0.08f, 0.25f, 0.4f, 1.0f), 0.9f, 0.65f);
        m->SetTexture("_MainTex", procedural::Ripples());
        // At 0.02 and 0.01 repeats a second, the ripples take 50 seconds to pass one repeat in U
        // and 100 in V.
        m->SetColor("_ScrollSpeed", Vec4(0.02f, 0.01f, 0.0f, 0.0f));
        m->SetFloat("_Waves", 0.12f);
    } else if (kind == "Facade") {
        set(Vec4(0.8f, 0.76f, 0.7f, 1.0f), 0.3f, 0.1f);
        m->SetTexture("_MainTex", procedural::Facade());
        // Both textures use the same default size and seed, which is what lines the lights up with
        // the painted windows.
        m->SetTexture("_EmissionMap", procedural::FacadeWindows());
        m->SetColor("_EmissionColor", Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    } else {
        // The material is still returned, with none of the values above set. The logged kind is
        // cut to 64 characters to keep the line short.
        Log::Warning("Surface kind '" + std::string(kind.substr(0, 64)) +
                     "' is not known; a plain material instead");
    }
    return m;
}

}  // namespace dt
