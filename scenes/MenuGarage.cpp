/*
 * Builds the menu's garage and opens it on demand. BuildMenuGarage makes an inactive object with a
 * light and the MenuService, puts an orbit on the given camera and links the service, its menu and
 * the money together. OpenMenuGarage later activates that object, makes sure a car stands on the
 * turntable and enters the service. The object is meant to be active only while the garage is
 * open, so a failed opening and the exit button both turn it off.
 */
#include "scenes/MenuGarage.h"

#include "economy/PlayerMoney.h"
#include "localization/LocalizableEntity.h"
#include "platform/engine/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "scenes/CityService.h"
#include "scenes/SceneUi.h"
#include "scenes/ServiceMenuBuilder.h"
#include "service/CarServiceUI.h"
#include "tuning/controller/TuningController.h"
#include "vehicle/camera/MouseOrbitImproved.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarTemplates.h"

namespace drivetown {

namespace {

constexpr int kGarageMenuOrder = 2;  // over the main menu

// The no-video panel: a message and a button that closes it.
GUIGroup* NoVideoPanel(dt::Transform* menuRoot) {
    dt::GameObject* panel = scene_ui::Place("No video", menuRoot, 390.0f, 300.0f, 500.0f, 160.0f);
    panel->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    auto* group = panel->AddComponent<GUIGroup>();
    group->fade = false;
    dt::GameObject* text = scene_ui::Place("Message", panel->transform(), 20.0f, 70.0f, 460.0f, 80.0f);
    scene_ui::AddText(text, "", 22.0f, scene_ui::kLight, true);
    text->AddComponent<Lexicor::TextLocalizableEntity>()->ID = "service_no_video";
    dt::Button* close = scene_ui::AddButton(
        scene_ui::Place("No video close", panel->transform(), 190.0f, 12.0f, 120.0f, 48.0f), "OK", 22.0f);
    // The listener keeps a Ref instead of the raw pointer, so a click after the group is gone does
    // nothing.
    const dt::Ref<GUIGroup> ref(group);
    close->onClick.AddListener([ref] {
        if (GUIGroup* g = ref.get()) g->Hide();
    });
    panel->SetActive(false);
    return group;
}

}  // namespace

MenuService* BuildMenuGarage(dt::Camera& camera, GUIGroup& mainMenu, dt::Transform& turntable) {
    dt::GameObject* object = dt::GameObject::Create("Menu garage");
    // Switched off before anything is added, so the lamp below lights the car only while the
    // garage is open.
    object->SetActive(false);
    dt::Transform* place = &turntable;
    dt::GameObject* lamp = dt::GameObject::Create("Garage light", object->transform());
    lamp->transform()->SetEulerAngles(dt::Vec3(45.0f, 150.0f, 0.0f));
    dt::Light* light = lamp->AddComponent<dt::Light>();
    light->type = dt::LightType::Directional;
    light->intensity = 1.1f;

    camera.transform()->SetPosition(dt::Vec3(3.5f, 1.8f, 4.5f));
    camera.transform()->LookAt(dt::Vec3(0.0f, 0.6f, 0.0f));
    auto* orbit = camera.gameObject()->AddComponent<MouseOrbitImproved>();
    orbit->target = place;
    orbit->distance = 6.0f;
    orbit->speed = 20.0f;
    orbit->yStart = 15.0f;

    auto* garage = object->AddComponent<MenuService>();
    garage->carPlace = place;
    garage->camTransform = camera.transform();
    garage->rotatingCamera = orbit;
    garage->tunedCarOf = TunedCarFromController();

    dt::GameObject* menuRoot = service_menu::CreateMenuRoot("Garage menu", kGarageMenuOrder);
    auto* menu = menuRoot->AddComponent<CarServiceMenuUI>();
    menu->service = garage;
    menu->baseUI = &mainMenu;
    PlayerMoney* money = dt::GameObject::FindFirst<PlayerMoney>(true);
    // An existing PlayerMoney is reused, so there is one balance; the menu scene later takes the
    // same object from garage->money.
    if (!money) money = dt::GameObject::Create("Money")->AddComponent<PlayerMoney>();
    garage->money = money;
    const service_menu::Categories categories =
        service_menu::Build(object, menu, menuRoot->transform(), false, money);
    menu->noVideo = NoVideoPanel(menuRoot->transform());
    service_menu::SetPoses(categories, place->position(), dt::Vec3(0.0f, 0.0f, 1.0f),
                           dt::Vec3(1.0f, 0.0f, 0.0f));
    // The menu already points to the service; this links the other direction, once the menu's
    // categories and panel are in place.
    garage->SetUi(menu);
    // Out of the garage, the model goes too.
    const dt::Ref<dt::GameObject> view(object);
    categories.exit->onClick.AddListener([view] {
        if (dt::GameObject* o = view.get()) o->SetActive(false);
    });
    return garage;
}

void OpenMenuGarage(MenuService& garage) {
    // Activated first so that the service is entered on an active object; every way out that
    // leaves the garage closed must deactivate it again.
    garage.gameObject()->SetActive(true);
    dt::Transform* place = garage.carPlace.get();
    // Any child of the turntable counts as the shown car and is kept, so the default model is
    // placed only on an empty one.
    if (place && place->childCount() == 0) {
        CarSettings* settings = CarSettings::Instance();
        const CarState* car = settings ? settings->ResolveDefaultCar() : nullptr;
        const dt::Template* model = car ? CarTemplates::Find(car->garageModel) : nullptr;
        // Missing settings, no default car and an unknown model name all end here, before the
        // service is entered.
        if (!model) {
            dt::Log::Warning("Garage: no showroom model for the default car");
            garage.gameObject()->SetActive(false);
            return;
        }
        dt::GameObject* instance = dt::GameObject::Instantiate(*model, place);
        // Saved tuning is loaded only after Initialize; a model without a TuningController is
        // still placed, just without this step.
        if (auto* tuning = instance->GetComponent<TuningController>()) {
            tuning->Initialize();
            tuning->Load();
        }
    }
    garage.EnterService();
    // EnterService may leave the garage closed, and the light must not stay on then.
    if (!garage.IsOpen()) garage.gameObject()->SetActive(false);
}

}  // namespace drivetown
