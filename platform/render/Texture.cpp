/*
 * Builds textures from a plain colour or a picture file and guards what they may hold. Both
 * factories fill a Picture and pass it to SetImage, which checks its size and byte count, replaces
 * the stored picture and raises version_, so a changed number tells a reader that its copy is
 * stale. Failures are logged and come back as nullptr or false, and a refused picture leaves the
 * earlier one in place.
 */
#include "platform/render/Texture.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"

namespace dt {

std::shared_ptr<Texture> Texture::Solid(const Vec4& color) {
    auto texture = std::make_shared<Texture>("Solid");
    Picture image{1, 1, {}};
    // Each channel is clamped, then rounded to the nearest byte: 0.5 gives 127.5, stored as 128,
    // and 1.5 is stored as 255.
    for (int i = 0; i < 4; ++i)
        image.rgba.push_back(
            static_cast<std::uint8_t>(std::lround(std::clamp(color[i], 0.0f, 1.0f) * 255.0f)));
    texture->SetImage(std::move(image));
    return texture;
}

std::shared_ptr<Texture> Texture::Load(const std::filesystem::path& path) {
    const std::string name = path.string();
    int width = 0, height = 0, channels = 0;
    // This reads the file's header without decoding it, so an oversized picture is turned away
    // before memory is taken for its pixels.
    if (!stbi_info(name.c_str(), &width, &height, &channels)) {
        Log::Error("Texture '" + name +
                   "' cannot be read: " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown error"));
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize) {
        Log::Error("Texture '" + name + "' is " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels; at most 8192 a side are allowed");
        return nullptr;
    }
    // The last argument makes stb deliver RGBA whatever the file holds, which is why the copy
    // below counts 4 bytes a pixel and ignores channels.
    stbi_uc* pixels = stbi_load(name.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        Log::Error("Texture '" + name + "' cannot be decoded: " +
                   (stbi_failure_reason() ? stbi_failure_reason() : "unknown error"));
        return nullptr;
    }
    Picture image{width, height, {}};
    image.rgba.assign(pixels,
                      pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    auto texture = std::make_shared<Texture>(path.filename().string());
    texture->SetImage(std::move(image));
    return texture;
}

bool Texture::SetImage(Picture image) {
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSize || image.height > kMaxSize ||
        image.rgba.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        Log::Error("Texture '" + name_ + "': a picture of " + std::to_string(image.width) + " x " +
                   std::to_string(image.height) + " pixels with " + std::to_string(image.rgba.size()) +
                   " bytes is refused");
        return false;
    }
    image_ = std::move(image);
    ++version_;
    return true;
}

}  // namespace dt
