/*
 * Draws a small scene through a real GL context and checks the colour of chosen pixels. The
 * fixture opens a hidden 320 x 240 window, installs the interface overlay and then adds a reader
 * that copies the framebuffer into memory when it is called to draw. Two frames fill that copy,
 * and the test samples it afterwards without further GL calls.
 */
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/gl/UiOverlay.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {

void BuildGlTestScene();

namespace {

// Reads the picture right after the interface drew it (rows from the bottom).
struct PixelReader final : OverlayDrawer {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    void DrawOverlay(int w, int h) override {
        width = w;
        height = h;
        rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    Vec3 At(int x, int y) const {
        // Four bytes a pixel, row after row: At(10, 10) in a picture 320 wide starts at byte (10 *
        // 320 + 10) * 4 = 12840.
        const auto i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return Vec3(rgba[i], rgba[i + 1], rgba[i + 2]);
    }
};

class UiGlTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Input::ResetForTests();
        UiSystem::Instance().ResetForTests();
        WindowSettings settings;
        settings.width = 320;
        settings.height = 240;
        settings.hidden = true;
        std::string error;
        window = Window::Create(settings, &error);
        ASSERT_TRUE(window) << error;
        renderer = Renderer::Create(*window, &error);
        ASSERT_TRUE(renderer) << error;
        engine.AddSystem(window.get());
        engine.AddSystem(renderer.get());
        UiOverlay::Install();
        // Added after the interface's overlay, as the reader must find the interface already
        // drawn.
        Renderer::AddOverlay(&reader);
        auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
        camera->clearMode = CameraClear::SolidColor;
        camera->backgroundColor = Vec4(0, 0, 1, 1);
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The renderer was created from the window, so it goes first.
        renderer.reset();
        window.reset();
        Renderer::RemoveOverlay(&reader);
        UiOverlay::Uninstall();
        UiSystem::Instance().ResetForTests();
    }
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    PixelReader reader;
};

TEST_F(UiGlTest, TheOverlayDrawsImagesSpritesAndTextOverThePicture) {
    BuildGlTestScene();
    Frames(2);
    ASSERT_EQ(reader.width, 320);
    EXPECT_EQ(UiSystem::Instance().screenSize(), Vec2(320, 240));
    EXPECT_EQ(reader.At(60, 120), Vec3(255, 0, 0));
    EXPECT_EQ(reader.At(160, 120), Vec3(0, 255, 0));
    // Outside the three boxes, so the camera's blue background must show through.
    EXPECT_EQ(reader.At(10, 10), Vec3(0, 0, 255));
    int lit = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 220; x < 300; ++x) lit += reader.At(x, y).r > 128 ? 1 : 0;
    EXPECT_GT(lit, 50);  // the letters' strokes
    // Fewer than 1600 of the 3200 pixels, so a label area filled solid white fails too.
    EXPECT_LT(lit, 80 * 40 / 2);
}

}  // namespace
}  // namespace dt::test
