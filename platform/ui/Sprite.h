#pragma once
// Pictures for images: a UiTexture holds RGBA pixels in memory; a Sprite is a
// named region of one texture. Sprites::Register keeps sprites by name so that
// scene data can name them ("icon_fuel").
//
// Texture coordinates run from (0, 0) at the top-left corner of the texture to
// (1, 1) at the bottom-right. The drawing back end uploads a texture on first
// use and lets it go when the last sprite holding it is gone; headless nothing
// is uploaded. A sprite without a texture draws as a flat colour.
//
// Limits: main thread only; textures are immutable once shared (make a new
// one to change the picture).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace dt {

// Shared, so that the drawing back end can tell when the last holder let go.
struct UiTexture : std::enable_shared_from_this<UiTexture> {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top, 4 bytes a pixel

    // Refused (nullptr, with an error in the log) when the bytes do not match the size.
    static std::shared_ptr<const UiTexture> Create(int width, int height, std::vector<std::uint8_t> rgba);
};

struct Sprite {
    std::string name;
    std::shared_ptr<const UiTexture> texture;
    Vec2 uvMin{0.0f, 0.0f};  // top-left of the region
    Vec2 uvMax{1.0f, 1.0f};  // bottom-right
    Vec2 size{0.0f, 0.0f};   // pixels; what preserve-aspect keeps

    // The whole texture.
    static Sprite FromTexture(std::string name, std::shared_ptr<const UiTexture> texture);
    bool empty() const { return name.empty() && !texture; }
};

class Sprites {
public:
    // Adds or replaces the sprite of that name; an empty name is refused with a warning.
    static void Register(Sprite sprite);
    // nullptr when no sprite has that name.
    static const Sprite* Find(std::string_view name);
    static void ResetForTests();
};

}  // namespace dt
