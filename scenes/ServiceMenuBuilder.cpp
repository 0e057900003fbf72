/*
 * Assembles the car service menu and connects its controls to a ServiceMenu. CreateMenuRoot gives
 * a hidden panel that can serve as Build's `menuRoot`; Build fills it with category buttons,
 * option panels and the action buttons, stores the categories in the menu and returns them, so
 * that SetPoses can place a camera for each around a car. Clicks, drags and slider moves reach
 * their targets through listeners that hold a dt::Ref and test it on every call, so an event whose
 * target is gone does nothing.
 */
#include "scenes/ServiceMenuBuilder.h"

#include <string>

#include "localization/LocalizableEntity.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerArea.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "scenes/MoneyReadout.h"
#include "scenes/SceneUi.h"
#include "ui/BackButton.h"
#include "ui/GUIGroup.h"

namespace drivetown::service_menu {

namespace {

using scene_ui::Fill;
using scene_ui::Place;

// Eight slots of 90 make a row 720 wide. Starting at x 260 it ends at 980, short of the apply
// button at 1040.
constexpr int kSlots = 8;
constexpr float kSlotWidth = 90.0f;
const dt::Vec4 kMarker{0.95f, 0.8f, 0.2f, 1.0f};

// The callers put an empty Text on the object first; its words come from the id.
void Localize(dt::GameObject* object, const char* id) {
    object->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
}

// A button with a localized label.
dt::Button* LabelledButton(dt::Transform* parent, const std::string& name, float x, float y, float w, float h,
                           const char* labelId) {
    dt::GameObject* object = Place(name, parent, x, y, w, h);
    // The empty label keeps AddButton from making its own "Label" child, which would lie under the
    // localized one added next.
    dt::Button* button = scene_ui::AddButton(object, "", 22.0f);
    dt::GameObject* label = Fill("Label", object->transform());
    scene_ui::AddText(label, "", 22.0f, scene_ui::kLight, true);
    Localize(label, labelId);
    return button;
}

// A null `labelId` leaves the text empty and not localized, as for a price that is filled in
// later.
PriceConfig Marker(dt::Transform* slot, const char* name, float y, const char* labelId) {
    dt::GameObject* object = Place(name, slot, 0.0f, y, kSlotWidth - 6.0f, 26.0f);
    dt::Text* text = scene_ui::AddText(object, "", 18.0f, kMarker, true);
    if (labelId) Localize(object, labelId);
    return PriceConfig{object, text};
}

// One category: its button in the left column, its panel of option slots.
CarServiceCategory* Category(dt::GameObject* service, dt::Transform* menuRoot, const std::string& name,
                             const char* labelId, int row, bool withSlots = true) {
    // The category sits under the service object, while its panel and button sit under the menu
    // root. The two trees are joined only by the pointers set below.
    dt::GameObject* object = dt::GameObject::Create(name + " category", service->transform());
    auto* category = object->AddComponent<CarServiceCategory>();
    dt::GameObject* panelHolder =
        Place(name + " options", menuRoot, 260.0f, 20.0f, kSlots * kSlotWidth, 120.0f);
    auto* ui = panelHolder->AddComponent<CarServiceCategoryUI>();
    dt::GameObject* panel = Fill("Panel", panelHolder->transform());
    ui->ui = panel->AddComponent<GUIGroup>();
    ui->ui->fade = false;
    ui->main = panel->transform();
    // Without slots the panel stays empty, and the caller puts sliders or a field in it.
    for (int i = 0; withSlots && i < kSlots; ++i) {
        dt::GameObject* o = Place(name + " option " + std::to_string(i + 1), panel->transform(),
                                  static_cast<float>(i) * kSlotWidth, 0.0f, kSlotWidth - 6.0f, 116.0f);
        auto* slot = o->AddComponent<ServiceButton>();
        o->AddComponent<dt::Image>()->color = scene_ui::kPanel;
        slot->button = o->AddComponent<dt::Button>();
        // The slot is 84 wide and the icon 50, so an x of 17 centres it.
        dt::GameObject* icon = Place("Icon", o->transform(), 17.0f, 56.0f, kSlotWidth - 40.0f, 50.0f);
        slot->image = icon->AddComponent<dt::Image>();
        slot->label = scene_ui::AddText(Place("Name", o->transform(), 0.0f, 30.0f, kSlotWidth - 6.0f, 24.0f),
                                        "", 16.0f, scene_ui::kLight, true);
        // The three markers take the same place in the slot, so two shown at once would print over
        // each other. The advert starts hidden.
        slot->money = Marker(o->transform(), "Price", 8.0f, nullptr);
        slot->free = Marker(o->transform(), "Free", 8.0f, "service_free");
        slot->ad = Marker(o->transform(), "Advert", 8.0f, "service_advert");
        slot->ad.SetShown(false);
    }
    // Only the inner panel is switched off. The holder, which carries the CarServiceCategoryUI,
    // keeps its own active state.
    panel->SetActive(false);
    // The button hangs on the menu root, not on the panel, so it stays visible while the
    // category's panel is hidden. Rows are 62 apart: row 0 lies at y 620 and row 10 at 0, the last
    // that fits above the bottom edge.
    ui->button = LabelledButton(menuRoot, name + " button", 20.0f, 620.0f - 62.0f * static_cast<float>(row),
                                220.0f, 54.0f, labelId);
    const dt::Ref<CarServiceCategory> ref(category);
    ui->button->onClick.AddListener([ref] {
        if (CarServiceCategory* c = ref.get()) c->Select();
    });
    category->ui = ui;
    return category;
}

// A labelled slider in a category's panel, reporting to the menu's `set`.
dt::Slider* PanelSlider(CarServiceCategory* category, ServiceMenu* menu, const std::string& name, float y,
                        const char* labelId, void (TuningBehaviour::*set)(float)) {
    // The category must come from Category, which sets the `ui` and `main` read here.
    dt::Transform* panel = category->ui->main.get();
    dt::GameObject* label = Place(name + " label", panel, 0.0f, y, 200.0f, 40.0f);
    scene_ui::AddText(label, "", 22.0f, scene_ui::kLight);
    if (labelId) Localize(label, labelId);
    dt::Slider* slider = scene_ui::AddSlider(Place(name, panel, 210.0f, y + 8.0f, 480.0f, 24.0f));
    const dt::Ref<ServiceMenu> ref(menu);
    // `set` is a member of TuningBehaviour called on a ServiceMenu, so it relies on ServiceMenu
    // deriving from that class.
    slider->onValueChanged.AddListener([ref, set](float value) {
        if (ServiceMenu* m = ref.get()) (m->*set)(value);
    });
    return slider;
}

// The method is a template argument, so the listener has to capture only the reference. Inside
// this template `Fill` names that method and hides the rect helper of the same name.
template <void (ServiceMenu::*Fill)()>
void Refills(CarServiceCategory* category, ServiceMenu* menu) {
    const dt::Ref<ServiceMenu> ref(menu);
    category->ui->onUpdateCategory.AddListener([ref] {
        if (ServiceMenu* m = ref.get()) (m->*Fill)();
    });
}

// A camera pose `back` metres behind and `up` above the car, looking at it.
CameraPose PoseAround(const dt::Vec3& car, const dt::Vec3& from) {
    return CameraPose{from, dt::LookRotation(car + dt::Vec3(0.0f, 0.6f, 0.0f) - from)};
}

}  // namespace

dt::GameObject* CreateMenuRoot(const char* name, int sortingOrder) {
    dt::Canvas* canvas = scene_ui::CreateCanvas(name, sortingOrder);
    dt::GameObject* root = Fill("Service menu", canvas->transform());
    // The panel is hidden and not the canvas, so activating the returned object is enough to show
    // the menu.
    root->SetActive(false);
    return root;
}

Categories Build(dt::GameObject* serviceObject, ServiceMenu* menu, dt::Transform* menuRoot, bool withRepair,
                 PlayerMoney* money) {
    const dt::Ref<ServiceMenu> ref(menu);
    // Behind everything: drags turn the orbit camera, and touches go no further.
    dt::GameObject* drag = Fill("Service drag area", menuRoot);
    // The image has zero alpha and draws nothing, but gives the pointer something to hit. The area
    // is made before the other controls, so that these lie on top of it.
    drag->AddComponent<dt::Image>()->color = dt::Vec4(0.0f);
    drag->AddComponent<dt::PointerArea>()->onDrag.AddListener([ref](const dt::PointerEventData& e) {
        if (ServiceMenu* m = ref.get()) m->OnDrag(e);
    });

    // The number passed to each Category call is its row in the left column, so a new category
    // needs a free one.
    Categories c;
    c.paint = Category(serviceObject, menuRoot, "Paint", "service_paint", 0, true);
    c.paint->isDefault = true;
    c.wheels = Category(serviceObject, menuRoot, "Wheels", "service_wheels", 1, true);
    c.wheels->useRotation = true;
    c.wheelColor = Category(serviceObject, menuRoot, "Wheel colour", "service_wheel_color", 2, true);
    c.engine = Category(serviceObject, menuRoot, "Engine", "service_engine", 3, true);
    c.suspension = Category(serviceObject, menuRoot, "Suspension", "service_suspension", 4, true);
    c.brakes = Category(serviceObject, menuRoot, "Brakes", "service_brakes", 5, true);
    c.doors = Category(serviceObject, menuRoot, "Doors", "service_doors", 6);
    c.clearance = Category(serviceObject, menuRoot, "Clearance", "service_clearance", 7, false);
    c.clearance->useRotation = true;
    // Each slider row is 40 high, so the two cover 64 to 104 and 12 to 52 inside the panel's
    // height of 120.
    PanelSlider(c.clearance, menu, "Front clearance", 64.0f, "service_front",
                &TuningBehaviour::SetFrontClearance);
    PanelSlider(c.clearance, menu, "Rear clearance", 12.0f, "service_rear",
                &TuningBehaviour::SetRearClearance);
    c.tint = Category(serviceObject, menuRoot, "Tint", "service_tint", 8, false);
    // The null id leaves the label object in place but empty, so the slider keeps the same x as
    // those with a label.
    PanelSlider(c.tint, menu, "Tint slider", 40.0f, nullptr, &TuningBehaviour::SetGlassTint);
    c.plate = Category(serviceObject, menuRoot, "Plate", "service_plate", 9, false);
    {
        dt::GameObject* field = Place("Plate field", c.plate->ui->main.get(), 0.0f, 30.0f, 360.0f, 56.0f);
        field->AddComponent<dt::Image>()->color = scene_ui::kLight;
        auto* input = field->AddComponent<dt::InputField>();
        input->SetTextComponent(
            scene_ui::AddText(Fill("Text", field->transform()), "", 28.0f, scene_ui::kInk, true));
        // The limit comes from TuningState, so the field follows if the length of a number changes
        // there.
        input->SetCharacterLimit(static_cast<int>(TuningState::NUMBER_MAX_LENGTH));
        // The number is passed on when editing ends, not at each key, so the menu is not handed
        // half-typed plates.
        input->onEndEdit.AddListener([ref](std::string number) {
            if (ServiceMenu* m = ref.get()) m->SetCarNumber(number);
        });
    }
    if (withRepair) {
        c.repair = Category(serviceObject, menuRoot, "Repair", "service_repair", 10, false);
        // In the repair category its button pays the repair.
        c.repair->ui->button->onClick.AddListener([ref] {
            if (ServiceMenu* m = ref.get()) m->OnCarRepairPressed();
        });
    }
    // Only the categories with option slots get a refill. Each method must be paired with its own
    // category, since the compiler would accept any of them here.
    Refills<&ServiceMenu::UpdateColorsUI>(c.paint, menu);
    Refills<&ServiceMenu::UpdateWheelsUI>(c.wheels, menu);
    Refills<&ServiceMenu::UpdateWheelsColorUI>(c.wheelColor, menu);
    Refills<&ServiceMenu::UpdateEngineUI>(c.engine, menu);
    Refills<&ServiceMenu::UpdateSuspensionUI>(c.suspension, menu);
    Refills<&ServiceMenu::UpdateBrakesUI>(c.brakes, menu);
    Refills<&ServiceMenu::UpdateDoorsUI>(c.doors, menu);
    menu->chassisColor = c.paint;
    menu->wheels = c.wheels;
    menu->wheelsColor = c.wheelColor;
    menu->engine = c.engine;
    menu->suspension = c.suspension;
    menu->brakes = c.brakes;
    menu->doors = c.doors;
    menu->clearance = c.clearance;
    menu->glassTint = c.tint;
    menu->number = c.plate;
    // This is null when `withRepair` is false, so code that uses it has to allow for that.
    menu->repair = c.repair;

    // Apply (with the price), back to the default category, and out.
    dt::Button* apply =
        LabelledButton(menuRoot, "Service apply", 1040.0f, 20.0f, 220.0f, 70.0f, "service_apply");
    auto* applyButton = apply->gameObject()->AddComponent<ServiceApplyButton>();
    // Price and advert share one place, just above the button, which is 70 high. The advert is
    // therefore hidden at the start.
    dt::GameObject* price = Place("Price", apply->transform(), 0.0f, 72.0f, 220.0f, 30.0f);
    applyButton->price = price;
    applyButton->text = scene_ui::AddText(price, "", 22.0f, kMarker, true);
    dt::GameObject* ad = Place("Advert", apply->transform(), 0.0f, 72.0f, 220.0f, 30.0f);
    scene_ui::AddText(ad, "", 22.0f, kMarker, true);
    Localize(ad, "service_advert");
    ad->SetActive(false);
    applyButton->ad = ad;
    apply->onClick.AddListener([ref] {
        if (ServiceMenu* m = ref.get()) m->OnApplyPressed();
    });
    LabelledButton(menuRoot, "Service back", 1040.0f, 140.0f, 220.0f, 54.0f, "service_back")
        ->onClick.AddListener([ref] {
            if (ServiceMenu* m = ref.get()) m->OnExitCategoryPressed();
        });
    c.exit = LabelledButton(menuRoot, "Service exit", 1040.0f, 640.0f, 220.0f, 60.0f, "service_exit");
    c.exit->onClick.AddListener([ref] {
        if (ServiceMenu* m = ref.get()) m->OnExitPressed();
    });
    // The back key leaves the service while its menu shows, before it would pause the game.
    c.exit->gameObject()->AddComponent<BackButton>();
    if (money) {
        dt::GameObject* row = Place("Service money", menuRoot, 490.0f, 650.0f, 300.0f, 50.0f);
        row->AddComponent<dt::Image>()->color = scene_ui::kPanel;
        auto* readout = row->AddComponent<MoneyReadout>();
        // Only the amount is set up: changeText stays unset and onMoneyChanged is not bound, so
        // this readout receives no changes to show.
        readout->amountText = scene_ui::AddText(Fill("Amount", row->transform()), "", 28.0f, kMarker, true);
        // The listener below brings only later updates, so the present amount is written once
        // here.
        readout->amountText->SetText(std::to_string(money->Money()));
        const dt::Ref<MoneyReadout> shown(readout);
        money->onMoneyUpdate.AddListener([shown](const std::string& amount) {
            if (MoneyReadout* r = shown.get()) r->OnMoneyUpdate(amount);
        });
    }
    return c;
}

// Places the cameras relative to the car through `forward` and `right`, which are expected to be
// unit vectors, since the offsets are in metres. It can be called again when the car stands
// elsewhere, as it just overwrites cameraPos.
void SetPoses(const Categories& c, const dt::Vec3& car, const dt::Vec3& forward, const dt::Vec3& right) {
    const dt::Vec3 up(0.0f, 1.0f, 0.0f);
    // The offsets are forward, right and up. For a car at the origin with forward (0, 0, 1) and
    // right (1, 0, 0), pose(4.5, -3.5, 2) puts the camera at (-3.5, 2, 4.5), ahead of the car and
    // to its left.
    const auto pose = [&](float f, float r, float u) {
        return PoseAround(car, car + forward * f + right * r + up * u);
    };
    for (CarServiceCategory* category : {c.paint, c.wheelColor, c.repair, c.tint, c.doors, c.plate})
        if (category) category->cameraPos = pose(4.5f, -3.5f, 2.0f);
    // Wheels and clearance are seen from lower and closer, about 3.8 metres away on the ground
    // instead of 5.7.
    for (CarServiceCategory* category : {c.wheels, c.clearance})
        if (category) category->cameraPos = pose(1.5f, -3.5f, 0.8f);
    // These are seen from straight ahead, with no offset to the side.
    for (CarServiceCategory* category : {c.engine, c.suspension, c.brakes})
        if (category) category->cameraPos = pose(5.0f, 0.0f, 1.6f);
}

}  // namespace drivetown::service_menu
