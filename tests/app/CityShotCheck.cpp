// Checks a screenshot of the city taken from the car camera for what must be
// on it, by image statistics rather than exact pixels: a varied 3D picture
// (many colours), and the in-car overlay drawn over it — the camera button's
// blue rect with its light label, and the light digits of the speed; and the
// sun's shadow of the car: the road just below the car's red body is darker
// than the road beside the car on the same rows.
//
//   dt_city_shot_check FILE     (a 16:9 picture, any size)
// Exits 0 when the picture passes, 1 (saying why) when it does not.
#include <algorithm>
#include <cstdio>
#include <set>

#include "scenes/CityOverlayLayout.h"
#include "tests/app/ShotPicture.h"

using namespace drivetown;

namespace {

using app_test::Picture;
using app_test::Rgb;

// A layout rect in picture pixels: the overlays scale with the screen.
struct Box {
    int x0, y0, x1, y1;
};

Box InPicture(const Picture& picture, const OverlayRect& r) {
    const double scale = picture.height / city_overlay::kReferenceHeight;
    const double left = r.anchorX * picture.width / scale + r.x;
    const double bottom = r.anchorY * city_overlay::kReferenceHeight + r.y;
    return {static_cast<int>(left * scale), static_cast<int>(bottom * scale),
            static_cast<int>((left + r.width) * scale), static_cast<int>((bottom + r.height) * scale)};
}

Rgb Mean(const Picture& picture, const Box& b) {
    Rgb sum;
    long count = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const Rgb c = picture.At(x, y);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
            ++count;
        }
    return count ? Rgb{sum.r / count, sum.g / count, sum.b / count} : Rgb{};
}

// The share of a box's pixels that are light on every channel (text: small letters are
// smoothed into the button's blue at their edges, so "light" starts well below white).
double LightShare(const Picture& picture, const Box& b) {
    long light = 0, count = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const Rgb c = picture.At(x, y);
            light += c.r > 150 && c.g > 150 && c.b > 150 ? 1 : 0;
            ++count;
        }
    return count ? static_cast<double>(light) / static_cast<double>(count) : 0.0;
}

double Luma(const Rgb& c) {
    return (c.r + c.g + c.b) / 3.0;
}

double MeanLuma(const Picture& picture, const Box& b) {
    return Luma(Mean(picture, b));
}

// The box around the car's red paint in the middle of the picture (empty when none).
Box CarBody(const Picture& picture) {
    Box car{picture.width, picture.height, -1, -1};
    for (int y = picture.height / 8; y < picture.height * 3 / 4; ++y)
        for (int x = picture.width / 4; x < picture.width * 3 / 4; ++x) {
            const Rgb c = picture.At(x, y);
            if (c.r > 150.0 && c.g < 90.0 && c.b < 90.0) {
                car.x0 = std::min(car.x0, x);
                car.y0 = std::min(car.y0, y);
                car.x1 = std::max(car.x1, x + 1);
                car.y1 = std::max(car.y1, y + 1);
            }
        }
    return car;
}

int Fail(const char* why) {
    std::fprintf(stderr, "city screenshot: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: dt_city_shot_check FILE");
    Picture picture;
    if (!picture.Load(argv[1])) return Fail("the file cannot be read as a picture");
    if (picture.width * 9 != picture.height * 16) return Fail("the picture is not 16:9");

    // A drawn street scene has many colours; a clear screen or a flat fill has few.
    std::set<int> colours;
    for (int y = 0; y < picture.height; y += 2)
        for (int x = 0; x < picture.width; x += 2) {
            const Rgb c = picture.At(x, y);
            colours.insert((static_cast<int>(c.r) >> 3) << 10 | (static_cast<int>(c.g) >> 3) << 5 |
                           (static_cast<int>(c.b) >> 3));
        }
    if (colours.size() < 64) return Fail("fewer than 64 colours: the city is not drawn");

    const Box camera = InPicture(picture, city_overlay::kCameraButton);
    const Rgb button = Mean(picture, camera);
    if (button.b < button.r + 30.0) return Fail("the in-car overlay's camera button is not drawn");
    const double label = LightShare(picture, camera);
    if (label < 0.02) {
        std::fprintf(stderr, "city screenshot: light share of the camera button %.4f\n", label);
        return Fail("the camera button has no label");
    }
    if (LightShare(picture, InPicture(picture, city_overlay::kSpeed)) < 0.01)
        return Fail("the speed is not shown");

    // The shadow: a strip of road under the body against strips beside it, on the same rows.
    const Box car = CarBody(picture);
    const int width = car.x1 - car.x0, strip = std::max(picture.height / 40, 2);
    if (width < picture.width / 10) return Fail("the car's red body is not in the middle of the picture");
    if (car.y0 - strip < 0) return Fail("the car stands too low in the picture to see the road under it");
    const Box under{car.x0 + width / 4, car.y0 - strip, car.x1 - width / 4, car.y0};
    const Box left{std::max(car.x0 - width / 2, 0), car.y0 - strip, std::max(car.x0 - width / 4, 1), car.y0};
    const Box right{std::min(car.x1 + width / 4, picture.width - 1), car.y0 - strip,
                    std::min(car.x1 + width / 2, picture.width), car.y0};
    const double shade = MeanLuma(picture, under);
    const double road = std::max(MeanLuma(picture, left), MeanLuma(picture, right));
    std::printf("city screenshot: road under the car %.0f, beside it %.0f\n", shade, road);
    if (shade > road * 0.8) return Fail("no shadow under the car");
    std::printf("city screenshot: %zu colours, camera button (%.0f, %.0f, %.0f)\n", colours.size(), button.r,
                button.g, button.b);
    return 0;
}
