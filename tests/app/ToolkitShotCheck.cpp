// Checks a screenshot of the toolkit demo scene for what must be on it, by
// image statistics rather than exact pixels: the message popup's rect stands
// out from the background, and the localized label's rect holds text pixels.
//
//   dt_toolkit_shot_check FILE     (a 1280 x 720 picture of the scene)
// Exits 0 when the picture passes, 1 (saying why) when it does not.
#include <cstdio>
#include <cstdlib>

#include "scenes/ToolkitDemoLayout.h"
#include "tests/app/ShotPicture.h"

using namespace drivetown;

namespace {

using app_test::Picture;
using app_test::Rgb;

double Distance(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The mean colour of a rect shrunk by `inset` on every side.
Rgb Mean(const Picture& picture, const DemoRect& r, int inset) {
    Rgb sum;
    long count = 0;
    for (int y = r.y + inset; y < r.y + r.height - inset; ++y)
        for (int x = r.x + inset; x < r.x + r.width - inset; ++x) {
            const Rgb c = picture.At(x, y);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
            ++count;
        }
    return {sum.r / count, sum.g / count, sum.b / count};
}

// The share of a rect's pixels whose colour is at least `threshold` away from `from`.
double ShareDiffering(const Picture& picture, const DemoRect& r, const Rgb& from, double threshold) {
    long differing = 0, count = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            differing += Distance(picture.At(x, y), from) >= threshold ? 1 : 0;
            ++count;
        }
    return static_cast<double>(differing) / static_cast<double>(count);
}

int Fail(const char* why) {
    std::fprintf(stderr, "toolkit screenshot: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: dt_toolkit_shot_check FILE");
    Picture picture;
    if (!picture.Load(argv[1])) return Fail("the file cannot be read as a picture");
    if (picture.width != toolkit_demo::kReferenceWidth || picture.height != toolkit_demo::kReferenceHeight)
        return Fail("the picture is not 1280 x 720");

    // An empty stretch right of the popup shows the background, evenly.
    const DemoRect empty{1000, 250, 240, 220};
    const Rgb background = Mean(picture, empty, 0);
    if (ShareDiffering(picture, empty, background, 12.0) > 0.001)
        return Fail("the background beside the popup is not one even colour");

    const Rgb popup = Mean(picture, toolkit_demo::kPopup, 10);
    std::printf("background %.0f %.0f %.0f, popup %.0f %.0f %.0f\n", background.r, background.g, background.b,
                popup.r, popup.g, popup.b);
    if (Distance(popup, background) < 90.0)
        return Fail("the popup's rect does not stand out from the background");
    if (ShareDiffering(picture, toolkit_demo::kPopup, background, 60.0) < 0.9)
        return Fail("the popup does not cover its rect");

    // Text: some of the label's pixels, not all, stand out.
    const double ink = ShareDiffering(picture, toolkit_demo::kLanguageLabel, background, 90.0);
    std::printf("label pixels differing from the background: %.1f%%\n", ink * 100.0);
    if (ink < 0.01) return Fail("no text in the label's rect");
    if (ink > 0.6) return Fail("the label's rect is filled, not written on");
    std::printf("toolkit screenshot: passed\n");
    return 0;
}
