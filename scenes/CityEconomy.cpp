// The economy of the city scene: money, the daily bonus, pickups and gas
// stations, each placed on its lot of the city layout (CityLayout::FindLot).
// Sections, in the order they are built (the order in which they are enabled):
//   1. the text manager (when the scene has none yet), so the labels below
//      find it when they are enabled
//   2. the player's money, with a readout on each overlay
//   3. the daily bonus panel, opened from a button on each overlay
//   4. the money pickups (a spawner over the money_pickup_N lots) and the
//      police blinker (a static pickup on its lot)
//   5. the gas stations on their lots, and the refuelling panel
#include "scenes/CityEconomy.h"

#include <memory>
#include <string>

#include "content/sounds/SynthesizedSounds.h"
#include "economy/MoneyTimedBonus.h"
#include "economy/PlayerMoney.h"
#include "economy/TimedBonus.h"
#include "economy/WorldPickup.h"
#include "economy/gas/GasStation.h"
#include "interaction/hud/CarCanvas.h"
#include "localization/LocalizableEntity.h"
#include "localization/LocalizationManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/CityLayers.h"
#include "scenes/DemoScene.h"
#include "scenes/MoneyReadout.h"
#include "scenes/SceneUi.h"
#include "ui/BackButton.h"
#include "ui/GUIGroup.h"
#include "vehicle/player/FPSCanvas.h"

namespace drivetown {

namespace {

using scene_ui::AddButton;
using scene_ui::AddText;
using scene_ui::Fill;
using scene_ui::Place;

constexpr int kPanelOrder = 4;  // the bonus panel over every overlay and the settings
constexpr int kDialogOrder = 1;

// The daily bonus series: what each day pays.
constexpr int kBonusDays[] = {100, 200, 300, 400, 500, 750, 1000};

// Pickups lie a little above the road, so the street's own surface is not inside them.
constexpr float kPickupLift = 0.2f;

void Localize(dt::Text* text, const char* id) {
    text->gameObject()->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
}

dt::Button* LocalizedButton(dt::GameObject* object, const char* id, float size) {
    dt::Button* button = AddButton(object, " ", size);
    Localize(object->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(), id);
    return button;
}

std::shared_ptr<dt::Material> Paint(const char* name, const dt::Vec4& color) {
    auto material = std::make_shared<dt::Material>("Standard", name);
    material->SetColor(color);
    return material;
}

// The shapes and paints of one build of the city's economy, kept alive by the
// pickup template that may build more copies later.
struct Looks {
    std::shared_ptr<dt::Mesh> box = dt::Mesh::Box(dt::Vec3(1.0f));
    std::shared_ptr<dt::Material> banknote = Paint("Banknote", dt::Vec4(0.35f, 0.75f, 0.35f, 1.0f));
    std::shared_ptr<dt::Material> blinkerRed = Paint("Blinker red", dt::Vec4(0.9f, 0.1f, 0.1f, 1.0f));
    std::shared_ptr<dt::Material> blinkerBlue = Paint("Blinker blue", dt::Vec4(0.1f, 0.2f, 0.95f, 1.0f));
    std::shared_ptr<dt::Material> bay = Paint("Station bay", dt::Vec4(0.32f, 0.30f, 0.22f, 1.0f));
    std::shared_ptr<dt::Material> pump = Paint("Pump", dt::Vec4(0.85f, 0.2f, 0.15f, 1.0f));
    std::shared_ptr<dt::Material> roof = Paint("Canopy", dt::Vec4(0.92f, 0.92f, 0.9f, 1.0f));
    std::shared_ptr<dt::Material> pillar = Paint("Pillar", dt::Vec4(0.5f, 0.5f, 0.52f, 1.0f));
};

// A box of `size` at `local` under `parent`, drawn in `material`; solid when asked.
dt::GameObject* Piece(const std::string& name, dt::Transform* parent, const dt::Vec3& local,
                      const dt::Vec3& size, const Looks& looks, const std::shared_ptr<dt::Material>& material,
                      bool solid, bool isStatic = true) {
    dt::GameObject* object = dt::GameObject::Create(name, parent);
    object->transform()->SetLocalPosition(local);
    object->transform()->SetLocalScale(size);
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(looks.box);
    renderer->SetSharedMaterial(material);
    renderer->SetStatic(isStatic);
    if (solid) object->AddComponent<dt::BoxCollider>();
    return object;
}

dt::GameObject* AtLot(const std::string& name, const CityLot& lot, dt::Transform* parent = nullptr) {
    dt::GameObject* object = dt::GameObject::Create(name, parent);
    object->transform()->SetPosition(lot.center);
    object->transform()->SetEulerAngles(dt::Vec3(0.0f, lot.yawDegrees, 0.0f));
    return object;
}

// ---- 1. texts

void EnsureTextManager() {
    if (dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>(true)) return;
    dt::GameObject::Create("Localization")->AddComponent<Lexicor::TextLocalizationManager>();
}

// ---- 2. money

PlayerMoney* BuildMoney() {
    dt::GameObject* object = dt::GameObject::Create("Player money");
    object->SetActive(false);  // the readouts listen before the first announcement
    auto* sound = object->AddComponent<dt::AudioSource>();
    sound->playOnCreation = false;
    sound->SetClip(SynthesizedSounds::Coin());
    return object->AddComponent<PlayerMoney>();
}

// The amount with the change beside it, at `x, y` from the overlay's top left.
void AddReadout(dt::Transform* overlay, PlayerMoney& money, float x, float y) {
    dt::GameObject* row = Place("Money", overlay, x, y, 320.0f, 44.0f, dt::Vec2(0.0f, 1.0f));
    row->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    Place("Coin", row->transform(), 8.0f, 8.0f, 28.0f, 28.0f)->AddComponent<dt::Image>()->color =
        dt::Vec4(0.95f, 0.78f, 0.2f, 1.0f);
    auto* readout = row->AddComponent<MoneyReadout>();
    readout->amountText = AddText(Place("Amount", row->transform(), 44.0f, 0.0f, 170.0f, 44.0f), "0", 28.0f);
    dt::GameObject* change = Place("Change", row->transform(), 216.0f, 0.0f, 100.0f, 44.0f);
    readout->changeText = AddText(change, "", 24.0f, dt::Vec4(0.5f, 0.95f, 0.45f, 1.0f));
    change->SetActive(false);
    const dt::Ref<MoneyReadout> ref(readout);
    money.onMoneyUpdate.AddListener([ref](const std::string& amount) {
        if (MoneyReadout* r = ref.get()) r->OnMoneyUpdate(amount);
    });
    money.onMoneyChanged.AddListener([ref](int change) {
        if (MoneyReadout* r = ref.get()) r->OnMoneyChanged(change);
    });
}

// ---- 3. the daily bonus

GUIGroup* BuildBonusPanel() {
    dt::Canvas* canvas = scene_ui::CreateCanvas("Daily bonus canvas", kPanelOrder);
    dt::GameObject* panel = Place("Daily bonus", canvas->transform(), 190.0f, 150.0f, 900.0f, 420.0f);
    panel->SetActive(false);  // opened from the overlays' button
    panel->AddComponent<dt::Image>()->color = dt::Vec4(0.08f, 0.09f, 0.12f, 0.92f);
    auto* group = panel->AddComponent<GUIGroup>();
    auto* controller = panel->AddComponent<TimedBonusController>();
    controller->mainUI = group;
    dt::Transform* root = panel->transform();
    Localize(AddText(Place("Title", root, 20.0f, 360.0f, 860.0f, 50.0f), "", 34.0f, scene_ui::kLight, true),
             "economy_bonus_title");
    controller->timeText = AddText(Place("Time left", root, 20.0f, 40.0f, 400.0f, 44.0f), "", 28.0f);
    controller->takeBonusText = AddText(Place("Bonus ready", root, 20.0f, 40.0f, 600.0f, 44.0f), "", 28.0f,
                                        dt::Vec4(0.5f, 0.95f, 0.45f, 1.0f));
    Localize(controller->takeBonusText.get(), "economy_bonus_ready");

    float x = 20.0f;
    int day = 1;
    for (int amount : kBonusDays) {
        dt::GameObject* tile = Place("Day " + std::to_string(day), root, x, 110.0f, 116.0f, 230.0f);
        tile->AddComponent<dt::Image>()->color = dt::Vec4(1.0f, 1.0f, 1.0f, 0.08f);
        auto* stage = tile->AddComponent<MoneyTimedBonus>();
        stage->money = amount;
        stage->dayTextFormatID = "economy_bonus_day_format";
        stage->moneyTextFormatID = "economy_bonus_money_format";
        stage->dayText = AddText(Place("Day", tile->transform(), 0.0f, 170.0f, 116.0f, 50.0f), "", 24.0f,
                                 scene_ui::kLight, true);
        stage->moneyText = AddText(Place("Amount", tile->transform(), 0.0f, 100.0f, 116.0f, 50.0f), "", 26.0f,
                                   scene_ui::kLight, true);
        dt::GameObject* take = Place("Take bonus", tile->transform(), 8.0f, 16.0f, 100.0f, 56.0f);
        const dt::Ref<MoneyTimedBonus> ref(stage);
        LocalizedButton(take, "economy_bonus_take", 22.0f)->onClick.AddListener([ref] {
            if (MoneyTimedBonus* s = ref.get()) s->Earn();
        });
        stage->earn = take;
        dt::GameObject* taken = Place("Taken", tile->transform(), 8.0f, 16.0f, 100.0f, 56.0f);
        Localize(AddText(taken, "", 22.0f, dt::Vec4(0.6f, 0.6f, 0.6f, 1.0f), true), "economy_bonus_taken");
        stage->earned = taken;
        take->SetActive(false);
        taken->SetActive(false);
        x += 124.0f;
        ++day;
    }
    const dt::Ref<GUIGroup> ref(group);
    dt::Button* close = LocalizedButton(Place("Close bonus", root, 740.0f, 24.0f, 140.0f, 60.0f),
                                        "economy_bonus_close", 24.0f);
    close->onClick.AddListener([ref] {
        if (GUIGroup* g = ref.get()) g->Hide();
    });
    // The back key closes the panel while it shows, before it would pause the game.
    close->gameObject()->AddComponent<BackButton>();
    return group;
}

void AddBonusButton(dt::Transform* overlay, GUIGroup* panel, float x, float y) {
    const dt::Ref<GUIGroup> ref(panel);
    LocalizedButton(Place("Bonus button", overlay, x, y, 140.0f, 52.0f, dt::Vec2(0.0f, 1.0f)),
                    "economy_bonus_button", 22.0f)
        ->onClick.AddListener([ref] {
            if (GUIGroup* g = ref.get()) g->Show();
        });
}

// ---- 4. pickups

// A pickup's trigger volume on the pickups' layer, with its spinning shape.
template <class Item>
Item* PickupObject(dt::GameObject* object, std::uint32_t mask, const Looks& looks,
                   const std::shared_ptr<dt::Material>& look, const dt::Vec3& shape) {
    object->SetLayer(city_layers::kPickups);
    auto* volume = object->AddComponent<dt::BoxCollider>();
    volume->SetSize(dt::Vec3(3.0f, 2.0f, 3.0f));
    volume->SetCenter(dt::Vec3(0.0f, 1.0f + kPickupLift, 0.0f));
    Item* item = object->AddComponent<Item>();
    item->mask = mask;
    dt::GameObject* spin = dt::GameObject::Create("Shape", object->transform());
    spin->transform()->SetLocalPosition(dt::Vec3(0.0f, 1.1f, 0.0f));
    spin->AddComponent<Spinner>()->degreesPerSecond = 90.0f;
    Piece("Body", spin->transform(), dt::Vec3(0.0f), shape, looks, look, false, false);
    return item;
}

void BuildMoneyPickups(const CityLayout& city, const std::shared_ptr<const Looks>& looks) {
    const std::vector<const CityLot*> lots = city.LotsStartingWith(CityLayout::kMoneyPickupPrefix);
    dt::GameObject* root = dt::GameObject::Create("Money pickups");
    root->SetActive(false);  // points and templates first, then the first pass
    auto* spawner = root->AddComponent<WorldPickup>();
    spawner->count = static_cast<int>(lots.size());  // every point holds one
    spawner->updateTimeMinutes = 5.0f;
    auto* points = dt::GameObject::Create("Points", root->transform())->AddComponent<Points>();
    for (const CityLot* lot : lots)
        points->points.emplace_back(AtLot(lot->name, *lot, points->transform())->transform());
    const std::uint32_t takers =
        city_layers::Mask(city_layers::kCar) | city_layers::Mask(city_layers::kPlayer);
    spawner->itemTemplates.push_back(dt::Template{
        "Banknote", [looks, takers](dt::Transform* parent) {
            dt::GameObject* object = dt::GameObject::Create("Banknote", parent);
            object->SetActive(false);
            PickupObject<MoneyPickup>(object, takers, *looks, looks->banknote, dt::Vec3(1.2f, 0.6f, 0.08f))
                ->money = kCityMoneyPickupAmount;
            object->SetActive(true);
            return object;
        }});
    root->SetActive(true);
}

void BuildPoliceBlinker(const CityLayout& city, const Looks& looks) {
    const CityLot* lot = city.FindLot(CityLayout::kPoliceBlinkerLot);
    if (!lot) {
        dt::Log::Warning("City: no lot for the police blinker");
        return;
    }
    dt::GameObject* object = AtLot("Police blinker", *lot);
    object->SetActive(false);
    auto* item = PickupObject<PoliceBlinkerPickup>(object, city_layers::Mask(city_layers::kCar), looks,
                                                   looks.blinkerRed, dt::Vec3(0.5f, 0.3f, 0.4f));
    item->isStatic = true;
    item->id = std::string(CityLayout::kPoliceBlinkerLot);
    // The blue half of the light bar beside the red one.
    Piece("Blue", object->transform()->Find("Shape"), dt::Vec3(0.5f, 0.0f, 0.0f), dt::Vec3(0.5f, 0.3f, 0.4f),
          looks, looks.blinkerBlue, false, false);
    object->SetActive(true);
}

// ---- 5. gas stations

GasStationPaymentDialog* BuildRefuellingPanel() {
    dt::Canvas* canvas = scene_ui::CreateCanvas("Gas station canvas", kDialogOrder);
    dt::GameObject* panel =
        Place("Refuelling", canvas->transform(), -160.0f, -230.0f, 320.0f, 64.0f, dt::Vec2(0.5f, 1.0f));
    panel->AddComponent<dt::Image>()->color = dt::Vec4(0.1f, 0.35f, 0.2f, 0.85f);
    panel->AddComponent<GUIGroup>();
    auto* dialog = panel->AddComponent<GasStationPaymentDialog>();
    Localize(AddText(Place("Label", panel->transform(), 12.0f, 0.0f, 180.0f, 64.0f), "", 26.0f),
             "economy_refuelling");
    dialog->priceText = AddText(Place("Price", panel->transform(), 190.0f, 0.0f, 120.0f, 64.0f), "", 24.0f);
    Localize(dialog->priceText.get(), "economy_refuel_free");
    panel->SetActive(false);
    return dialog;
}

// A station on its lot: the lane bay where the car stops (the pump area), two
// pumps on the sidewalk at the lot's right edge and a canopy over both.
void BuildGasStation(const CityLot& lot, const std::string& name, GasStationPaymentDialog* dialog,
                     const Looks& looks) {
    dt::GameObject* root = AtLot(name, lot);
    auto* station = root->AddComponent<GasStation>();
    dt::Transform* t = root->transform();
    const float halfWidth = lot.size.x * 0.5f;
    const float kerb = 0.15f;

    Piece("Bay", t, dt::Vec3(0.0f, 0.01f, 0.0f), dt::Vec3(lot.size.x - 0.4f, 0.02f, lot.size.z), looks,
          looks.bay, false);
    for (float z : {-3.0f, 3.0f})
        Piece("Pump", t, dt::Vec3(halfWidth + 0.8f, kerb + 0.8f, z), dt::Vec3(0.6f, 1.6f, 0.9f), looks,
              looks.pump, true);
    for (float z : {-6.0f, 6.0f})
        Piece("Pillar", t, dt::Vec3(halfWidth + 2.0f, kerb + 2.5f, z), dt::Vec3(0.35f, 5.0f, 0.35f), looks,
              looks.pillar, true);
    Piece("Canopy", t, dt::Vec3(1.0f, 5.2f, 0.0f), dt::Vec3(lot.size.x + 4.0f, 0.4f, lot.size.z), looks,
          looks.roof, false);

    dt::GameObject* area = dt::GameObject::Create("Pump area", t);
    area->SetLayer(city_layers::kPickups);
    area->SetActive(false);
    auto* volume = area->AddComponent<dt::BoxCollider>();
    volume->SetSize(dt::Vec3(lot.size.x, 2.5f, lot.size.z));
    volume->SetCenter(dt::Vec3(0.0f, 1.25f + kPickupLift, 0.0f));
    auto* pump = area->AddComponent<PumpTrigger>();
    const dt::Ref<GasStation> stationRef(station);
    pump->onCarInPlace.AddListener([stationRef](bool inPlace) {
        if (GasStation* s = stationRef.get()) s->OnCarInPlace(inPlace);
    });
    area->SetActive(true);
    const dt::Ref<GasStationPaymentDialog> dialogRef(dialog);
    station->onRefuellingStateChanged.AddListener([dialogRef](bool refuelling) {
        if (GasStationPaymentDialog* d = dialogRef.get()) d->SetVisible(refuelling);
    });
}

void BuildGasStations(const CityLayout& city, const Looks& looks) {
    GasStationPaymentDialog* dialog = BuildRefuellingPanel();
    int number = 1;
    for (std::string_view name : CityLayout::kGasStationLots) {
        if (const CityLot* lot = city.FindLot(name))
            BuildGasStation(*lot, "Gas station " + std::to_string(number), dialog, looks);
        else
            dt::Log::Warning("City: no lot " + dt::Log::Quote(name) + " for a gas station");
        ++number;
    }
}

}  // namespace

void BuildCityEconomy(const CityLayout& city) {
    EnsureTextManager();

    PlayerMoney* money = BuildMoney();
    GUIGroup* bonus = BuildBonusPanel();
    // The money top left, under the in-car overlay's buttons (alone there on
    // foot); the bonus button right of the minimap, which stands under the money.
    if (CarCanvas* inCar = dt::GameObject::FindFirst<CarCanvas>(true)) {
        AddReadout(inCar->transform(), *money, 20.0f, -144.0f);
        AddBonusButton(inCar->transform(), bonus, 232.0f, -206.0f);
    }
    if (FPSCanvas* onFoot = dt::GameObject::FindFirst<FPSCanvas>(true)) {
        AddReadout(onFoot->transform(), *money, 20.0f, -80.0f);
        AddBonusButton(onFoot->transform(), bonus, 232.0f, -142.0f);
    }
    money->gameObject()->SetActive(true);

    const auto looks = std::make_shared<const Looks>();
    BuildMoneyPickups(city, looks);
    BuildPoliceBlinker(city, *looks);
    BuildGasStations(city, *looks);
}

}  // namespace drivetown
