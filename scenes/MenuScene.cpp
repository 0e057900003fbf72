#include "scenes/MenuScene.h"

#include "core/scenes/SceneLoader.h"
#include "platform/engine/Application.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "scenes/BuildList.h"
#include "scenes/SceneUi.h"

namespace drivetown {

void BuildMenuScene(dt::Scene&) {
    auto* camera = dt::GameObject::Create("Camera")->AddComponent<dt::Camera>();
    camera->clearMode = dt::CameraClear::SolidColor;
    camera->backgroundColor = dt::Vec4(0.12f, 0.16f, 0.22f, 1.0f);

    scene_ui::AddClickSound();
    dt::Transform* root = scene_ui::CreateCanvas("Menu canvas")->transform();
    scene_ui::AddText(scene_ui::Place("Title", root, 0.0f, 460.0f, 1280.0f, 120.0f),
                      dt::Application::productName(), 72.0f, scene_ui::kLight, true);
    dt::Button* drive = scene_ui::AddButton(
        scene_ui::Place("Drive button", root, 490.0f, 260.0f, 300.0f, 80.0f), "Drive", 36.0f);
    drive->onClick.AddListener(
        [] { QX::SceneLoader::LoadScene(build_index::kCity, true, true, dt::LoadMode::Single); });
}

}  // namespace drivetown
