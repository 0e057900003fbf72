#pragma once
// A hidden window with a renderer for every test, on SDL's offscreen driver
// when there is no display, and helpers that read the picture by statistics.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Window.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {

// The mean colour (0..255 per channel) of the pixels in [x0, x1) x [y0, y1), rows from the top.
inline Vec3 MeanColor(const Picture& image, int x0, int y0, int x1, int y1) {
    Vec3 sum(0.0f);
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = image.Pixel(x, y);
            sum += Vec3(p[0], p[1], p[2]);
            ++count;
        }
    return count > 0 ? sum / static_cast<float>(count) : sum;
}

class GlTest : public EngineTest {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    void SetUp() override {
        EngineTest::SetUp();
        RenderSettings::Reset();
        QualitySettings::Reset();
        WindowSettings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.hidden = true;
        std::string error;
        window = Window::Create(settings, &error);
        ASSERT_TRUE(window) << error;
        renderer = Renderer::Create(*window, &error);
        ASSERT_TRUE(renderer) << error;
        engine.AddSystem(window.get());
        engine.AddSystem(renderer.get());
    }
    void TearDown() override {
        EngineTest::TearDown();
        renderer.reset();
        window.reset();
        RenderSettings::Reset();
    }

    // The picture of the next frame.
    Picture NextFrame() {
        Picture picture;
        ScreenCapture::CaptureToImage([&picture](const Picture& frame) { picture = frame; });
        Frames(1);
        return picture;
    }

    // A camera at `position` looking along +Z that clears to `background`.
    Camera* AddCamera(const Vec3& position, const Vec4& background = Vec4(0.0f, 0.0f, 1.0f, 1.0f)) {
        GameObject* object = GameObject::Create("Camera");
        object->transform()->SetPosition(position);
        auto* camera = object->AddComponent<Camera>();
        camera->clearMode = CameraClear::SolidColor;
        camera->backgroundColor = background;
        return camera;
    }

    MeshRenderer* AddBox(const Vec3& position, std::shared_ptr<Material> material,
                         const Vec3& size = Vec3(1.0f)) {
        GameObject* object = GameObject::Create("Box");
        object->transform()->SetPosition(position);
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->SetMesh(Mesh::Box(size));
        renderer->SetSharedMaterial(std::move(material));
        return renderer;
    }

    // A sun shining along +Z, from behind the cameras above.
    Light* AddSun(float intensity = 1.0f) {
        GameObject* object = GameObject::Create("Sun");
        auto* light = object->AddComponent<Light>();
        light->type = LightType::Directional;
        light->intensity = intensity;
        return light;
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
};

}  // namespace dt::test
