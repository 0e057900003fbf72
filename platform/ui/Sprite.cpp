/*
 * Builds shared textures from checked pixel buffers and keeps a table of sprites by name. Sprites
 * share a texture rather than copy its pixels, so a registered sprite keeps its texture alive
 * until it is replaced or the table is cleared.
 */
#include "platform/ui/Sprite.h"

#include <map>

#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"

namespace dt {

namespace {
std::map<std::string, Sprite, std::less<>>& Registry() {
    // Built on first use, so it is ready even for calls made during static initialization. The
    // transparent comparator lets Find search by string_view without making a string.
    static std::map<std::string, Sprite, std::less<>> sprites;
    return sprites;
}
}  // namespace

std::shared_ptr<const UiTexture> UiTexture::Create(int width, int height, std::vector<std::uint8_t> rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        Log::Error("Interface texture refused: " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels do not match " + std::to_string(rgba.size()) + " bytes");
        return nullptr;
    }
    auto texture = std::make_shared<UiTexture>();
    texture->width = width;
    texture->height = height;
    texture->rgba = std::move(rgba);
    return texture;
}

Sprite Sprite::FromTexture(std::string name, std::shared_ptr<const UiTexture> texture) {
    Sprite s;
    s.name = std::move(name);
    if (texture) s.size = Vec2(static_cast<float>(texture->width), static_cast<float>(texture->height));
    s.texture = std::move(texture);
    return s;
}

void Sprites::Register(Sprite sprite) {
    if (sprite.name.empty()) {
        Log::Warning("A sprite without a name cannot be registered");
        return;
    }
    // A copy, because the sprite is moved into the table as well and must keep its own name.
    std::string name = sprite.name;
    Registry().insert_or_assign(std::move(name), std::move(sprite));
}

// The pointer survives other registrations, as map nodes do not move; registering the same name
// again changes the sprite it points to.
const Sprite* Sprites::Find(std::string_view name) {
    const auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

void Sprites::ResetForTests() {
    Registry().clear();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool spritesResetRegistered = TestResets::Add(&Sprites::ResetForTests);

}  // namespace dt
