// The preloader scene as the player sees it: drawn offscreen, checked by the
// statistics of its picture (where bright pixels are), not pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/scenes/PreloaderScene.h"
#include "core/scenes/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Window.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/gl/UiOverlay.h"
#include "tests/core/scenes/ScenesFixture.h"

using namespace drivetown;

namespace scenes_test {
namespace {

// The box around the bright pixels of a picture (rows from the top).
struct BrightArea {
    int count = 0;
    int left = 0, right = -1, top = 0, bottom = -1;
    int width() const { return right - left + 1; }
};

BrightArea FindBright(const dt::Picture& picture) {
    BrightArea area;
    area.left = picture.width;
    area.top = picture.height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.Pixel(x, y);
            if (std::min({p[0], p[1], p[2]}) < 128) continue;
            ++area.count;
            area.left = std::min(area.left, x);
            area.right = std::max(area.right, x);
            area.top = std::min(area.top, y);
            area.bottom = std::max(area.bottom, y);
        }
    return area;
}

class PreloaderPictureTest : public ScenesTest {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;

    void SetUp() override {
        ScenesTest::SetUp();
        dt::Input::ResetForTests();
        dt::UiSystem::Instance().ResetForTests();
        // The menu before the preloader clears to blue, which must not show through.
        engine.SetBuildList({{"Menu",
                              [](dt::Scene&) {
                                  auto* camera = dt::GameObject::Create("Camera")->AddComponent<dt::Camera>();
                                  camera->clearMode = dt::CameraClear::SolidColor;
                                  camera->backgroundColor = dt::Vec4(0.0f, 0.0f, 1.0f, 1.0f);
                              }},
                             {"Level1", {}},
                             {"Preloader", BuildPreloaderScene}});
        dt::WindowSettings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.hidden = true;
        std::string error;
        window = dt::Window::Create(settings, &error);
        ASSERT_TRUE(window) << error;
        renderer = dt::Renderer::Create(*window, &error);
        ASSERT_TRUE(renderer) << error;
        engine.AddSystem(window.get());
        engine.AddSystem(renderer.get());
        dt::UiOverlay::Install();
    }
    void TearDown() override {
        ScenesTest::TearDown();
        renderer.reset();
        window.reset();
        dt::UiOverlay::Uninstall();
        dt::UiSystem::Instance().ResetForTests();
    }
    dt::Picture NextPicture() {
        dt::Picture picture;
        dt::ScreenCapture::CaptureToImage([&picture](const dt::Picture& frame) { picture = frame; });
        Frames();
        return picture;
    }

    std::unique_ptr<dt::Window> window;
    std::unique_ptr<dt::Renderer> renderer;
};

TEST_F(PreloaderPictureTest, ThePercentageIsDrawnInTheMiddleOfACleanScreen) {
    engine.LoadScene(0);
    Frames();
    // The preloader without a pending change: it loads nothing and the test sets the progress.
    engine.LoadScene(preloaderIndex());
    Frames();
    QX::SceneLoader::OnSceneLoadingProgressChanged(0.42f);
    const dt::Picture picture = NextPicture();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);

    // The corners are the preloader's background, not the menu's blue.
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{kWidth - 5, kHeight - 5}}) {
        const std::uint8_t* p = picture.Pixel(x, y);
        EXPECT_LT(p[2], 40) << "blue left over at " << x << "," << y;
    }

    // "42%" at 72 of 720 units is about 36 pixels high here, centred on the screen.
    const BrightArea text = FindBright(picture);
    EXPECT_GT(text.count, 150) << "the percentage's strokes";
    EXPECT_LT(text.count, 60 * 40) << "not a filled block";
    EXPECT_GE(text.left, kWidth / 2 - 100);
    EXPECT_LE(text.right, kWidth / 2 + 100);
    EXPECT_GE(text.top, kHeight / 2 - 30);
    EXPECT_LE(text.bottom, kHeight / 2 + 30);
    EXPECT_NEAR((text.left + text.right) / 2, kWidth / 2, 12) << "centred";

    // A longer number is a wider text: the picture follows the progress.
    QX::SceneLoader::OnSceneLoadingProgressChanged(1.0f);
    const BrightArea full = FindBright(NextPicture());
    EXPECT_GT(full.width(), text.width() + 10) << "100% is wider than 42%";
}

}  // namespace
}  // namespace scenes_test
