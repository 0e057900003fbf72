#pragma once
// Texture: an RGBA8 picture for materials, made in code or read from a PNG or
// JPEG file. The renderer uploads it on first use and again when version()
// changes; it samples with linear filtering, mipmaps and repeat wrapping.
//
// Limits: 8-bit RGBA only; at most 8192 pixels a side.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace dt {

// A picture in memory: rows from the top, 4 bytes a pixel (R, G, B, A).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    // The pixel at (x, y) from the top left; no range check.
    const std::uint8_t* Pixel(int x, int y) const {
        return rgba.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                   4;
    }
};

class Texture {
public:
    static constexpr int kMaxSize = 8192;

    explicit Texture(std::string name = {}) : name_(std::move(name)) {}
    // One pixel of `color` (RGBA, each 0..1).
    static std::shared_ptr<Texture> Solid(const Vec4& color);
    // nullptr with an error line when the file is missing, not a picture, or too large.
    static std::shared_ptr<Texture> Load(const std::filesystem::path& path);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const Picture& image() const { return image_; }
    int width() const { return image_.width; }
    int height() const { return image_.height; }
    std::uint64_t version() const { return version_; }
    // Refused with an error line when the sizes do not match the bytes or are out of range.
    bool SetImage(Picture image);

private:
    std::string name_;
    Picture image_;
    std::uint64_t version_ = 0;
};

}  // namespace dt
