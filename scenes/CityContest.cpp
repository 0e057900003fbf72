// The online money-pickup contest in the city: the mission, its items, its screen.
#include "scenes/CityContest.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/scenes/LevelSelection.h"
#include "core/scenes/SceneTransaction.h"
#include "localization/LocalizableEntity.h"
#include "online/contest/MoneyPickupOnline.h"
#include "online/contest/MoneyPickupOnlineUI.h"
#include "platform/engine/GameObject.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/BuildList.h"
#include "scenes/CityLayers.h"
#include "scenes/SceneUi.h"
#include "ui/GUIGroup.h"

namespace drivetown {
// A named namespace: the unity build puts this file beside the other city builders.
namespace city_contest {

using scene_ui::AddText;
using scene_ui::Fill;
using scene_ui::Place;

constexpr int kScreenOrder = 4;
// The contest's scene view (ids from scene data, 1..999; free ride has 21 and 22).
constexpr std::int32_t kMissionViewId = 23;
constexpr float kMissionSeconds = 120.0f;
constexpr int kItemMoney = 250;
// Items besides the first: every so many road points, clear of the start.
constexpr int kRoadItems = 11;
constexpr float kClearOfStart = 40.0f;
constexpr float kItemWidth = 3.0f;
constexpr float kAcrossLanes = 5.0f;

bool Chosen() {
    return SceneTransaction::Instance().GetString(LevelSelection::MODE_TAG) == kOnlineContestMode;
}

dt::Text* Localized(dt::Text* text, const char* id) {
    text->gameObject()->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
    return text;
}

// A money item: a trigger volume on the pickups' layer, `width` across its
// forward, with a gold box to see.
void AddItem(dt::Transform* parent, int index, const dt::Vec3& position, const dt::Quat& rotation,
             float width, const std::shared_ptr<dt::Mesh>& mesh, const std::shared_ptr<dt::Material>& gold) {
    dt::GameObject* object = dt::GameObject::Create("Contest item " + std::to_string(index), parent);
    object->SetLayer(city_layers::kPickups);
    object->transform()->SetPositionAndRotation(position, rotation);
    auto* volume = object->AddComponent<dt::BoxCollider>();
    volume->SetSize(dt::Vec3(width, 2.0f, 3.0f));
    volume->SetCenter(dt::Vec3(0.0f, 1.0f, 0.0f));
    auto* item = object->AddComponent<MoneyPickupOnlineItem>();
    item->mask = city_layers::Mask(city_layers::kCar);
    item->money = kItemMoney;
    dt::GameObject* look = dt::GameObject::Create("Shape", object->transform());
    look->transform()->SetLocalPosition(dt::Vec3(0.0f, 1.1f, 0.0f));
    look->transform()->SetLocalScale(dt::Vec3(1.2f, 0.6f, 1.2f));
    auto* renderer = look->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(mesh);
    renderer->SetSharedMaterial(gold);
}

MoneyPickupOnlineUI* BuildScreen() {
    dt::Canvas* canvas = scene_ui::CreateCanvas("Online contest screen", kScreenOrder);
    dt::GameObject* root = canvas->gameObject();
    auto* screen = root->AddComponent<MoneyPickupOnlineUI>();
    screen->exitScene = build_index::kMenu;
    dt::Transform* r = root->transform();

    // While the contest runs: money, range, time and the scores, below the top row of buttons.
    dt::GameObject* game = Fill("Contest game", r);
    screen->mainUI = game->AddComponent<GUIGroup>();
    dt::Transform* g = game->transform();
    dt::GameObject* panel = Place("Contest panel", g, 420.0f, 420.0f, 440.0f, 210.0f);
    panel->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    dt::Transform* p = panel->transform();
    Localized(
        AddText(Place("Contest title", p, 10.0f, 168.0f, 420.0f, 36.0f), "", 24.0f, scene_ui::kLight, true),
        "online_contest_title");
    screen->currentRewardText = AddText(Place("Contest reward", p, 10.0f, 120.0f, 130.0f, 44.0f), "0", 34.0f,
                                        dt::Vec4(1.0f, 0.85f, 0.3f, 1.0f));
    screen->reward = AddText(Place("Contest range", p, 150.0f, 126.0f, 140.0f, 36.0f), "", 20.0f);
    screen->timer = AddText(Place("Contest timer", p, 330.0f, 124.0f, 100.0f, 40.0f), "", 26.0f);
    for (int i = 0; i < kContestPlayers; ++i) {
        dt::GameObject* row =
            Place("Contest score " + std::to_string(i), p, 10.0f, 84.0f - i * 38.0f, 420.0f, 36.0f);
        screen->scoreRows.emplace_back(AddText(row, "", 22.0f));
        row->SetActive(false);
    }
    dt::GameObject* leave = Place("Leave contest", g, 20.0f, 290.0f, 220.0f, 50.0f);
    dt::Button* leaveButton = scene_ui::AddButton(leave, " ", 22.0f);
    Localized(leave->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(),
              "online_contest_leave");

    // The countdown, centred.
    dt::GameObject* countdown = Place("Contest countdown", r, 540.0f, 300.0f, 200.0f, 140.0f);
    screen->countDownUI = countdown->AddComponent<GUIGroup>();
    screen->countDownText = AddText(Fill("Text", countdown->transform()), "3", 96.0f, scene_ui::kLight, true);
    countdown->SetActive(false);

    const dt::Ref<MoneyPickupOnlineUI> ref(screen);
    leaveButton->onClick.AddListener([ref] {
        if (MoneyPickupOnlineUI* s = ref.get()) s->OnExitMission();
    });
    return screen;
}

// Starts the contest on the first frame: the level selection asked for it.
class ContestAutostart : public dt::Component {
public:
    dt::Ref<MoneyPickupOnline> mission;
    void OnStart() override {
        if (MoneyPickupOnline* m = mission.get(); m && !m->Started()) m->StartMission();
    }
};

void BuildMission(const CityLayout& city, MoneyPickupOnlineUI& screen) {
    dt::GameObject* object = dt::GameObject::Create("Online contest");
    object->SetActive(false);  // the items and points first, then the mission gathers them
    object->AddComponent<dt::NetworkView>(kMissionViewId);
    const dt::Quat yaw = dt::QuatFromEuler(dt::Vec3(0.0f, city.spawn.yawDegrees, 0.0f));
    const dt::Vec3 forward = yaw * dt::Vec3(0.0f, 0.0f, 1.0f);
    const dt::Vec3 right = yaw * dt::Vec3(1.0f, 0.0f, 0.0f);
    const dt::Vec3 lift(0.0f, 0.3f, 0.0f);
    // Point 0 in the left lane; 1 and 2 side by side ten metres ahead of it.
    const dt::Vec3 places[kContestPlayers] = {forward * 10.0f - right * 1.8f, forward * 20.0f - right * 1.8f,
                                              forward * 20.0f + right * 1.8f};
    std::vector<dt::Ref<dt::GameObject>> points;
    for (int i = 0; i < kContestPlayers; ++i) {
        dt::GameObject* point =
            dt::GameObject::Create("Contest spawn " + std::to_string(i), object->transform());
        point->transform()->SetPosition(city.spawn.position + places[i] + lift);
        point->transform()->SetRotation(yaw);
        points.emplace_back(point);
    }

    const auto mesh = dt::Mesh::Box(dt::Vec3(1.0f));
    auto gold = std::make_shared<dt::Material>("Standard", "Contest gold");
    gold->SetColor(dt::Vec4(0.95f, 0.78f, 0.2f, 1.0f));
    dt::Transform* itemsRoot = dt::GameObject::Create("Contest items", object->transform())->transform();
    // The first straight ahead of points 1 and 2, across both their lanes:
    // two cars driving straight on reach it together.
    AddItem(itemsRoot, 0, city.spawn.position + forward * 45.0f, yaw, kAcrossLanes, mesh, gold);
    // The others on lanes spread over the city, clear of the start.
    int made = 1;
    const std::size_t stride = std::max<std::size_t>(1, city.roadPoints.size() / (kRoadItems + 1));
    for (std::size_t i = stride / 2; i < city.roadPoints.size() && made <= kRoadItems; i += stride) {
        const dt::Vec3 at = city.roadPoints[i].position;
        const dt::Vec3 d = at - city.spawn.position;
        if (d.x * d.x + d.z * d.z < kClearOfStart * kClearOfStart) continue;
        AddItem(itemsRoot, made++, at, dt::IdentityQuat(), kItemWidth, mesh, gold);
    }

    auto* mission = object->AddComponent<MoneyPickupOnline>();
    mission->missionID = std::string(kOnlineContestMode);
    mission->logs = true;
    mission->showAlways = true;
    mission->missionTime = kMissionSeconds;
    mission->startTimerAtStart = false;
    mission->successAtTimerEnd = true;
    mission->spawn = points;
    mission->ui = &screen;
    screen.mission = mission;
    screen.AttachMission(mission);
    object->AddComponent<ContestAutostart>()->mission = mission;
    object->SetActive(true);
}

}  // namespace city_contest

void BuildCityContest(const CityLayout& city) {
    if (!city_contest::Chosen()) return;
    MoneyPickupOnlineUI* screen = city_contest::BuildScreen();
    city_contest::BuildMission(city, *screen);
}

}  // namespace drivetown
