#pragma once
// A screenshot read back for the picture checks: RGB pixels addressed from the
// bottom-left corner, as the interface layouts are.
#include <stb/stb_image.h>

#include <memory>

namespace app_test {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

struct Picture {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};

    // False when the file cannot be read as an image.
    bool Load(const char* path) {
        int channels = 0;
        pixels.reset(stbi_load(path, &width, &height, &channels, 3));
        return pixels != nullptr;
    }
    // The pixel at (x, y) from the bottom-left corner.
    Rgb At(int x, int y) const {
        const unsigned char* p = pixels.get() + (static_cast<long>(height - 1 - y) * width + x) * 3;
        return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
    }
};

}  // namespace app_test
