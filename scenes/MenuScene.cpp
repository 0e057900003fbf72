/*
 * Builds the main menu scene in code and wires its buttons. BuildMenuScene sets up the camera,
 * light and turntable, then the localization, sound and ads, and then the canvas with the showroom
 * screen, the garage, the level selection and the privacy panel. The helpers above it make one
 * piece each and return the group or control that MainMenuUI needs, and MainMenuUI gets them all
 * through its fields. Clicks run through listeners that hold Refs, so a listener whose target is
 * gone does nothing. The showroom and the garage share one turntable and one PlayerMoney.
 */
#include "scenes/MenuScene.h"

#include <string>

#include "core/scenes/LevelSelection.h"
#include "core/scenes/LevelSelectionToggle.h"
#include "economy/PlayerMoney.h"
#include "localization/LocalizableEntity.h"
#include "localization/LocalizationManager.h"
#include "menu/MainMenuUI.h"
#include "menu/MenuCarManager.h"
#include "platform/engine/Application.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "scenes/BuildList.h"
#include "scenes/CityAds.h"
#include "scenes/CityServices.h"
#include "scenes/MenuGarage.h"
#include "scenes/MenuLevels.h"
#include "scenes/SceneMusic.h"
#include "scenes/SceneUi.h"
#include "ui/BackButton.h"
#include "ui/GUIGroup.h"
#include "vehicle/catalogue/CarSettings.h"

namespace drivetown {

namespace {

constexpr float kSlotWidth = 190.0f;
constexpr float kSlotGap = 10.0f;

// Call it with the object that carries the text itself, not with the button or toggle around it,
// which is why callers look up or create the label first.
void Localize(dt::GameObject* object, const std::string& id) {
    object->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
}

// A text with a localized value.
void Label(const std::string& name, dt::Transform* parent, float x, float y, float w, float h,
           const std::string& id, float size, bool centred = true) {
    dt::GameObject* object = scene_ui::Place(name, parent, x, y, w, h);
    scene_ui::AddText(object, "", size, scene_ui::kLight, centred);
    Localize(object, id);
}

// Wraps an object so that others can show and hide it as a unit, with the fade turned off.
// MainMenuUI is given most of its switchable parts in this form.
GUIGroup* Group(dt::GameObject* object) {
    auto* group = object->AddComponent<GUIGroup>();
    group->fade = false;
    return group;
}

// A button with a localized label, as a screen group; `text` gets the label's
// text when the caller fills it itself (then nothing localizes it).
dt::Button* MenuButton(const std::string& name, dt::Transform* parent, float x, float y, float w, float h,
                       const std::string& id, dt::Text** text = nullptr) {
    dt::GameObject* object = scene_ui::Place(name, parent, x, y, w, h);
    dt::Button* button = scene_ui::AddButton(object, "", 28.0f);
    // A label the menu fills itself (a price) is a readout, named so.
    dt::GameObject* label = scene_ui::Fill(text ? "Price" : "Label", object->transform());
    dt::Text* t = scene_ui::AddText(label, "", 28.0f, scene_ui::kLight, true);
    // With `text` given, `id` is not used at all; "Buy for money" therefore passes an empty one
    // and receives the label through the pointer.
    if (text)
        *text = t;
    else
        Localize(label, id);
    return button;
}

// Left without localization, because the menu component writes the values into these texts. The x
// and width fit the 370 wide car panel, with 20 left at the left edge.
dt::Text* Readout(const std::string& name, dt::Transform* parent, float y) {
    return scene_ui::AddText(scene_ui::Place(name, parent, 20.0f, y, 340.0f, 36.0f), "", 24.0f);
}

// The row of car toggles along the bottom of the screen, one per catalogue car.
dt::ToggleGroup* CarRow(dt::Transform* root, const CarSettings* catalogue) {
    // Without a catalogue the count is 0, so the row is still made and returned but holds no
    // toggles.
    const int cars = catalogue ? static_cast<int>(catalogue->cars.size()) : 0;
    // Each slot takes 190 plus a gap of 10, and the last gap is dropped. Five cars give 5 * 200 -
    // 10 = 990, and the row then starts at (1280 - 990) / 2 = 145, which centres it on the 1280
    // wide canvas.
    const float width = static_cast<float>(cars) * (kSlotWidth + kSlotGap) - kSlotGap;
    dt::GameObject* row = scene_ui::Place("Car row", root, (1280.0f - width) * 0.5f, 16.0f, width, 64.0f);
    auto* group = row->AddComponent<dt::ToggleGroup>();
    for (int i = 0; i < cars; ++i) {
        const CarState& car = catalogue->cars[static_cast<std::size_t>(i)];
        dt::GameObject* slot =
            scene_ui::Place("Car " + car.id, row->transform(),
                            static_cast<float>(i) * (kSlotWidth + kSlotGap), 0.0f, kSlotWidth, 64.0f);
        dt::Toggle* toggle = scene_ui::AddToggle(slot, car.name, 22.0f);
        toggle->SetGroup(group);
        // The lookup depends on AddToggle naming its text child "Label". The string ID is built
        // from the car's id, so each catalogue car needs a matching "menu_car_" entry.
        Localize(slot->transform()->Find("Label")->gameObject(), "menu_car_" + car.id);
        auto* holder = slot->AddComponent<CarToggleHolder>();
        dt::GameObject* mark =
            scene_ui::Place("Player car mark", slot->transform(), kSlotWidth - 30.0f, 38.0f, 24.0f, 24.0f);
        mark->AddComponent<dt::Image>()->color = dt::Vec4(0.3f, 0.9f, 0.4f, 1.0f);
        // The mark is handed over as a group, so the holder can show it on the default car and
        // hide it on the others.
        holder->defaultCarCheckmark = Group(mark);
    }
    return group;
}

// The level selection: one toggle per level, "Start" and "Back"; hidden until "Drive".
GUIGroup* LevelPanel(dt::Transform* canvas) {
    // A dim layer over the whole menu, so the showroom's buttons wait behind it.
    dt::GameObject* layer = scene_ui::Fill("Level selection", canvas);
    layer->AddComponent<dt::Image>()->color = dt::Vec4(0.0f, 0.0f, 0.0f, 0.6f);
    GUIGroup* group = Group(layer);
    dt::GameObject* panel = scene_ui::Place("Level box", layer->transform(), 340.0f, 140.0f, 600.0f, 440.0f);
    panel->AddComponent<dt::Image>()->color = dt::Vec4(0.08f, 0.09f, 0.12f, 0.97f);
    auto* selection = panel->AddComponent<LevelSelection>();
    dt::Transform* p = panel->transform();
    Label("Level title", p, 0.0f, 370.0f, 600.0f, 60.0f, "menu_choose_level", 36.0f);
    // One group for all entries, so the levels exclude each other as choices.
    auto* toggles = panel->AddComponent<dt::ToggleGroup>();
    float y = 290.0f;
    for (const MenuLevel& level : MenuLevels()) {
        dt::GameObject* entry = scene_ui::Place(level.name, p, 100.0f, y, 400.0f, 60.0f);
        dt::Toggle* toggle = scene_ui::AddToggle(entry, " ", 28.0f);
        toggle->SetGroup(toggles);
        Localize(entry->transform()->Find("Label")->gameObject(), level.textId);
        auto* item = entry->AddComponent<LevelSelectionToggle>();
        // Every entry MenuLevels() gives has the city's build index, so the online flag and the
        // mode are what tell them apart; the city played alone has neither.
        item->level = level.buildIndex;
        item->online = level.online;
        item->mode = level.mode;
        y -= 70.0f;
    }
    dt::Button* start = MenuButton("Start level", p, 320.0f, 24.0f, 240.0f, 70.0f, "menu_start");
    selection->startButton = start;
    const dt::Ref<LevelSelection> ref(selection);
    start->onClick.AddListener([ref] {
        if (LevelSelection* s = ref.get()) s->LoadSelectedLevel();
    });
    dt::Button* back = MenuButton("Level back", p, 40.0f, 24.0f, 240.0f, 70.0f, "menu_back");
    back->gameObject()->AddComponent<BackButton>();
    const dt::Ref<GUIGroup> panelRef(group);
    back->onClick.AddListener([panelRef] {
        // Hides the whole layer, the dimming included, and with it uncovers the showroom's buttons
        // again.
        if (GUIGroup* g = panelRef.get()) g->Hide();
    });
    layer->SetActive(false);
    return group;
}

// Accepting only reports to the menu; the panel does not hide itself here. It starts inactive, and
// the returned group goes into the menu's privacyPolicy field, so the menu decides when it
// appears. The menu component must exist before this is called.
GUIGroup* PrivacyPanel(dt::Transform* canvas, MainMenuUI* menu) {
    dt::GameObject* panel = scene_ui::Place("Privacy policy", canvas, 290.0f, 210.0f, 700.0f, 300.0f);
    panel->AddComponent<dt::Image>()->color = dt::Vec4(0.05f, 0.06f, 0.08f, 0.95f);
    GUIGroup* group = Group(panel);
    Label("Privacy text", panel->transform(), 30.0f, 110.0f, 640.0f, 170.0f, "menu_privacy_text", 24.0f);
    dt::Button* accept =
        MenuButton("Accept privacy", panel->transform(), 230.0f, 24.0f, 240.0f, 70.0f, "menu_privacy_accept");
    const dt::Ref<MainMenuUI> ref(menu);
    accept->onClick.AddListener([ref] {
        if (MainMenuUI* m = ref.get()) m->OnPrivacyPolicyAccepted();
    });
    panel->SetActive(false);
    return group;
}

}  // namespace

// The order matters in several places: the garage needs the camera, the main group and the
// turntable, the menu component takes its money from the garage, and the privacy panel needs the
// menu component. Keep new parts after whatever they point to.
void BuildMenuScene(dt::Scene&) {
    auto* camera = dt::GameObject::Create("Camera")->AddComponent<dt::Camera>();
    camera->clearMode = dt::CameraClear::SolidColor;
    camera->backgroundColor = dt::Vec4(0.12f, 0.16f, 0.22f, 1.0f);
    dt::GameObject* lamp = dt::GameObject::Create("Showroom light");
    lamp->transform()->SetEulerAngles(dt::Vec3(45.0f, 150.0f, 0.0f));
    dt::Light* light = lamp->AddComponent<dt::Light>();
    light->type = dt::LightType::Directional;
    light->intensity = 1.1f;
    // Left at the origin, which is where BuildMenuGarage aims the camera with its fixed
    // coordinates.
    dt::Transform* turntable = dt::GameObject::Create("Turntable")->transform();

    // Made ahead of the canvas so that the manager exists before the first localized text is
    // created.
    if (!dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>(true))
        dt::GameObject::Create("Localization")->AddComponent<Lexicor::TextLocalizationManager>();
    scene_ui::AddClickSound();
    AddBackgroundMusic();
    // The ads come before WireGarageAdverts below, which connects the garage to them.
    BuildAds();
    CarSettings* catalogue = CarSettings::Instance();

    dt::Transform* canvas = scene_ui::CreateCanvas("Menu canvas")->transform();
    // The showroom's own screen, hidden while the garage is open.
    dt::GameObject* main = scene_ui::Fill("Main menu", canvas);
    // The garage hides this group while it is open. The level selection and the privacy panel hang
    // on the canvas beside it, not under it.
    GUIGroup* mainGroup = Group(main);
    dt::Transform* root = main->transform();
    scene_ui::AddText(scene_ui::Place("Title", root, 0.0f, 630.0f, 1280.0f, 80.0f),
                      dt::Application::productName(), 56.0f, scene_ui::kLight, true);

    auto* showroom = dt::GameObject::Create("Showroom")->AddComponent<MenuCarManager>();
    // The garage gets the same turntable, so a car standing here is the one OpenMenuGarage finds
    // and tunes.
    showroom->carPlace = turntable;
    showroom->settings = catalogue;
    MenuService* garage = BuildMenuGarage(*camera, *mainGroup, *turntable);
    WireGarageAdverts(*garage);

    auto* ui = main->AddComponent<MainMenuUI>();
    ui->settings = catalogue;
    ui->menu = showroom;
    // The same object the garage spends from, so both screens work on one balance.
    ui->money = garage->money.get();
    ui->carToggleGroup = CarRow(root, catalogue);

    dt::GameObject* side = scene_ui::Place("Car panel", root, 890.0f, 110.0f, 370.0f, 500.0f);
    side->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    dt::Transform* s = side->transform();
    // Heights count up from the panel's bottom edge, so the readouts run downwards from 450 to 300
    // and the buttons follow below them.
    ui->engineTypeText = Readout("Engine type", s, 450.0f);
    ui->powerText = Readout("Power", s, 410.0f);
    ui->maxSpeedText = Readout("Max speed", s, 370.0f);
    ui->lockTimerText = Readout("Lock timer", s, 300.0f);

    const dt::Ref<MainMenuUI> uiRef(ui);
    const dt::Ref<MenuCarManager> showroomRef(showroom);
    dt::Button* select = MenuButton("Select car", s, 25.0f, 200.0f, 320.0f, 70.0f, "menu_select_car");
    // "Select car" and the "Buy car" block both start at height 200 in the panel, so they are
    // alternatives; the menu switches between them through these groups.
    ui->selectCarButton = Group(select->gameObject());
    select->onClick.AddListener([showroomRef] {
        if (MenuCarManager* m = showroomRef.get()) m->MarkCarAsDefault();
    });

    dt::GameObject* buy = scene_ui::Place("Buy car", s, 0.0f, 200.0f, 370.0f, 140.0f);
    ui->buyCarLabel = Group(buy);
    Label("Locked", buy->transform(), 20.0f, 76.0f, 330.0f, 36.0f, "menu_locked", 24.0f, false);
    dt::Text* price = nullptr;
    dt::Button* buyMoney =
        MenuButton("Buy for money", buy->transform(), 25.0f, 0.0f, 320.0f, 70.0f, "", &price);
    ui->priceText = price;
    ui->buyMoneyButton = Group(buyMoney->gameObject());
    buyMoney->onClick.AddListener([uiRef] {
        if (MainMenuUI* m = uiRef.get()) m->BuySelectedCar();
    });
    dt::Button* buyAdvert =
        MenuButton("Unlock by video", buy->transform(), 25.0f, 0.0f, 320.0f, 70.0f, "menu_unlock_video");
    // This button has the same place and size as "Buy for money", so only one of the two can be
    // shown at a time. Each has its own group for that reason.
    ui->buyAdvertButton = Group(buyAdvert->gameObject());
    buyAdvert->onClick.AddListener([uiRef] {
        if (MainMenuUI* m = uiRef.get()) m->UnlockSelectedByAdvert();
    });

    dt::GameObject* notice = scene_ui::Place("No video notice", s, 20.0f, 130.0f, 330.0f, 60.0f);
    scene_ui::AddText(notice, "", 20.0f, scene_ui::kLight, true);
    Localize(notice, "service_no_video");
    ui->noVideo = Group(notice);
    // Hidden at first; the menu reaches it through the noVideo group.
    notice->SetActive(false);

    dt::Button* tuning = MenuButton("Garage button", s, 25.0f, 110.0f, 320.0f, 70.0f, "service_garage");
    ui->tuningButton = Group(tuning->gameObject());
    const dt::Ref<MenuService> garageRef(garage);
    tuning->onClick.AddListener([garageRef] {
        if (MenuService* g = garageRef.get()) OpenMenuGarage(*g);
    });

    dt::Button* drive = MenuButton("Drive button", s, 25.0f, 20.0f, 320.0f, 70.0f, "menu_drive");
    ui->startButton = Group(drive->gameObject());
    // Built now but left inactive, so "Drive" only has to show it.
    const dt::Ref<GUIGroup> levels(LevelPanel(canvas));
    drive->onClick.AddListener([levels] {
        if (GUIGroup* g = levels.get()) g->Show();
    });

    ui->privacyPolicy = PrivacyPanel(canvas, ui);
    BuildMenuServices();
}

}  // namespace drivetown
