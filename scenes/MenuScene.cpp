#include "scenes/MenuScene.h"

#include "core/scenes/SceneLoader.h"
#include "localization/LocalizableEntity.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Application.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "scenes/BuildList.h"
#include "scenes/CityAds.h"
#include "scenes/CityServices.h"
#include "scenes/MenuGarage.h"
#include "scenes/SceneUi.h"
#include "ui/GUIGroup.h"

namespace drivetown {

void BuildMenuScene(dt::Scene&) {
    auto* camera = dt::GameObject::Create("Camera")->AddComponent<dt::Camera>();
    camera->clearMode = dt::CameraClear::SolidColor;
    camera->backgroundColor = dt::Vec4(0.12f, 0.16f, 0.22f, 1.0f);

    scene_ui::AddClickSound();
    dt::Transform* canvas = scene_ui::CreateCanvas("Menu canvas")->transform();
    // The main menu's own screen, hidden while the garage is open.
    dt::GameObject* main = scene_ui::Fill("Main menu", canvas);
    auto* mainGroup = main->AddComponent<GUIGroup>();
    mainGroup->fade = false;
    dt::Transform* root = main->transform();
    scene_ui::AddText(scene_ui::Place("Title", root, 0.0f, 460.0f, 1280.0f, 120.0f),
                      dt::Application::productName(), 72.0f, scene_ui::kLight, true);
    dt::Button* drive = scene_ui::AddButton(
        scene_ui::Place("Drive button", root, 490.0f, 260.0f, 300.0f, 80.0f), "Drive", 36.0f);
    drive->transform()->Find("Label")->gameObject()->AddComponent<Lexicor::TextLocalizableEntity>()->ID =
        "menu_drive";
    drive->onClick.AddListener(
        [] { QX::SceneLoader::LoadScene(build_index::kCity, true, true, dt::LoadMode::Single); });

    BuildAds();
    MenuService* garage = BuildMenuGarage(*camera, *mainGroup);
    WireGarageAdverts(*garage);
    dt::Button* open =
        scene_ui::AddButton(scene_ui::Place("Garage button", root, 490.0f, 160.0f, 300.0f, 80.0f), "", 36.0f);
    dt::GameObject* label = scene_ui::Fill("Label", open->transform());
    scene_ui::AddText(label, "", 36.0f, scene_ui::kLight, true);
    label->AddComponent<Lexicor::TextLocalizableEntity>()->ID = "service_garage";
    const dt::Ref<MenuService> ref(garage);
    open->onClick.AddListener([ref] {
        if (MenuService* g = ref.get()) OpenMenuGarage(*g);
    });
    if (!dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>(true))
        dt::GameObject::Create("Localization")->AddComponent<Lexicor::TextLocalizationManager>();
    BuildMenuServices();
}

}  // namespace drivetown
