#include "scenes/CityWeapons.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "content/city/CityBuilder.h"
#include "content/shapes/ModelMaterials.h"
#include "content/sounds/SynthesizedSounds.h"
#include "interaction/touch/InteractiveThumbElements.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "scenes/CityLayers.h"
#include "scenes/SceneUi.h"
#include "ui/GUIGroup.h"
#include "vehicle/onfoot/FPSInputController.h"
#include "vehicle/player/FPSCanvas.h"
#include "vehicle/weapons/Breakable.h"
#include "vehicle/weapons/WeaponHolder.h"
#include "vehicle/weapons/WeaponThumb.h"

namespace drivetown {

namespace {

// A pane breaks into this many fragments across and up.
constexpr int kFragmentColumns = 4;
constexpr int kFragmentRows = 2;
constexpr float kGlassThickness = 0.04f;
// The bat's reach from where it is held, a little below and ahead of the eyes.
constexpr float kBatRange = 1.6f;
// The lying bat this far out from the shop's glass, on the sidewalk.
constexpr float kBatFromGlass = 1.4f;

struct Looks {
    std::shared_ptr<dt::Mesh> box = dt::Mesh::Box(dt::Vec3(1.0f));
    std::shared_ptr<dt::Material> glass = ModelMaterials::Make(ModelLook::ShopWindow, "Shop glass");
    std::shared_ptr<dt::Material> wood = ModelMaterials::Make(ModelLook::Wood, "Bat");
};

// A box drawn by a scaled child, so the object itself keeps a unit scale
// (fragments move between parents keeping their world poses).
void DrawBox(dt::GameObject* object, const Looks& looks, const std::shared_ptr<dt::Material>& material,
             const dt::Vec3& size) {
    dt::GameObject* shape = dt::GameObject::Create("Shape", object->transform());
    shape->transform()->SetLocalScale(size);
    auto* renderer = shape->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(looks.box);
    renderer->SetSharedMaterial(material);
}

float YawOf(const dt::Vec3& normal) {
    return glm::degrees(std::atan2(normal.x, normal.z));
}

void BuildShopWindow(dt::Transform* parent, const CityBuilder::ShopFront& front, int index,
                     const Looks& looks, dt::AudioSource* audio) {
    const std::string name = kShopWindowPrefix + std::to_string(index);
    dt::GameObject* pane = dt::GameObject::Create(name, parent);
    pane->SetLayer(city_layers::kBreakables);
    pane->transform()->SetPosition(front.center);
    pane->transform()->SetEulerAngles(dt::Vec3(0.0f, YawOf(front.normal), 0.0f));
    const dt::Vec3 size(front.width, front.height, kGlassThickness);
    pane->AddComponent<dt::BoxCollider>()->SetSize(size);
    DrawBox(pane, looks, looks.glass, size);

    dt::GameObject* pieces = dt::GameObject::Create(name + " fragments", parent);
    pieces->SetLayer(city_layers::kBreakables);
    pieces->transform()->SetPosition(front.center);
    pieces->transform()->SetEulerAngles(dt::Vec3(0.0f, YawOf(front.normal), 0.0f));
    const dt::Vec3 piece(front.width / kFragmentColumns, front.height / kFragmentRows, kGlassThickness);
    for (int row = 0; row < kFragmentRows; ++row)
        for (int column = 0; column < kFragmentColumns; ++column) {
            dt::GameObject* fragment = dt::GameObject::Create(
                name + " fragment " + std::to_string(row * kFragmentColumns + column), pieces->transform());
            fragment->SetLayer(city_layers::kBreakables);
            fragment->transform()->SetLocalPosition(
                dt::Vec3((static_cast<float>(column) + 0.5f) * piece.x - front.width * 0.5f,
                         (static_cast<float>(row) + 0.5f) * piece.y - front.height * 0.5f, 0.0f));
            // Slightly turned, so the pieces tumble apart instead of sliding as a sheet.
            fragment->transform()->SetLocalEulerAngles(
                dt::Vec3(0.0f, 0.0f, static_cast<float>((row * kFragmentColumns + column) % 3 - 1) * 8.0f));
            const dt::Vec3 shard = piece * dt::Vec3(0.85f, 0.85f, 1.0f);
            fragment->AddComponent<dt::BoxCollider>()->SetSize(shard);
            DrawBox(fragment, looks, looks.glass, shard);
            fragment->AddComponent<BrokenFragment>();
        }

    auto* breakable = pane->AddComponent<Breakable>();
    breakable->fragmentsContainer = dt::Ref<dt::Transform>(pieces->transform());
    breakable->audio = dt::Ref<dt::AudioSource>(audio);
    breakable->clip = SynthesizedSounds::Impact();
}

// The bat the walker carries, under the view so a strike goes where the player looks.
WeaponMelee* BuildCarriedBat(dt::GameObject& player, const Looks& looks) {
    dt::Camera* camera = player.GetComponentInChildren<dt::Camera>(true);
    dt::Transform* view = camera ? camera->transform() : player.transform();
    dt::GameObject* bat = dt::GameObject::Create("Bat", view);
    bat->transform()->SetLocalPosition(dt::Vec3(0.3f, -0.35f, 0.45f));
    DrawBox(bat, looks, looks.wood, dt::Vec3(0.07f, 0.07f, 0.8f));
    auto* weapon = bat->AddComponent<WeaponMelee>();
    weapon->id = "bat";
    weapon->fireIcon.name = "bat";
    weapon->range = kBatRange;
    weapon->mask = city_layers::Mask(city_layers::kWorld) | city_layers::Mask(city_layers::kBreakables) |
                   city_layers::Mask(city_layers::kPedestrians) | city_layers::Mask(city_layers::kCar);
    // The missions' people: triggers a car passes through, but a blow finds.
    weapon->triggerMask = city_layers::Mask(city_layers::kPedestrians);
    weapon->hitSound = SynthesizedSounds::Impact();
    return weapon;
}

void BuildLyingBat(const CityLayout& city, const CityBuilder::ShopFront& front, const Looks& looks) {
    dt::Vec3 at = front.center + front.normal * kBatFromGlass;
    at.y = city.settings.kerbHeight;
    dt::GameObject* lying = dt::GameObject::Create("Lying bat");
    lying->transform()->SetPosition(at + dt::Vec3(0.0f, 0.04f, 0.0f));
    lying->transform()->SetEulerAngles(dt::Vec3(0.0f, YawOf(front.along), 0.0f));
    DrawBox(lying, looks, looks.wood, dt::Vec3(0.07f, 0.07f, 0.8f));
    auto* weapon = lying->AddComponent<WeaponMelee>();
    weapon->id = "bat";

    dt::GameObject* place = dt::GameObject::Create(kWeaponPlaceName);
    place->SetLayer(city_layers::kThumbs);
    // At chest height over the bat, where a walker looking ahead sees it.
    place->transform()->SetPosition(at + dt::Vec3(0.0f, 1.2f, 0.0f));
    auto* thumb = place->AddComponent<WeaponThumb>();
    thumb->weapon = dt::Ref<Weapon>(weapon);
    // Its element has a name of its own, for the scenarios' taps.
    thumb->thumbTemplate = {kWeaponThumbElementName, [](dt::Transform* parent) {
                                dt::GameObject* element = DefaultThumbTemplate().build(parent);
                                if (element) element->SetName(kWeaponThumbElementName);
                                return element;
                            }};
}

void BuildFirePanel(dt::GameObject& overlay) {
    auto* ui = overlay.AddComponent<WeaponUI>();
    dt::GameObject* panel = scene_ui::Place("Fire panel", overlay.transform(), -260.0f, 190.0f, 200.0f,
                                            110.0f, dt::Vec2(1.0f, 0.0f));
    auto* group = panel->AddComponent<GUIGroup>();
    ui->ui = dt::Ref<GUIGroup>(group);
    dt::Button* fire =
        scene_ui::AddButton(scene_ui::Fill(kFireButtonName, panel->transform()), "Strike", 30.0f);
    ui->fireImage = dt::Ref<dt::Image>(fire->gameObject()->GetComponent<dt::Image>());
    const dt::Ref<WeaponUI> ref(ui);
    fire->onClick.AddListener([ref] {
        if (WeaponUI* u = ref.get()) u->OnFirePressed();
    });
    panel->SetActive(false);
}

}  // namespace

void BuildCityWeapons(const CityLayout& city) {
    FPSInputController* walker = dt::GameObject::FindFirst<FPSInputController>(true);
    FPSCanvas* overlay = dt::GameObject::FindFirst<FPSCanvas>(true);
    if (!walker || !overlay) {
        dt::Log::Warning("City: no walking player or on-foot overlay; the melee weapon is left out");
        return;
    }
    const Looks looks;
    // Cars meet the wall a few centimetres behind the glass, and drive through its fragments.
    dt::Physics::IgnoreLayerCollision(city_layers::kBreakables, city_layers::kCar);
    dt::Physics::IgnoreLayerCollision(city_layers::kBreakables, city_layers::kTraffic);
    dt::GameObject* root = dt::GameObject::Create("Shop windows");
    dt::GameObject* speaker = dt::GameObject::Create("Glass audio", root->transform());
    auto* audio = speaker->AddComponent<dt::AudioSource>();
    audio->playOnCreation = false;
    audio->spatialBlend = 1.0f;
    audio->minDistance = 2.0f;
    audio->maxDistance = 40.0f;
    audio->linearRolloff = true;

    // Numbered from the spawn outwards: "Shop window 0" is the one nearest the start.
    std::vector<CityBuilder::ShopFront> fronts = CityBuilder::ShopFronts(city);
    std::stable_sort(fronts.begin(), fronts.end(), [&city](const auto& a, const auto& b) {
        return glm::length(a.center - city.spawn.position) < glm::length(b.center - city.spawn.position);
    });
    for (std::size_t i = 0; i < fronts.size(); ++i)
        BuildShopWindow(root->transform(), fronts[i], static_cast<int>(i), looks, audio);

    BuildCarriedBat(*walker->gameObject(), looks);
    walker->gameObject()->AddComponent<WeaponHolder>();
    BuildFirePanel(*overlay->gameObject());
    // The bat lies at the shop nearest the spawn, a short walk from the start.
    if (!fronts.empty()) BuildLyingBat(city, fronts.front(), looks);
}

}  // namespace drivetown
