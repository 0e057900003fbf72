// Checks a screenshot of the city street at dusk by image statistics: the
// picture is varied, darker overall than a day's, and lit windows and lamps
// glow in it: bright warm pixels, much brighter than the dim scene around
// them, in several places across the picture (not one lit patch).
//
//   dt_dusk_shot_check FILE     (any size)
// Exits 0 when the picture passes, 1 (saying why) when it does not.
#include <cstdio>
#include <set>

#include "tests/app/ShotPicture.h"

namespace {

double Luma(const app_test::Rgb& c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dt_dusk_shot_check FILE\n");
        return 1;
    }
    app_test::Picture picture;
    if (!picture.Load(argv[1])) {
        std::fprintf(stderr, "%s: not a readable picture\n", argv[1]);
        return 1;
    }
    const long pixels = static_cast<long>(picture.width) * picture.height;
    double sum = 0.0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) sum += Luma(picture.At(x, y));
    const double mean = sum / static_cast<double>(pixels);

    // A glow: warm, and at least twice as bright as the picture's mean.
    long glowing = 0;
    std::set<int> columns;  // eighths of the width that hold a glow
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const app_test::Rgb c = picture.At(x, y);
            if (Luma(c) >= 2.0 * mean && c.r >= 150 && c.r - c.b >= 50) {
                ++glowing;
                columns.insert(x * 8 / picture.width);
            }
        }
    const double share = static_cast<double>(glowing) / static_cast<double>(pixels);
    std::printf("%s: mean brightness %.1f, %.2f%% glowing in %zu of 8 columns\n", argv[1], mean,
                share * 100.0, columns.size());
    int status = 0;
    if (mean > 70.0) {
        std::fprintf(stderr, "%s: too bright for dusk (mean %.1f of 255, at most 70)\n", argv[1], mean);
        status = 1;
    }
    if (share < 0.02 || columns.size() < 3) {
        std::fprintf(stderr, "%s: no lit windows or lamps (%.2f%% glowing pixels in %zu columns)\n", argv[1],
                     share * 100.0, columns.size());
        status = 1;
    }
    return status;
}
