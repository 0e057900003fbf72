// dt_map_shot_check FILE: the city's map open on a 640 x 360 screenshot. Its
// window (reference rect 40, 40, 900 x 610 of 1280 x 720) shows the map
// picture: streets, sidewalks and buildings each cover a good part of it, in
// the colours the picture is drawn in. Exits 0 when it does, else says what
// was found and exits 1.
#include <cmath>
#include <cstdio>

#include "ShotPicture.h"
#include "scenes/CityMap.h"

namespace {

bool Near(const app_test::Rgb& p, const dt::Vec4& c) {
    constexpr double kTolerance = 14.0;
    return std::abs(p.r - c.r * 255.0) < kTolerance && std::abs(p.g - c.g * 255.0) < kTolerance &&
           std::abs(p.b - c.b * 255.0) < kTolerance;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dt_map_shot_check FILE\n");
        return 1;
    }
    app_test::Picture shot;
    if (!shot.Load(argv[1]) || shot.width != 640 || shot.height != 360) {
        std::fprintf(stderr, "%s: not a 640 x 360 picture\n", argv[1]);
        return 1;
    }
    // The window, a little inside its edges, at half the reference size.
    int street = 0, sidewalk = 0, building = 0, total = 0;
    for (int y = 24; y < 322; ++y) {
        for (int x = 24; x < 466; ++x) {
            const app_test::Rgb p = shot.At(x, y);
            street += Near(p, drivetown::city_map::kStreet);
            sidewalk += Near(p, drivetown::city_map::kSidewalk);
            building += Near(p, drivetown::city_map::kBuilding);
            ++total;
        }
    }
    const double s = 100.0 * street / total, w = 100.0 * sidewalk / total, b = 100.0 * building / total;
    std::printf("map window: streets %.1f%%, sidewalks %.1f%%, buildings %.1f%%\n", s, w, b);
    if (s < 5.0 || w < 2.0 || b < 2.0) {
        std::fprintf(stderr, "%s: the map window does not show the city's map picture\n", argv[1]);
        return 1;
    }
    return 0;
}
