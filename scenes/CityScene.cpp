// The city scene. Sections, in the order the builder creates them (the order
// in which the objects are then created and enabled, which the game relies on):
//   1. the city, its sun and the game timer
//   2. the touch controls' canvas
//   3. the settings panel, which registers GameSettings::Instance when enabled
//   4. the cameras: the car camera (inactive until the player drives) with its
//      holder, the roadside and the cinematic camera; cars made later find the
//      car camera through the holder
//   5. the car manager, which spawns the player's car at the spawn point
//   6. the walking player
//   7. the on-foot and the in-car overlays
//   8. the game controller, which reads all of the above when it is created
//   9. the harbour's drowning volumes and the drowning countdown
//  10. the economy: money, the daily bonus, pickups and gas stations (CityEconomy.cpp)
//  11. the missions: manager, panel, markers and the delivery job (CityMissions.cpp); the
//      robberies and the trailer job (CityRobbery.cpp); the races on the circuits (CityRaces.cpp);
//      online free ride when the run is online (CityOnline.cpp)
//  12. the map and the minimap (CityMap.cpp); the platform services, once per run (CityServices.cpp)
//  13. the pause menu, the music, the desktop keys and the labels' text ids (CityPause.cpp)
// Layers are in CityLayers.h; overlay layouts use a 1280 x 720 reference screen.
#include "scenes/CityScene.h"

#include <cmath>

#include "city/daynight/Sun.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityGenerator.h"
#include "core/controller/AudioManager.h"
#include "core/controller/GameController.h"
#include "core/state/GameTimer.h"
#include "interaction/hud/CarCanvas.h"
#include "interaction/touch/InteractiveCanvas.h"
#include "platform/audio/AudioListener.h"
#include "platform/character/FirstPersonCharacter.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerArea.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "platform/vehicle/cameras/CinematicCamera.h"
#include "platform/vehicle/cameras/FixedCamera.h"
#include "scenes/CarControlsBinder.h"
#include "scenes/CityAds.h"
#include "scenes/CityContest.h"
#include "scenes/CityDayNight.h"
#include "scenes/CityEconomy.h"
#include "scenes/CityLayers.h"
#include "scenes/CityLayoutHolder.h"
#include "scenes/CityLife.h"
#include "scenes/CityLights.h"
#include "scenes/CityMap.h"
#include "scenes/CityMissions.h"
#include "scenes/CityOnline.h"
#include "scenes/CityOnlineRace.h"
#include "scenes/CityOverlayLayout.h"
#include "scenes/CityPassengers.h"
#include "scenes/CityPause.h"
#include "scenes/CityPolice.h"
#include "scenes/CityRaces.h"
#include "scenes/CityRobbery.h"
#include "scenes/CityService.h"
#include "scenes/CityServices.h"
#include "scenes/CityTutorial.h"
#include "scenes/CityWeapons.h"
#include "scenes/DashboardReadout.h"
#include "scenes/HazardToggle.h"
#include "scenes/HintsToggle.h"
#include "scenes/SceneUi.h"
#include "scenes/ThumbHints.h"
#include "ui/FillWidgets.h"
#include "ui/GUIGroup.h"
#include "ui/settings/ControlsTypeSettings.h"
#include "ui/settings/GameSettings.h"
#include "ui/settings/GraphicSettings.h"
#include "ui/settings/LanguageDropDown.h"
#include "ui/settings/SentsivitySettings.h"
#include "ui/settings/SettingsToggle.h"
#include "vehicle/camera/CarCamera.h"
#include "vehicle/camera/CarCameraHolder.h"
#include "vehicle/fuel/GasolineUI.h"
#include "vehicle/onfoot/FPSInputController.h"
#include "vehicle/onfoot/VirtualJoistick.h"
#include "vehicle/player/CarManager.h"
#include "vehicle/player/FPSCanvas.h"
#include "vehicle/player/PlayerBehaviour.h"
#include "vehicle/water/DrowningController.h"
#include "vehicle/water/DrowningTrigger.h"
#include "vehicle/water/DrowningUI.h"

namespace drivetown {

namespace {

using scene_ui::AddButton;
using scene_ui::AddText;
using scene_ui::AddToggle;
using scene_ui::Fill;
using scene_ui::Place;

dt::GameObject* Place(const std::string& name, dt::Transform* parent, const OverlayRect& r) {
    return scene_ui::Place(name, parent, r.x, r.y, r.width, r.height, dt::Vec2(r.anchorX, r.anchorY));
}

// The walking player's reach for touch controls; the car scan reaches half as far.
constexpr float kWalkerScanRadius = 4.0f;
// The driver's scan sits on the car camera, a few metres behind the car in the
// chase view, so it reaches farther to find the car's own controls.
constexpr float kDriverScanRadius = 9.0f;

// Sorting orders of the canvases: the thumbs over the overlays, whose drag
// areas fill the screen (the thumbs sit over the car, the overlays' buttons
// at the screen's edges), the settings on top of all.
constexpr int kOverlayOrder = 1;
constexpr int kThumbsOrder = 2;
constexpr int kSettingsOrder = 3;

// ---- 1. the city

const CityLayout& BuildCity() {
    const CityLayout city = CityGenerator::Generate(CitySettings{});
    // The first launch date is recorded as early as the scene allows.
    dt::GameObject::Create("Game timer")->AddComponent<GameTimer>();
    auto* holder = CityBuilder::Build(city)->AddComponent<CityLayoutHolder>();
    holder->layout = city;

    dt::GameObject* sun = dt::GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(dt::Vec3(45.0f, 35.0f, 0.0f));
    dt::Light* light = sun->AddComponent<dt::Light>();
    light->type = dt::LightType::Directional;
    light->intensity = 1.1f;
    BuildCityDayNight(sun);
    return holder->layout;
}

// ---- 2. the thumbs' canvas

void BuildInteractiveCanvas() {
    dt::Canvas* canvas = scene_ui::CreateCanvas("Interactive canvas", kThumbsOrder);
    canvas->gameObject()->AddComponent<InteractiveCanvas>();
}

// ---- 3. the settings panel

dt::Toggle* OptionToggle(dt::Transform* parent, const std::string& name, const std::string& label, float x,
                         float y, dt::ToggleGroup* group) {
    dt::Toggle* toggle = AddToggle(Place(name, parent, x, y, 170.0f, 44.0f), label, 20.0f);
    toggle->SetGroup(group);
    return toggle;
}

void BuildSettingsPanel() {
    dt::Canvas* canvas = scene_ui::CreateCanvas("Settings canvas", kSettingsOrder);
    auto* settings = canvas->gameObject()->AddComponent<GameSettings>();

    dt::GameObject* panel = Place("Settings panel", canvas->transform(), 240.0f, 60.0f, 800.0f, 600.0f);
    panel->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    settings->ui = panel->AddComponent<GUIGroup>();
    dt::Transform* root = panel->transform();
    AddText(Place("Title", root, 30.0f, 540.0f, 740.0f, 44.0f), "Settings", 34.0f);

    struct Switch {
        const char* name;
        const char* label;
        const char* key;
        bool byDefault;
        dt::Ref<SettingsToggle> GameSettings::*field;
    };
    const Switch switches[] = {
        {"Damage", "Car damage", "settings_damage", true, &GameSettings::damage},
        {"Transmission", "Manual gearbox", "settings_transmission", false, &GameSettings::transmission},
        {"Inverse", "Invert look", "settings_inverse", false, &GameSettings::inverse},
    };
    float x = 30.0f;
    for (const Switch& s : switches) {
        dt::GameObject* object = Place(s.name, root, x, 470.0f, 240.0f, 48.0f);
        AddToggle(object, s.label);
        auto* toggle = object->AddComponent<SettingsToggle>();
        toggle->prefsTag = s.key;
        toggle->enabledByDefault = s.byDefault;
        settings->*s.field = toggle;
        x += 250.0f;
    }

    // Control type: the option at index i selects type i.
    AddText(Place("Controls label", root, 30.0f, 410.0f, 200.0f, 40.0f), "Steering", 22.0f);
    dt::GameObject* controls = Place("Controls", root, 230.0f, 400.0f, 540.0f, 56.0f);
    auto* controlsGroup = controls->AddComponent<dt::ToggleGroup>();
    const char* controlNames[] = {"Tilt", "Arrows", "Wheel"};
    for (int i = 0; i < 3; ++i)
        OptionToggle(controls->transform(), controlNames[i], controlNames[i], static_cast<float>(i) * 180.0f,
                     6.0f, controlsGroup);
    controls->AddComponent<ControlsTypeSettings>();

    AddText(Place("Look label", root, 30.0f, 340.0f, 200.0f, 40.0f), "Look speed", 22.0f);
    AddText(Place("Steer label", root, 30.0f, 280.0f, 200.0f, 40.0f), "Steering speed", 22.0f);
    dt::GameObject* sensitivity = Place("Sensitivity", root, 230.0f, 280.0f, 540.0f, 100.0f);
    auto* sliders = sensitivity->AddComponent<SentsivitySettings>();
    sliders->fpsLook =
        scene_ui::AddSlider(Place("Look", sensitivity->transform(), 0.0f, 64.0f, 520.0f, 28.0f));
    sliders->carControls =
        scene_ui::AddSlider(Place("Steer", sensitivity->transform(), 0.0f, 4.0f, 520.0f, 28.0f));

    AddText(Place("Quality label", root, 30.0f, 210.0f, 200.0f, 40.0f), "Quality", 22.0f);
    dt::GameObject* quality = Place("Quality", root, 230.0f, 200.0f, 540.0f, 56.0f);
    auto* qualityGroup = quality->AddComponent<dt::ToggleGroup>();
    for (int i = 0; i < dt::QualitySettings::levelCount(); ++i) {
        const std::string name = dt::QualitySettings::level(i).name;
        OptionToggle(quality->transform(), name, name, static_cast<float>(i) * 180.0f, 6.0f, qualityGroup);
    }
    quality->AddComponent<GraphicSettings>();

    AddText(Place("Language label", root, 30.0f, 140.0f, 200.0f, 40.0f), "Language", 22.0f);
    dt::GameObject* language = Place("Language", root, 230.0f, 136.0f, 300.0f, 48.0f);
    scene_ui::AddDropdown(language);
    language->AddComponent<LanguageDropDown>();

    const dt::Ref<GameSettings> ref(settings);
    dt::Button* close = AddButton(Place("Close", root, 300.0f, 30.0f, 200.0f, 60.0f), "Close", 26.0f);
    close->onClick.AddListener([ref] {
        if (GameSettings* s = ref.get()) s->Hide();
    });
    // Leaving the settings is a pause in play: an interstitial may show there.
    OfferInterstitialOn(*close);
}

// A button in the top-right corner of an overlay that opens the settings, and
// beside it the "Hints" switch that keeps the touch controls on cars shown.
void AddSettingsButton(dt::Transform* overlay) {
    AddButton(Place("Settings button", overlay, city_overlay::kSettingsButton), "Settings", 20.0f)
        ->onClick.AddListener([] { GameSettings::ShowSettings(); });
    AddToggle(Place("Hints", overlay, city_overlay::kHintsToggle), "Hints", 20.0f)
        ->gameObject()
        ->AddComponent<HintsToggle>();
}

// ---- 4. the cameras

void BuildCameras(const CityLayout& city) {
    // Made active so that it follows PlayerCar from the start: the car
    // manager's spawn and the game controller's start switch it off on foot.
    dt::GameObject* carCamera = dt::GameObject::Create("Car camera");
    auto* follow = carCamera->AddComponent<CarCamera>();
    // The driver's scan shows the car's own controls; cars are not entered from here.
    auto* scan = carCamera->AddComponent<PlayerBehaviour>();
    scan->radius = kDriverScanRadius;
    scan->interactiveLayer =
        city_layers::Mask(city_layers::kThumbs) | city_layers::Mask(city_layers::kCabinThumbs);
    carCamera->AddComponent<AudioManager>();
    carCamera->AddComponent<dt::AudioListenerComponent>();
    dt::GameObject* pivot = dt::GameObject::Create("Pivot", carCamera->transform());
    follow->pivot = pivot->transform();
    dt::GameObject* view = dt::GameObject::Create("Camera", pivot->transform());
    auto* camera = view->AddComponent<dt::Camera>();
    camera->farClipPlane = 600.0f;
    follow->cam = camera;

    dt::GameObject::Create("Car camera holder")->AddComponent<CarCameraHolder>()->Camera = follow;

    // The roadside camera starts at the spawn street; it moves ahead of the car by itself.
    dt::GameObject* roadside = dt::GameObject::Create("Roadside camera");
    roadside->transform()->SetPosition(city.spawn.position + dt::Vec3(6.0f, 2.5f, 0.0f));
    roadside->AddComponent<dt::FixedCamera>();
    dt::GameObject* cinematic = dt::GameObject::Create("Cinematic camera");
    cinematic->AddComponent<dt::CinematicCamera>()->pivot =
        dt::GameObject::Create("Pivot", cinematic->transform())->transform();
}

// ---- 5. the car manager

void BuildCarManager(const CityLayout& city) {
    dt::GameObject* spawn = dt::GameObject::Create("Car spawn");
    spawn->transform()->SetPosition(city.spawn.position + dt::Vec3(0.0f, 0.3f, 0.0f));
    spawn->transform()->SetEulerAngles(dt::Vec3(0.0f, city.spawn.yawDegrees, 0.0f));
    dt::GameObject::Create("Car manager")->AddComponent<CarManager>()->carSpawn = spawn->transform();
}

// ---- 6. the walking player

void BuildPlayer(const CityLayout& city) {
    dt::GameObject* player = dt::GameObject::Create("Player");
    player->SetLayer(city_layers::kPlayer);
    player->transform()->SetPosition(city.spawn.position);
    player->AddComponent<dt::FirstPersonCharacter>();
    player->AddComponent<FPSInputController>();
    auto* scan = player->AddComponent<PlayerBehaviour>();
    scan->radius = kWalkerScanRadius;
    scan->interactiveLayer = city_layers::Mask(city_layers::kThumbs);
    scan->carLayer = city_layers::Mask(city_layers::kCar);
    player->AddComponent<ThumbHints>();
    // The water volumes find the walker by this trigger on a kinematic body
    // (volumes report only what a body carries); the character's own capsule
    // is a query shape that no trigger sees.
    player->AddComponent<dt::Rigidbody>()->SetKinematic(true);
    auto* shape = player->AddComponent<dt::CapsuleCollider>();
    shape->SetRadius(0.3f);
    shape->SetHeight(1.8f);
    shape->SetCenter(dt::Vec3(0.0f, 0.9f, 0.0f));
    shape->SetTrigger(true);

    // The view the character turns; the camera and the listener ride on it.
    dt::GameObject* view = dt::GameObject::Create(dt::FirstPersonCharacter::kViewName, player->transform());
    auto* camera = view->AddComponent<dt::Camera>();
    camera->nearClipPlane = 0.1f;
    camera->farClipPlane = 600.0f;
    view->AddComponent<dt::AudioListenerComponent>();
}

// ---- 7. the overlays

void BuildOnFootOverlay() {
    dt::Canvas* canvas = scene_ui::CreateCanvas("On-foot overlay", kOverlayOrder);
    dt::GameObject* overlay = canvas->gameObject();
    auto* fps = overlay->AddComponent<FPSCanvas>();
    const dt::Ref<FPSCanvas> ref(fps);

    // Dragging anywhere else turns the view.
    dt::GameObject* drag = Fill("Drag area", overlay->transform());
    drag->AddComponent<dt::Image>()->color = dt::Vec4(0.0f);
    drag->AddComponent<dt::PointerArea>()->onDrag.AddListener([ref](const dt::PointerEventData& e) {
        if (FPSCanvas* c = ref.get()) c->OnDrag(e);
    });

    dt::GameObject* stick = Place("Joystick", overlay->transform(), city_overlay::kJoystick);
    stick->AddComponent<dt::Image>()->color = dt::Vec4(1.0f, 1.0f, 1.0f, 0.15f);
    dt::GameObject* knob = dt::CreateUiObject("Knob", stick->transform());
    auto* knobRect = knob->GetComponent<dt::RectTransform>();
    knobRect->SetSizeDelta(dt::Vec2(90.0f));
    knob->AddComponent<dt::Image>()->color = dt::Vec4(1.0f, 1.0f, 1.0f, 0.45f);
    auto* joystick = overlay->AddComponent<VirtualJoistick>();
    joystick->joistick = stick->GetComponent<dt::RectTransform>();
    joystick->thumb = knobRect;
    joystick->onPositionUpdate.AddListener([ref](dt::Vec3 direction) {
        if (FPSCanvas* c = ref.get()) c->OnMove(direction);
    });

    dt::Button* enter = AddButton(Place("Enter car button", overlay->transform(), city_overlay::kEnterButton),
                                  "Get in", 30.0f);
    enter->onClick.AddListener([ref] {
        if (FPSCanvas* c = ref.get()) c->OnEnterCarButtonPressed();
    });
    enter->gameObject()->SetActive(false);
    fps->carEnterButton = enter;
    AddSettingsButton(overlay->transform());
}

// A toggle of the in-car overlay bound to one of the overlay's switches.
dt::Toggle* CarToggle(dt::Transform* parent, const std::string& name, const std::string& label, float x,
                      float y, dt::Ref<CarCanvas> canvas, void (CarCanvas::*call)(bool)) {
    dt::Toggle* toggle = AddToggle(Place(name, parent, x, y, 110.0f, 52.0f), label, 20.0f);
    toggle->onValueChanged.AddListener([canvas, call](bool on) {
        if (CarCanvas* c = canvas.get()) (c->*call)(on);
    });
    return toggle;
}

void BuildFuelGauge(dt::Transform* overlay) {
    // Top right under the settings button: the bottom corners hold the pedals and the steering.
    dt::GameObject* gauge = Place("Fuel gauge", overlay, -330.0f, -140.0f, 300.0f, 40.0f, dt::Vec2(1.0f));
    gauge->AddComponent<dt::Image>()->color = dt::Vec4(0.1f, 0.1f, 0.1f, 0.6f);
    auto* fuel = gauge->AddComponent<GasolineUI>();
    dt::GameObject* fill = Place("Level", gauge->transform(), 4.0f, 4.0f, 240.0f, 32.0f);
    auto* level = fill->AddComponent<dt::Image>();
    level->type = dt::ImageType::Filled;
    level->fillMethod = dt::FillMethod::Horizontal;
    auto* colour = fill->AddComponent<GasolineImageFillGradient>();
    colour->gradient = dt::Gradient({{dt::Vec3(0.85f, 0.2f, 0.15f), 0.0f},
                                     {dt::Vec3(0.95f, 0.8f, 0.2f), 0.3f},
                                     {dt::Vec3(0.25f, 0.75f, 0.3f), 1.0f}},
                                    {});
    const dt::Ref<dt::Image> levelRef(level);
    fuel->onGasolineChanged.AddListener([levelRef](float value) {
        if (dt::Image* image = levelRef.get()) image->SetFillAmount(value);
    });
    dt::GameObject* empty = Place("Empty", gauge->transform(), 250.0f, 2.0f, 36.0f, 36.0f);
    empty->AddComponent<dt::Image>()->color = dt::Vec4(0.95f, 0.3f, 0.1f, 1.0f);
    fuel->indicator = empty->GetComponent<dt::RectTransform>();
    const dt::Ref<GasolineUI> fuelRef(fuel);
    dt::Button* refill =
        AddButton(Place("AcceptButton", gauge->transform(), 150.0f, -46.0f, 150.0f, 40.0f), "Refill", 18.0f);
    refill->onClick.AddListener([fuelRef] {
        if (GasolineUI* f = fuelRef.get()) f->OnRefuelButtonClick();
    });
    fuel->rewardButton = refill;
}

CarCanvas* BuildInCarOverlay() {
    dt::Canvas* canvas = scene_ui::CreateCanvas("In-car overlay", kOverlayOrder);
    dt::GameObject* overlay = canvas->gameObject();
    dt::Transform* root = overlay->transform();
    auto* car = overlay->AddComponent<CarCanvas>();
    const dt::Ref<CarCanvas> ref(car);
    // The car's pedals and steering join this canvas while it shows.
    overlay->AddComponent<CarControlsBinder>();

    // Drags on the free part of the screen turn the camera.
    dt::GameObject* touch = Fill("Touch area", root);
    car->touchImage = touch->AddComponent<dt::Image>();
    car->touchImage->color = dt::Vec4(0.0f);
    touch->AddComponent<dt::PointerArea>()->onDrag.AddListener([ref](const dt::PointerEventData& e) {
        if (CarCanvas* c = ref.get()) c->OnDrag(e);
    });

    dt::GameObject* exit = Place("Exit button", root, city_overlay::kExitButton);
    car->carExitButton = AddButton(exit, "Get out", 22.0f);
    car->carExitButton->onClick.AddListener([ref] {
        if (CarCanvas* c = ref.get()) c->OnExitCarButtonPressed();
    });
    AddButton(Place("Camera button", root, city_overlay::kCameraButton), "Camera", 22.0f)
        ->onClick.AddListener([ref] {
            if (CarCanvas* c = ref.get()) c->OnChangeCameraButtonPressed();
        });
    AddSettingsButton(root);

    // Speed and odometer at the bottom centre.
    dt::GameObject* speed = Place("Speed", root, city_overlay::kSpeed);
    car->speedText = AddText(speed, "0", 48.0f, scene_ui::kLight, true);
    AddText(Place("Speed unit", root, 40.0f, 76.0f, 90.0f, 40.0f, dt::Vec2(0.5f, 0.0f)), "km/h", 22.0f);
    dt::GameObject* odometer = Place("Odometer", root, -120.0f, 30.0f, 160.0f, 36.0f, dt::Vec2(0.5f, 0.0f));
    car->odometerText = AddText(odometer, "000000", 24.0f, scene_ui::kLight, true);
    AddText(Place("Odometer unit", root, 40.0f, 30.0f, 90.0f, 36.0f, dt::Vec2(0.5f, 0.0f)), "km", 20.0f);

    // The instruments: the package's dashboard reader, shown by the car while it is driven.
    dt::GameObject* instruments =
        Place("Dashboard", root, 160.0f, 30.0f, 240.0f, 40.0f, dt::Vec2(0.5f, 0.0f));
    instruments->AddComponent<dt::VehicleDashboard>();
    instruments->AddComponent<DashboardReadout>()->text = AddText(instruments, "N  0 rpm", 22.0f);

    // The switches along the top, right of the buttons.
    dt::GameObject* switches = Place("Switches", root, 340.0f, -80.0f, 720.0f, 60.0f, dt::Vec2(0.0f, 1.0f));
    dt::Transform* row = switches->transform();
    car->leftToggle = CarToggle(row, "Left", "Left", 0.0f, 4.0f, ref, &CarCanvas::OnLeftBlinkerEnabled);
    CarToggle(row, "Hazard", "Hazard", 120.0f, 4.0f, ref, &CarCanvas::OnEmergencyEnabled)
        ->gameObject()
        ->AddComponent<HazardToggle>();
    car->rightToggle = CarToggle(row, "Right", "Right", 240.0f, 4.0f, ref, &CarCanvas::OnRightBlinkerEnabled);
    car->lightsToggle = CarToggle(row, "Lights", "Lights", 360.0f, 4.0f, ref, &CarCanvas::OnLightsEnabled);

    // The horn sounds while it is held.
    dt::GameObject* horn = Place("Horn", row, 480.0f, 4.0f, 110.0f, 52.0f);
    horn->AddComponent<dt::Image>()->color = scene_ui::kButton;
    AddText(Fill("Label", horn->transform()), "Horn", 20.0f, scene_ui::kLight, true);
    auto* hornArea = horn->AddComponent<dt::PointerArea>();
    hornArea->onPointerDown.AddListener([ref](const dt::PointerEventData&) {
        if (CarCanvas* c = ref.get()) c->OnHornEnabled(true);
    });
    hornArea->onPointerUp.AddListener([ref](const dt::PointerEventData&) {
        if (CarCanvas* c = ref.get()) c->OnHornEnabled(false);
    });

    // Shown only on a car with an active siren.
    dt::GameObject* siren = Place("Siren", row, 600.0f, 0.0f, 120.0f, 60.0f);
    car->sirenButton = siren->AddComponent<GUIGroup>();
    car->sirenToggle =
        CarToggle(siren->transform(), "Siren toggle", "Siren", 0.0f, 4.0f, ref, &CarCanvas::OnSirenEnabled);
    siren->SetActive(false);

    dt::GameObject* door = Place("Door open", root, -100.0f, -150.0f, 200.0f, 44.0f, dt::Vec2(0.5f, 1.0f));
    door->AddComponent<dt::Image>()->color = dt::Vec4(0.9f, 0.45f, 0.1f, 0.85f);
    AddText(Fill("Label", door->transform()), "Door open", 22.0f, scene_ui::kLight, true);
    car->openedDoorIndicator = door->AddComponent<GUIGroup>();
    door->SetActive(false);

    BuildFuelGauge(root);
    return car;
}

// ---- 9. the water

void BuildWater(const CityLayout& city) {
    dt::GameObject* water = dt::GameObject::Create("Drowning");
    auto* drowning = water->AddComponent<DrowningController>();
    drowning->playerLayer = city_layers::Mask(city_layers::kPlayer);
    drowning->carLayer = city_layers::Mask(city_layers::kCar);

    // Below the surface, and a band at it: a player whose head or car roof is
    // still in the band is not under water yet.
    const CityBox& box = city.harbour.water;
    const float surface = city.harbour.surfaceHeight;
    constexpr float kBand = 0.4f;
    struct Volume {
        const char* name;
        DrowningTrigger::Type type;
        float bottom, top;
    };
    const Volume volumes[] = {
        {"Under water", DrowningTrigger::Type::UnderWater, box.min.y, surface - kBand},
        {"Surface", DrowningTrigger::Type::Surface, surface - kBand, surface + kBand},
    };
    for (const Volume& v : volumes) {
        dt::GameObject* object = dt::GameObject::Create(v.name, water->transform());
        object->SetLayer(city_layers::kWater);
        object->transform()->SetPosition(dt::Vec3(box.center().x, (v.bottom + v.top) * 0.5f, box.center().z));
        auto* shape = object->AddComponent<dt::BoxCollider>();
        shape->SetSize(dt::Vec3(box.size().x, v.top - v.bottom, box.size().z));
        shape->SetTrigger(true);
        object->AddComponent<DrowningTrigger>()->type = v.type;
    }

    // The countdown while drowning, and the panel once drowned.
    dt::Canvas* canvas = scene_ui::CreateCanvas("Drowning overlay", kSettingsOrder - 1);
    dt::GameObject* countdown = Place("Countdown", canvas->transform(), 440.0f, 560.0f, 400.0f, 80.0f);
    countdown->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    auto* ui = canvas->gameObject()->AddComponent<DrowningUI>();
    ui->ui = countdown->AddComponent<GUIGroup>();
    dt::GameObject* fill = Place("Progress", countdown->transform(), 10.0f, 8.0f, 380.0f, 16.0f);
    ui->drowningImage = fill->AddComponent<dt::Image>();
    ui->drowningImage->type = dt::ImageType::Filled;
    ui->drowningImage->color = dt::Vec4(0.2f, 0.5f, 0.95f, 1.0f);
    ui->timerText = AddText(Place("Seconds", countdown->transform(), 0.0f, 28.0f, 400.0f, 48.0f), "", 36.0f,
                            scene_ui::kLight, true);
    countdown->SetActive(false);

    dt::GameObject* drowned = Place("Drowned", canvas->transform(), 340.0f, 260.0f, 600.0f, 200.0f);
    drowned->AddComponent<dt::Image>()->color = dt::Vec4(0.05f, 0.1f, 0.25f, 0.9f);
    AddText(Fill("Label", drowned->transform()), "You drowned", 48.0f, scene_ui::kLight, true);
    drowning->drownedUI = drowned->AddComponent<GUIGroup>();
    drowned->SetActive(false);
}

// ---- 10. the car service, at the front of its lot, the door to the street (the overlay hidden inside)

void BuildCarService(const CityLayout& city, CarCanvas& overlay) {
    const CityLot* lot = city.FindLot(CityLayout::kCarServiceLot);
    if (!lot) {
        dt::Log::Warning("City: no lot for the car service");
        return;
    }
    // The garage's door half a metre inside the lot's front; the kerb lies a sidewalk beyond it.
    constexpr float kGarageHalfDepth = 4.5f;
    const float back = lot->size.z * 0.5f - kGarageHalfDepth - 0.5f;
    CarService* service =
        PlaceCarService(lot->At(dt::Vec3(0.0f, 0.0f, back)), lot->yawDegrees, city.settings.kerbHeight,
                        kGarageHalfDepth + 0.5f + city.settings.sidewalkWidth, &overlay);
    // Inside the garage the sun stands at noon, and goes on from where it was when the car leaves.
    if (Sun* sun = dt::GameObject::FindFirst<Sun>(); service && sun) {
        const dt::Ref<Sun> ref(sun);
        service->onSunHold.AddListener([ref](bool hold) {
            if (Sun* s = ref.get()) s->HoldAtNoon(hold);
        });
    }
}

}  // namespace

void BuildCityScene(dt::Scene&) {
    BuildAds();
    const CityLayout& city = BuildCity();
    BuildCityLife(city);
    scene_ui::AddClickSound();
    BuildInteractiveCanvas();
    BuildSettingsPanel();
    BuildCameras(city);
    BuildCarManager(city);
    BuildPlayer(city);
    BuildOnFootOverlay();
    BuildCityWeapons(city);
    CarCanvas* overlay = BuildInCarOverlay();
    GameController::WireOverlay(*overlay,
                                dt::GameObject::Create("Game controller")->AddComponent<GameController>());
    BuildWater(city);
    BuildCityEconomy(city);
    BuildCarService(city, *overlay);
    BuildCityMissions(city);
    BuildCityRobbery(city);
    BuildCityPolice(city);
    BuildCityPassengers(city);
    BuildCityRaces(city);
    BuildCityOnline(city);
    BuildCityContest(city);
    BuildCityOnlineRace(city);
    BuildCityMap(city);
    BuildCityServices();
    BuildCityPause();
    BuildCityLights();
    BuildCityTutorial();
}

}  // namespace drivetown
